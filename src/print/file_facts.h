#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <sys/types.h>

/// What the first page of a print-out tells about the file.
///
/// The three attribute lines of a desktop file system map onto Linux like this:
/// - Read only: the current user may not write the file (access(2) with W_OK
///   fails), whether through its mode bits, its owner or a read-only mount.
/// - Hidden: the file's name starts with "." (what file managers hide).
/// - System: the file belongs to a system account, that is a user id below 1000
///   (the first id given to people on Debian) that is not the current user's.
struct FileFacts {
    QDateTime modified; ///< local time
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
};

/// The mapping above, from what stat(2) and access(2) said.
FileFacts fileFactsFrom(const QByteArray &path, int64_t mtimeSecs, uid_t owner, uid_t currentUser,
                        bool userMayWrite);

/// Reads the facts of a path, following links. Throws std::system_error.
FileFacts readFileFacts(const QByteArray &path);

/// "###,###,###": thousands grouped the locale's way, no decimals.
QString formatFileLength(int64_t length, const QLocale &locale);
/// The locale's long date form.
QString formatLongDate(const QDate &date, const QLocale &locale);
/// "h:mm AM/PM": 12-hour clock, the hour without a leading zero.
QString formatClockTime(const QTime &time);
