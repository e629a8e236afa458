#pragma once

#include <QByteArray>
#include <QString>

/// What opening and closing a file asks of the main window: the file's labels,
/// the caption, the open-file dialog and a pass of pending events. The window
/// implements it with real controls (FileWindowUi); tests with a recorder.
class ViewerUi {
public:
    virtual ~ViewerUi();

    /// Label4 (file name) and Label5 (file size), repainted at once.
    virtual void setFileLabels(const QString &name, const QString &size) = 0;
    virtual void setCaption(const QString &caption) = 0;

    /// The open-file dialog. Returns false when it was cancelled; otherwise the
    /// full path and the file title (the name without its directory).
    virtual bool chooseOpenFile(QByteArray &path, QString &title) = 0;
    /// Lets pending events be processed once (the dialog's leftovers).
    virtual void processPendingEvents() = 0;
};
