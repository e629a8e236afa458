#pragma once

/// The program's name: the main window's caption, the settings file's section
/// and the message box's title when none is given.
inline constexpr const char *AppName = "Nibbler";
/// The version shown on the splash and in the About box.
inline constexpr const char *AppVersion = "1.3";
