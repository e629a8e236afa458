#include "view/file_window_ui.h"

#include "view/fitted_label.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

FileWindowUi::FileWindowUi(QWidget &window, QLabel &name, QLabel &size)
    : window_(window)
    , name_(name)
    , size_(size)
    , sizeFitted_(new FittedLabel(size)) {}

void FileWindowUi::setFileLabels(const QString &name, const QString &size) {
    name_.setText(name);
    sizeFitted_->setText(size);
    name_.repaint();
    size_.repaint();
}

void FileWindowUi::setCaption(const QString &caption) {
    window_.setWindowTitle(caption);
}

bool FileWindowUi::chooseOpenFile(QByteArray &path, QString &title) {
    // Qt's own dialog: a desktop's native one may record the choice in the
    // user's list of recent files. Read-only, it can only choose: no rename,
    // delete or new folder from a viewer that never changes a file.
    const QString chosen = QFileDialog::getOpenFileName(
        &window_, QStringLiteral("Open file"), QString(), QStringLiteral("All files (*)"), nullptr,
        QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (chosen.isEmpty())
        return false;
    path = QFile::encodeName(chosen);
    title = QFileInfo(chosen).fileName();
    return true;
}

void FileWindowUi::processPendingEvents() {
    QCoreApplication::processEvents();
}
