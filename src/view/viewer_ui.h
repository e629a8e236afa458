#pragma once

#include <QByteArray>
#include <QString>

/// What opening and closing a file asks of the main window besides the menus,
/// the scroll bar and the busy label (MenuUi, ScrollUi, BusyUi): the file's
/// labels, the caption and the open-file dialog. The main window implements
/// it with real controls; tests implement it with a recorder.
class ViewerUi {
public:
    virtual ~ViewerUi();

    /// Label4 (file name) and Label5 (file size), repainted at once.
    virtual void setFileLabels(const QString &name, const QString &size) = 0;
    virtual void setCaption(const QString &caption) = 0;

    /// The open-file dialog. Returns false when it was cancelled; otherwise the
    /// full path and the file title (the name without its directory).
    virtual bool chooseOpenFile(QByteArray &path, QString &title) = 0;
};
