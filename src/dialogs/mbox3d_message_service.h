#pragma once

#include "app/message_service.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class MBox3D;

/// The message service of the running program: QApplication::beep() and the
/// program's own 3D message box. It remembers the code of the button last
/// pressed, which a box closed without a button answers (0 before the first).
class MBox3DMessageService final : public MessageService {
public:
    /// parent is the window the boxes belong to; without one they belong to the
    /// active window.
    explicit MBox3DMessageService(QWidget *parent = nullptr);

    void beep() override;
    /// Shows the box modally and returns the code of the button pressed.
    int MBox3DShow(const QString &text, int style, const QString &title) override;

    void setParentWindow(QWidget *parent) { parent_ = parent; }
    /// The code the last box returned.
    int lastResult() const { return lastResult_; }

    /// Called with each box once it runs its own event loop, so that a test can
    /// read its layout and press its buttons.
    using ShownHook = std::function<void(MBox3D &box)>;
    void setShownHook(ShownHook hook) { shownHook_ = std::move(hook); }

private:
    QPointer<QWidget> parent_;
    int lastResult_ = 0;
    ShownHook shownHook_;
};
