/*
 * Gathers a file's date and attributes and formats them as text. readFileFacts makes the system
 * calls and passes their results to fileFactsFrom, which makes none and so can be given any
 * values.
 */
#include "print/file_facts.h"

#include "app/thousands.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {
constexpr uid_t FirstPersonUid = 1000;
} // namespace

FileFacts fileFactsFrom(const QByteArray &path, int64_t mtimeSecs, uid_t owner, uid_t currentUser,
                        bool userMayWrite) {
    FileFacts facts;
    facts.modified = QDateTime::fromSecsSinceEpoch(mtimeSecs);
    facts.readOnly = !userMayWrite;
    // Without a slash lastIndexOf gives -1, so mid(0) takes the whole path as the name.
    const qsizetype slash = path.lastIndexOf('/');
    facts.hidden = path.mid(slash + 1).startsWith('.');
    facts.system = owner < FirstPersonUid && owner != currentUser;
    return facts;
}

FileFacts readFileFacts(const QByteArray &path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        throw std::system_error(errno, std::generic_category());
    // access tests the real user id, the same one getuid returns.
    const bool mayWrite = ::access(path.constData(), W_OK) == 0;
    return fileFactsFrom(path, st.st_mtim.tv_sec, st.st_uid, ::getuid(), mayWrite);
}

QString formatFileLength(int64_t length, const QLocale &locale) {
    return groupThousands(length, locale);
}

QString formatLongDate(const QDate &date, const QLocale &locale) {
    return locale.toString(date, QLocale::LongFormat);
}

QString formatClockTime(const QTime &time) {
    // Hours 0 and 12 both show as 12; 13 shows as 1.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
