#pragma once

struct SettingsAccess;

/// The start-up options as the settings file gives them: the check marks of
/// Menu_FileOpen and Menu_Minimized. A yes for "Minimized" is StartMinimized.
struct StartUpOptions {
    bool fileOpen = false;
    bool minimized = false;
};

/// Reads the option "FileOpen", then "Minimized".
StartUpOptions ReadStartUpOptions(const SettingsAccess &settings);

/// How the main window's initialisation ends.
enum class StartUpEnd {
    ShowMinimized,          ///< nothing is opened; a command-line path stays pending
    Show,                   ///< no file is opened
    ShowThenOpenPending,    ///< File > Open opens the command-line path without the dialog
    ShowThenOpenWithDialog, ///< File > Open shows the open-file dialog
};

/// Decided by the "Minimized" option, then by whether a command-line path is
/// pending (OpenFromCommand), then by the "FileOpen" option.
StartUpEnd startUpEnd(const StartUpOptions &options, bool OpenFromCommand);
