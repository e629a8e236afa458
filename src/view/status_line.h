#pragma once

#include <QObject>
#include <QString>

class ByteCursor;
class FileController;
class FittedLabel;
class QLabel;

/// The status line below the display (CursorLabel): the cursor's offset and
/// the selection, while a file is open and neither automatic scrolling nor a
/// search shows its controls in its place. What happened to the open file's
/// path on disk takes the cursor's place once, until the user next acts
/// (userActed) or another file opens.
class StatusLine final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ReplacedText = "File replaced on disk: F5 reloads it";
    static constexpr const char *DeletedText = "File deleted on disk";

    StatusLine(QLabel &label, const FileController &files, const ByteCursor &cursor);

    void setAutoScrolling(bool shown);
    void setBusyShown(bool shown);
    /// The user pressed a key, a button or turned the wheel: a notice of the
    /// file on disk gives the cursor its place back.
    void userActed();
    /// Shows what is so now.
    void update();

private:
    void showNotice(const char *text);

    QLabel &label_;
    FittedLabel *fitted_;
    const FileController &files_;
    const ByteCursor &cursor_;
    QString notice_;
    bool autoScrolling_ = false;
    bool busyShown_ = false;
};
