#pragma once

#include <QObject>

class CommandRegistry;
class QAction;
class Scroller;
struct SettingsAccess;

/// View > Follow end (Ctrl+E): while it is checked the end of the open file
/// stays on view as the file grows (Scroller::setFollowEnd); a move of the
/// view away from the end takes the check mark off. Remembered in the settings
/// file ("FollowEnd") at every change, and read at start.
class FollowEndController final : public QObject {
    Q_OBJECT
public:
    FollowEndController(Scroller &scroller, SettingsAccess &settings, CommandRegistry &commands);

    QAction *followEndAction() const { return Menu_Follow_End; }
    /// The start-up's part: the check mark as the settings file remembers it.
    void readOption();

private:
    void setFollowEnd(bool on);

    Scroller &scroller_;
    SettingsAccess &settings_;
    QAction *Menu_Follow_End = nullptr;
};
