#pragma once

#include <QString>
#include <QStringList>

/// The settings file: the one the program reads its options from and writes
/// them to (beside the executable, or under the user's configuration folder).
struct SettingsAccess {
    QString IniFilePath;
};

/// The two start-up options kept in the settings file, section AppName.
inline constexpr const char *OptionFileOpen = "FileOpen";
inline constexpr const char *OptionMinimized = "Minimized";
/// Whether the data inspector was open when last closed or opened: the same
/// section, values and yes/no rules.
inline constexpr const char *OptionInspector = "Inspector";
/// Whether View > Follow end was on when last turned on or off.
inline constexpr const char *OptionFollowEnd = "FollowEnd";

/// How many characters of a settings value are seen.
inline constexpr int IniValueChars = 80;

/// Reads the key IniKeyName from section AppName of the file IniFilePath and
/// returns IniValue: at most 80 characters of the value. A missing or
/// unreadable file, section or key reads as an empty value: not found.
[[nodiscard]] QString ReadOption(const SettingsAccess &settings, const QString &IniKeyName);

/// A settings value reads as yes when its first character is Y or y.
bool isYes(const QString &value);

/// ReadOption for key, then whether a value was found that reads as yes.
[[nodiscard]] bool readYesOption(const SettingsAccess &settings, const QString &key);

/// Writes "YES" or "NO" for key in section AppName of the file IniFilePath,
/// creating the file and its folder when they are missing. A failure is not
/// reported to the user; the result tells whether the value was written.
bool WriteOption(const SettingsAccess &settings, const QString &key, bool yes);
/// WriteOption for a value other than yes or no (at most IniValueChars of it
/// are read back).
bool WriteOptionText(const SettingsAccess &settings, const QString &key, const QString &value);

/// Where an executable stands, as far as its settings file is concerned.
enum class ExecutablePlace {
    Installed,      ///< in an install prefix's bin folder (or below it)
    WritableFolder, ///< elsewhere (a build tree, a copied folder) its user may write
    ReadOnlyFolder, ///< elsewhere, in a folder its user may not write
};

/// Where the settings file of the executable at executablePath lives:
/// "<its folder>/<its name without extension>.INI" when it stands in a
/// writable folder outside the install prefix, else the same file name in
/// "nibbler" under xdgConfigHome, or under homeDir/.config when xdgConfigHome
/// is empty or not absolute. An installed program never writes beside itself,
/// whoever runs it: its folder belongs to the system's packages.
QString settingsFilePath(const QString &executablePath, ExecutablePlace place,
                         const QString &xdgConfigHome, const QString &homeDir);

/// The place of the executable at executablePath: Installed when its folder,
/// after following links, is one of installBinDirs (after following links) or
/// lies below one; else whether its user may write its folder.
ExecutablePlace executablePlace(const QString &executablePath, const QStringList &installBinDirs);

/// The bin folders an installed program runs from: the one of the configured
/// install prefix and the one of the Debian package.
QStringList installBinDirs();

/// settingsFilePath() for the running program, from its own path, its place,
/// $XDG_CONFIG_HOME and $HOME.
QString settingsFilePath();
