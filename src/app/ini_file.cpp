#include "app/ini_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/// One line of a profile text: [begin, end) without the line break; next is
/// where the following line starts.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    bool hasBreak = false; ///< ends in '\n' (the last line of a text may not)
};

enum class LineKind { Other, Header, Key };

struct ParsedLine {
    Line span;
    LineKind kind = LineKind::Other;
    QByteArray name;  ///< section name of a header, key of a key line (trimmed)
    QByteArray value; ///< value of a key line (trimmed)
};

std::vector<ParsedLine> parseLines(QByteArrayView text) {
    std::vector<ParsedLine> lines;
    qsizetype pos = 0;
    // A UTF-8 byte-order mark belongs to no line's content.
    if (text.startsWith("\xEF\xBB\xBF"))
        pos = 3;
    while (pos < text.size()) {
        ParsedLine line;
        const qsizetype newline = text.indexOf('\n', pos);
        line.span.begin = pos;
        line.span.next = newline < 0 ? text.size() : newline + 1;
        line.span.end = newline < 0 ? text.size() : newline;
        line.span.hasBreak = newline >= 0;
        if (line.span.end > line.span.begin && text.at(line.span.end - 1) == '\r')
            --line.span.end;
        pos = line.span.next;

        const QByteArray content =
            text.sliced(line.span.begin, line.span.end - line.span.begin).toByteArray().trimmed();
        if (content.startsWith('[')) {
            const qsizetype close = content.indexOf(']');
            if (close > 0) {
                line.kind = LineKind::Header;
                line.name = content.mid(1, close - 1).trimmed();
            }
        } else if (!content.startsWith(';') && !content.startsWith('#')) {
            const qsizetype equals = content.indexOf('=');
            if (equals > 0) {
                line.kind = LineKind::Key;
                line.name = content.left(equals).trimmed();
                line.value = content.mid(equals + 1).trimmed();
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool sameName(const QByteArray &bytes, QStringView name) {
    return QString::fromUtf8(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

/// Index range [first, last) of the body of the first section named section,
/// or first == -1 when there is none.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype last = -1;
};

SectionSpan findSection(const std::vector<ParsedLine> &lines, QStringView section) {
    SectionSpan span;
    for (qsizetype i = 0; i < static_cast<qsizetype>(lines.size()); ++i) {
        if (lines[i].kind != LineKind::Header)
            continue;
        if (span.header >= 0) {
            span.last = i;
            return span;
        }
        if (sameName(lines[i].name, section))
            span.header = i;
    }
    span.last = static_cast<qsizetype>(lines.size());
    return span;
}

bool validName(QStringView name) {
    const QString trimmed = name.trimmed().toString();
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char('\n')) &&
           !trimmed.contains(QLatin1Char('\r'));
}

QByteArray nativePath(const QString &path) {
    return QFile::encodeName(path);
}

bool writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

/// What a rewritten settings file keeps of the one it replaces.
struct FileKeep {
    mode_t mode = 0644;
    bool exists = false;
    uid_t owner = 0;
    gid_t group = 0;
};

/// The name of a temporary sibling of the file named fileName, as
/// replaceFileAtomically makes it: "." fileName "." and six letters or digits.
bool isTemporarySiblingOf(QByteArrayView name, QByteArrayView fileName) {
    constexpr qsizetype RandomChars = 6;
    if (name.size() != fileName.size() + 2 + RandomChars || !name.startsWith('.') ||
        name.sliced(1, fileName.size()) != fileName || name.at(fileName.size() + 1) != '.')
        return false;
    const QByteArrayView random = name.last(RandomChars);
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

/// Removes the temporary siblings of the file at target that a crashed write
/// left behind: regular files of that exact name pattern that are our own and
/// older than a minute (a younger one may be another instance's write).
void removeLeftTemporaries(const QString &target) {
    constexpr time_t InFlightSeconds = 60;
    const time_t now = ::time(nullptr);
    const QFileInfo info(target);
    const QByteArray fileName = nativePath(info.fileName());
    DIR *dir = ::opendir(nativePath(info.absolutePath()).constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporarySiblingOf(entry->d_name, fileName))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && st.st_mtime <= now - InFlightSeconds)
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

/// Replaces the file at target with bytes: a temporary file beside it gets the
/// old file's mode, owner and group, is flushed to disk and renamed over it.
bool replaceFileAtomically(const QString &target, const QByteArray &bytes, const FileKeep &keep) {
    const QFileInfo info(target);
    QByteArray tempName = nativePath(info.absolutePath() + QLatin1String("/.") + info.fileName() +
                                     QLatin1String(".XXXXXX"));
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only a privileged process may give a file away: others keep at least the
    // group where they belong to it, and else the new file is simply theirs.
    // The mode comes after the owner, since a change of owner clears set-id bits.
    if (keep.exists && ::fchown(fd, keep.owner, keep.group) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), keep.group) != 0) {
        // Not allowed (EPERM): the new file has the writer's own owner and group.
    }
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, keep.mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed ||
        ::rename(tempName.constData(), nativePath(target).constData()) != 0) {
        ::unlink(tempName.constData());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing that was there.
    const int dirFd =
        ::open(nativePath(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

/// Overwrites the file at target with bytes where it is, provided it is still
/// the file that was describes: the way to write a file with several hard
/// links, so that every one of its names sees the new text. Not atomic, but
/// the file's identity, mode and owner are untouched.
bool rewriteFileInPlace(const QString &target, const struct stat &was, const QByteArray &bytes) {
    const int fd =
        ::open(nativePath(target).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool written = ::fstat(fd, &st) == 0 && st.st_dev == was.st_dev && st.st_ino == was.st_ino &&
                   writeAll(fd, bytes);
    // Cut what is left of a longer old text only once the new one is all there.
    written = written && ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

/// The first IniReadLimit bytes of the open file fd; tooLarge, when given, tells
/// whether it holds more.
std::optional<QByteArray> readIniBytes(int fd, bool *tooLarge) {
    QByteArray bytes(IniReadLimit + 1, Qt::Uninitialized);
    qsizetype total = 0;
    bool failed = false;
    while (total < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + total, bytes.size() - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        total += n;
    }
    if (failed)
        return std::nullopt;
    if (total > IniReadLimit) {
        total = IniReadLimit;
        if (tooLarge)
            *tooLarge = true;
    }
    bytes.truncate(total);
    return bytes;
}

/// Where a write of the settings file at path goes.
struct WriteTarget {
    QString path;
    bool danglingLink = false; ///< path is a link of the user's own to nothing
};

/// The file a write of the settings file at path goes to: path itself, or the
/// file a link of the user's own leads to. None for a link of another user:
/// as the kernel's protected_symlinks rule has it, such a link is not followed
/// (say "nibbler.INI -> /etc/passwd" planted beside a copy that root runs), and
/// the settings file is left as it is, as a read-only one is.
std::optional<WriteTarget> writeTarget(const QString &path) {
    struct stat link {};
    if (::lstat(nativePath(path).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return WriteTarget{path};
    if (link.st_uid != ::geteuid())
        return std::nullopt;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return WriteTarget{path, true};
    return WriteTarget{canonical};
}

} // namespace

std::optional<QString> iniLookup(QByteArrayView text, QStringView section, QStringView key) {
    const std::vector<ParsedLine> lines = parseLines(text);
    const SectionSpan span = findSection(lines, section);
    if (span.header < 0)
        return std::nullopt;
    for (qsizetype i = span.header + 1; i < span.last; ++i) {
        if (lines[i].kind == LineKind::Key && sameName(lines[i].name, key))
            return QString::fromUtf8(lines[i].value);
    }
    return std::nullopt;
}

QByteArray iniWithValue(QByteArrayView text, QStringView section, QStringView key,
                        QStringView value) {
    const QByteArray eol =
        text.contains("\r\n") ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const QByteArray keyLine = key.trimmed().toUtf8() + '=' + value.trimmed().toUtf8();
    const std::vector<ParsedLine> lines = parseLines(text);
    const SectionSpan span = findSection(lines, section);

    QByteArray result;
    result.reserve(text.size() + keyLine.size() + section.size() + 8);
    if (span.header < 0) {
        result.append(text.data(), text.size());
        if (!result.isEmpty() && !result.endsWith('\n'))
            result.append(eol);
        if (!result.isEmpty())
            result.append(eol);
        result.append('[' + section.trimmed().toUtf8() + ']' + eol + keyLine + eol);
        return result;
    }

    for (qsizetype i = span.header + 1; i < span.last; ++i) {
        if (lines[i].kind == LineKind::Key && sameName(lines[i].name, key)) {
            result.append(text.data(), lines[i].span.begin);
            result.append(keyLine);
            result.append(text.data() + lines[i].span.end, text.size() - lines[i].span.end);
            return result;
        }
    }

    // A new key goes after the last non-blank line of the section, so that a
    // blank line before the next section stays where it is.
    qsizetype after = span.header;
    for (qsizetype i = span.header + 1; i < span.last; ++i) {
        if (lines[i].span.end > lines[i].span.begin &&
            !text.sliced(lines[i].span.begin, lines[i].span.end - lines[i].span.begin)
                 .toByteArray()
                 .trimmed()
                 .isEmpty())
            after = i;
    }
    const Line &anchor = lines[after].span;
    result.append(text.data(), anchor.next);
    if (!anchor.hasBreak)
        result.append(eol);
    result.append(keyLine + eol);
    result.append(text.data() + anchor.next, text.size() - anchor.next);
    return result;
}

std::optional<QByteArray> readIniFile(const QString &path, bool *tooLarge) {
    if (tooLarge)
        *tooLarge = false;
    // O_NONBLOCK: opening a FIFO put in the file's place must not wait for a writer.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        bytes = readIniBytes(fd, tooLarge);
    ::close(fd);
    return bytes;
}

QString readProfileString(const QString &path, QStringView section, QStringView key, int maxChars) {
    const std::optional<QByteArray> text = readIniFile(path);
    if (!text)
        return {};
    const std::optional<QString> value = iniLookup(*text, section, key);
    if (!value)
        return {};
    QString cut = value->left(qMax(0, maxChars));
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

bool writeProfileString(const QString &path, QStringView section, QStringView key,
                        QStringView value) {
    if (!validName(section) || section.contains(QLatin1Char(']')) || !validName(key) ||
        key.contains(QLatin1Char('=')) || key.trimmed().startsWith(QLatin1Char('[')) ||
        key.trimmed().startsWith(QLatin1Char(';')) || key.trimmed().startsWith(QLatin1Char('#')) ||
        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return false;

    // Write through a link of the user's own to the file it names, so that a
    // linked settings file stays linked; a link to nothing is replaced.
    const std::optional<WriteTarget> target = writeTarget(path);
    if (!target)
        return false;

    FileKeep keep;
    QByteArray text;
    struct stat st {};
    // O_NOFOLLOW: a link put in the file's place since is not followed either.
    const int fd = target->danglingLink ? -1
                                        : ::open(nativePath(target->path).constData(),
                                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        // A file its user may not write (read-only, or someone else's) is
        // left as it is, though the folder would let a new one replace it.
        // Nor is one that nobody may write: root may write any file, but a
        // file without a write bit says it is not to be changed.
        bool tooLarge = false;
        std::optional<QByteArray> old;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 &&
            ::access(nativePath(target->path).constData(), W_OK) == 0)
            old = readIniBytes(fd, &tooLarge);
        ::close(fd);
        if (!old || tooLarge)
            return false;
        text = *old;
        keep = {st.st_mode & 07777, true, st.st_uid, st.st_gid};
    } else if (!target->danglingLink && errno != ENOENT) {
        return false;
    }
    const QByteArray bytes = iniWithValue(text, section, key, value);
    removeLeftTemporaries(target->path);
    if (keep.exists && st.st_nlink > 1)
        return rewriteFileInPlace(target->path, st, bytes);
    return replaceFileAtomically(target->path, bytes, keep);
}
