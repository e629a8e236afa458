#pragma once

struct ViewState;

/// The start-up options as the settings file gives them: the check marks of
/// Menu_FileOpen and Menu_Minimized.
struct StartUpOptions {
    bool fileOpen = false;
    bool minimized = false;
};

/// Reads the option "FileOpen", then "Minimized"; a yes for "Minimized" sets
/// StartMinimized.
StartUpOptions ReadStartUpOptions(ViewState &state);

/// How the main window's initialisation ends.
enum class StartUpEnd {
    ShowMinimized,          ///< nothing is opened; a command-line path stays pending
    Show,                   ///< no file is opened
    ShowThenOpenPending,    ///< File > Open opens the command-line path without the dialog
    ShowThenOpenWithDialog, ///< File > Open shows the open-file dialog
};

/// Decided by StartMinimized, then by OpenFromCommand (a command-line path is
/// pending), then by the "FileOpen" option.
StartUpEnd startUpEnd(const ViewState &state, const StartUpOptions &options);
