#pragma once

/// The program's name: the main window's caption, the settings file's section
/// and the message box's title when none is given.
inline constexpr const char *AppName = "Nibbler";
/// The version shown on the splash and in the About box: the project's
/// version, given by the build.
inline constexpr const char *AppVersion = NIBBLER_VERSION;
