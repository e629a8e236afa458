#pragma once

#include "view/viewer_ui.h"

class FittedLabel;
class QLabel;
class QWidget;

/// The file's part of the main window: the name and length labels (Label4,
/// Label5), the caption and Qt's open-file dialog. The length is shown whole
/// at every size of its label, in a smaller font where it needs one.
class FileWindowUi final : public ViewerUi {
public:
    FileWindowUi(QWidget &window, QLabel &name, QLabel &size);

    void setFileLabels(const QString &name, const QString &size) override;
    void setCaption(const QString &caption) override;
    bool chooseOpenFile(QByteArray &path, QString &title) override;
    void processPendingEvents() override;

private:
    QWidget &window_;
    QLabel &name_;
    QLabel &size_;
    FittedLabel *sizeFitted_;
};
