#pragma once

#include <QString>

struct ViewState;

/// The two start-up options kept in the settings file, section ViewState::AppName.
inline constexpr const char *OptionFileOpen = "FileOpen";
inline constexpr const char *OptionMinimized = "Minimized";

/// How many characters of a settings value are seen.
inline constexpr int IniValueChars = 80;

/// Reads the key IniKeyName from section AppName of the file IniFilePath:
/// IniValue gets at most 80 characters of the value, IniValueFound tells
/// whether a non-empty value was read. A missing or unreadable file, section or
/// key reads as an empty value, not found.
void ReadOption(ViewState &state);

/// A settings value reads as yes when its first character is Y or y.
bool isYes(const QString &value);

/// ReadOption for key, then whether a value was found that reads as yes.
bool readYesOption(ViewState &state, const QString &key);

/// Writes "YES" or "NO" for key in section AppName of the file IniFilePath,
/// creating the file and its folder when they are missing. A failure is not
/// reported to the user; the result tells whether the value was written.
bool WriteOption(const ViewState &state, const QString &key, bool yes);

/// Where the settings file of the executable at executablePath lives:
/// "<its folder>/<its name without extension>.INI" when the user may write that
/// folder, else the same file name in "nibbler" under xdgConfigHome, or under
/// homeDir/.config when xdgConfigHome is empty or not absolute.
QString settingsFilePath(const QString &executablePath, bool executableFolderWritable,
                         const QString &xdgConfigHome, const QString &homeDir);

/// settingsFilePath() for the running program, from its own path, the
/// writability of its folder, $XDG_CONFIG_HOME and $HOME.
QString settingsFilePath();
