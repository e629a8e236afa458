/*
 * Turns an integer message style into buttons, an icon and a default button, and sends messages
 * and error reports to a MessageService. The decoder peels the style from its highest part down,
 * so each step relies on the earlier ones having reduced the number. Reports go through
 * showMessage, which beeps before the box because the modal call returns only once a button is
 * pressed.
 */
#include "app/message_service.h"

#include <cstring>

MessageService::~MessageService() = default;

MessageStyle decodeMessageStyle(int style) {
    int s = style > 4677 || style < 0 ? 0 : style;
    if (s >= 4096)
        s -= 4096;
    MessageStyle result;
    if (s >= 256) {
        result.defaultNumber = s / 256;
        // Subtract before the clamp below: 1028 gives 4 and leaves 4 (Yes/No), and only then does
        // the default number fall to 0.
        s -= result.defaultNumber * 256;
        if (result.defaultNumber > 2)
            result.defaultNumber = 0;
    }
    if (s >= 16) {
        // Here s is below 256; 51 gives 2, the exclamation icon, and 80 or more leaves no icon.
        switch (s / 16 - 1) {
        case 0:
            result.icon = MessageIcon::Stop;
            break;
        case 1:
            result.icon = MessageIcon::Question;
            break;
        case 2:
            result.icon = MessageIcon::Exclamation;
            break;
        case 3:
            result.icon = MessageIcon::Information;
            break;
        default:
            break;
        }
    }
    const auto ok = MessageButton{QStringLiteral("OK"), IdOk, false};
    const auto cancel = MessageButton{QStringLiteral("Cancel"), IdCancel, true};
    const auto yes = MessageButton{QStringLiteral("Yes"), IdYes, false};
    const auto no = MessageButton{QStringLiteral("No"), IdNo, false};
    const auto retry = MessageButton{QStringLiteral("Retry"), IdRetry, false};
    switch (s % 16) {
    case 0:
        result.buttons = {ok};
        break;
    case 1:
        result.buttons = {ok, cancel};
        break;
    case 2:
        result.buttons = {{QStringLiteral("Abort"), IdAbort, false},
                          retry,
                          {QStringLiteral("Ignore"), IdIgnore, false}};
        break;
    case 3:
        result.buttons = {yes, no, cancel};
        break;
    case 4:
        result.buttons = {yes, no};
        break;
    case 5:
        result.buttons = {retry, cancel};
        break;
    default:
        result.buttons = {{QStringLiteral("Call Err"), IdOk, false}};
        break;
    }
    // Style 516 asks for button 2 of Yes/No, which has only indexes 0 and 1, so the result is -1.
    result.defaultButton =
        result.defaultNumber < static_cast<int>(result.buttons.size()) ? result.defaultNumber : -1;
    return result;
}

int showMessage(MessageService &messages, const QString &text, int style, const QString &title) {
    messages.beep();
    return messages.MBox3DShow(text, style, title);
}

QString ErrorText(int errorCode) {
    // The text is copied into a QString at once, since a later strerror call may overwrite its
    // buffer.
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

void reportError(MessageService &messages, const QString &firstLine, const QString &errorText) {
    showMessage(messages, firstLine + QStringLiteral("\r\n") + errorText, StyleExclamation,
                QStringLiteral("Error!"));
}
