#pragma once

#include <QObject>

/// Tells when the user acts on any window of the program: a key pressed, a
/// mouse button pressed, the wheel turned (more than once for one act, as the
/// event goes on to the parents of its widget). It watches the whole
/// application while it lives; a key that a shortcut takes is told by its
/// command instead (CommandRegistry::keyPressed).
class UserActivity final : public QObject {
    Q_OBJECT
public:
    explicit UserActivity(QObject *parent = nullptr);
    ~UserActivity() override;
    UserActivity(const UserActivity &) = delete;
    UserActivity &operator=(const UserActivity &) = delete;

signals:
    void acted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
