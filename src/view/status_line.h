#pragma once

#include <QObject>

class ByteCursor;
class FileController;
class FittedLabel;
class QLabel;

/// The status line below the display (CursorLabel): the cursor's offset and
/// the selection, while a file is open and neither automatic scrolling nor a
/// search shows its controls in its place.
class StatusLine final : public QObject {
    Q_OBJECT
public:
    StatusLine(QLabel &label, const FileController &files, const ByteCursor &cursor);

    void setAutoScrolling(bool shown);
    void setBusyShown(bool shown);
    /// Shows what is so now.
    void update();

private:
    QLabel &label_;
    FittedLabel *fitted_;
    const FileController &files_;
    const ByteCursor &cursor_;
    bool autoScrolling_ = false;
    bool busyShown_ = false;
};
