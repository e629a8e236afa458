#pragma once

#include "app/start_up.h"

#include <QObject>

class CommandRegistry;
class QAction;
struct SettingsAccess;

/// The Options menu: Start up minimized and Start up with File Open dialog.
/// A click flips the check mark and writes the settings file at once; the
/// running program is otherwise unchanged.
class OptionsController final : public QObject {
    Q_OBJECT
public:
    OptionsController(SettingsAccess &settings, CommandRegistry &commands);

    QAction *minimizedAction() const { return Menu_Minimized; }
    QAction *fileOpenAction() const { return Menu_FileOpen; }

    /// The start-up's part: the options as the settings file gives them, and
    /// their check marks.
    StartUpOptions readAtStart();

private:
    SettingsAccess &settings_;
    QAction *Menu_Minimized = nullptr;
    QAction *Menu_FileOpen = nullptr;
};
