#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

/// A profile ("INI") file of our own: "[section]" header lines and "key=value"
/// lines. Section and key names match without regard to case; blanks around
/// names and values are ignored; lines starting with ';' or '#' are comments.
///
/// The reader never stops or slows the program: only regular files are opened
/// (never a FIFO or a device, which could block), without blocking, and only
/// their first IniReadLimit bytes are looked at. Bytes that are not UTF-8 read
/// as replacement characters and simply match nothing.
///
/// The writer keeps every other line byte for byte and replaces the file
/// atomically (a temporary file in the same folder, fsync, rename), so that a
/// crash leaves the old file or the new one, never half of one. The new file
/// gets the old one's mode and, where the process may give it away, its owner
/// and group. A file with more than one hard link is overwritten in place
/// instead, so that all its names see the new text. Through a symbolic link of
/// the user's own (its owner the process's effective user, as the kernel's
/// protected_symlinks rule has it) the file it names is written; a link of
/// another user is never followed for writing, and is left as it is, as a
/// read-only file is. The writer refuses to touch a file its user
/// may not write or that has no write bit at all (root included), or one it
/// cannot read whole (larger than IniReadLimit, unreadable, not a regular
/// file), since rewriting it would lose what it could not read. Temporary
/// files that a crashed write left beside the file (".NAME.XXXXXX", regular,
/// our own) are removed by the next write.

/// How much of a settings file is read: far more than the program ever writes.
inline constexpr qsizetype IniReadLimit = qsizetype{64} * 1024;

/// The value of key in the first section named section of text, without the
/// blanks around it; std::nullopt when the section or the key is missing.
[[nodiscard]] std::optional<QString> iniLookup(QByteArrayView text, QStringView section,
                                               QStringView key);

/// text with key set to value in section: an existing key line of the first
/// matching section is replaced, a missing key is added at the end of that
/// section, a missing section is appended. Every other line is kept as it was;
/// new lines use the text's own line ending (CR LF if it has any, else LF).
QByteArray iniWithValue(QByteArrayView text, QStringView section, QStringView key,
                        QStringView value);

/// The first IniReadLimit bytes of the regular file at path; std::nullopt when
/// it is missing, not a regular file or cannot be read. tooLarge, when given,
/// tells whether the file holds more than was read.
[[nodiscard]] std::optional<QByteArray> readIniFile(const QString &path, bool *tooLarge = nullptr);

/// The value of key in section of the file at path, cut to maxChars characters;
/// empty when the file, the section or the key is missing or the file cannot be read.
QString readProfileString(const QString &path, QStringView section, QStringView key, int maxChars);

/// Sets key to value in section of the file at path, creating the file when it
/// is missing (not its folder). Returns false when nothing was written: a name
/// or value that would break the format (line breaks, '=' or ']' in the wrong
/// place), a file that cannot be read whole, or a failed write.
bool writeProfileString(const QString &path, QStringView section, QStringView key,
                        QStringView value);
