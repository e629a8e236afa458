#pragma once

#include <QString>

#include <vector>

/// The one way in which the program speaks to the user: a beep and a modal box.
class MessageService {
public:
    virtual ~MessageService();
    virtual void beep() = 0;
    /// Shows a modal message box; style follows the platform's message-box
    /// flags (button set, icon, default button). Returns the pressed button's code.
    virtual int MBox3DShow(const QString &text, int style, const QString &title) = 0;
};

/// Button codes returned by MBox3DShow.
enum MessageCode {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7
};

/// Style values used by the program.
enum MessageStyleValue {
    StyleStop = 16,
    StyleQuestion = 32,
    StyleExclamation = 48,
    StyleInfo = 64
};

enum class MessageIcon { None, Stop, Question, Exclamation, Information };

struct MessageButton {
    QString caption;
    int code = IdOk;
    bool cancel = false; ///< pressed by Escape
};

/// A style value taken apart.
struct MessageStyle {
    std::vector<MessageButton> buttons;
    MessageIcon icon = MessageIcon::None;
    int defaultButton = 0; ///< index into buttons; -1 when it names no button of the set
    int defaultNumber = 0; ///< 0, 1 or 2 as requested by the 256/512 bits
};

/// Decodes a style value: above 4677 counts as 0, 4096 is ignored, sets 6..15
/// show "Call Err", a default number above 2 counts as 0.
MessageStyle decodeMessageStyle(int style);

/// A beep, then the box: every message the user sees goes through here.
int showMessage(MessageService &messages, const QString &text, int style, const QString &title);

/// The system's one-line description of an error code.
QString ErrorText(int errorCode);

/// The report of a trapped operation that failed: a beep, then style 48,
/// "Error!", the operation's first line, CR LF and the error's text.
void reportError(MessageService &messages, const QString &firstLine, const QString &errorText);
