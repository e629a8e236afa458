/*
 * Shows a modal message box described by a numeric style and returns the code of the button
 * clicked. The decoded style gives an icon, a list of buttons and a default; the Qt buttons are
 * created in that list's order, so one index serves both lists for the escape button, the default
 * and the result.
 */
#include "app/platform_message_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

void PlatformMessageService::beep() {
    QApplication::beep();
}

int PlatformMessageService::MBox3DShow(const QString &text, int style, const QString &title) {
    const MessageStyle decoded = decodeMessageStyle(style);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Nibbler") : title);
    // Keeps Qt from taking markup-like characters in the text as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (decoded.icon) {
    case MessageIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MessageIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    std::vector<QPushButton *> buttons;
    for (const MessageButton &button : decoded.buttons)
        buttons.push_back(box.addButton(button.caption, QMessageBox::AcceptRole));
    // The buttons all share one role, which cannot tell Qt what Escape means, so the cancel mark
    // decides.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (decoded.buttons[i].cancel)
            box.setEscapeButton(buttons[i]);
    if (decoded.defaultButton >= 0)
        box.setDefaultButton(buttons[static_cast<size_t>(decoded.defaultButton)]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return decoded.buttons[i].code;
    return 0;
}
