/*
 * Reads and writes single values in one section of the settings file, and works out where that
 * file lies for the running program. A yes/no read goes from readYesOption through ReadOption to
 * isYes, and a yes/no write goes from WriteOption through WriteOptionText. The path depends on
 * where the executable stands, so executablePlace has to judge its folder before settingsFilePath
 * can build the name. No state is kept here between calls.
 */
#include "app/options.h"

#include "app/app_identity.h"
#include "app/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString appSection() {
    return QString::fromLatin1(AppName);
}

QString ownExecutablePath() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // applicationFilePath() needs an application object; before one exists, the kernel's link to
    // the running binary gives the path.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

/// The path after following links; where it names nothing, the path cleaned.
QString canonicalOrClean(const QString &path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

QString ReadOption(const SettingsAccess &settings, const QString &IniKeyName) {
    return readProfileString(settings.IniFilePath, appSection(), IniKeyName, IniValueChars);
}

bool isYes(const QString &value) {
    return !value.isEmpty() && value.front().toUpper() == QLatin1Char('Y');
}

bool readYesOption(const SettingsAccess &settings, const QString &key) {
    const QString IniValue = ReadOption(settings, key);
    const bool IniValueFound = !IniValue.isEmpty();
    return IniValueFound && isYes(IniValue);
}

bool WriteOption(const SettingsAccess &settings, const QString &key, bool yes) {
    return WriteOptionText(settings, key, yes ? QStringLiteral("YES") : QStringLiteral("NO"));
}

bool WriteOptionText(const SettingsAccess &settings, const QString &key, const QString &value) {
    if (settings.IniFilePath.isEmpty())
        return false;
    const QString folder = QFileInfo(settings.IniFilePath).absolutePath();
    // mkpath also succeeds when the folder is already there, so only a folder that cannot be made
    // ends the write here.
    if (!QDir().mkpath(folder))
        return false;
    return writeProfileString(settings.IniFilePath, appSection(), key, value);
}

QString settingsFilePath(const QString &executablePath, ExecutablePlace place,
                         const QString &xdgConfigHome, const QString &homeDir) {
    const QFileInfo exe(executablePath);
    // Only the last suffix is dropped: "tool.v2.bin" gives "tool.v2.INI".
    const QString fileName = exe.completeBaseName() + QStringLiteral(".INI");
    if (place == ExecutablePlace::WritableFolder)
        return exe.absolutePath() + QLatin1Char('/') + fileName;
    // Relative values of XDG_CONFIG_HOME are invalid and ignored.
    const QString configHome = !xdgConfigHome.isEmpty() && QDir::isAbsolutePath(xdgConfigHome)
                                   ? QDir::cleanPath(xdgConfigHome)
                                   : QDir::cleanPath(homeDir + QStringLiteral("/.config"));
    return configHome + QStringLiteral("/nibbler/") + fileName;
}

ExecutablePlace executablePlace(const QString &executablePath, const QStringList &installBinDirs) {
    const QString folder = canonicalOrClean(QFileInfo(executablePath).absolutePath());
    for (const QString &binDir : installBinDirs) {
        // An empty entry would leave bin empty, and the prefix test below would then match every
        // absolute folder as installed.
        if (binDir.isEmpty())
            continue;
        const QString bin = canonicalOrClean(binDir);
        // The added slash keeps the match to whole folder names: "/usr/bin/x" lies below
        // "/usr/bin", "/usr/binary" does not.
        if (folder == bin || folder.startsWith(bin + QLatin1Char('/')))
            return ExecutablePlace::Installed;
    }
    // access() tests the real user's rights; any failure, a missing folder included, counts as
    // read-only.
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0
               ? ExecutablePlace::WritableFolder
               : ExecutablePlace::ReadOnlyFolder;
}

QStringList installBinDirs() {
    return {QStringLiteral(NIBBLER_INSTALL_BINDIR), QStringLiteral(NIBBLER_PACKAGE_BINDIR)};
}

QString settingsFilePath() {
    const QString exe = ownExecutablePath();
    return settingsFilePath(exe, executablePlace(exe, installBinDirs()),
                            qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}
