// Feeds arbitrary bytes to the settings-file reader and writer. Besides staying
// free of crashes and sanitizer reports, a value written must read back, the
// other option must keep its value, and no other line may change.
#include "app/ini_file.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

/// True when after differs from before in at most one line: what lies between
/// their common beginning and their common end holds no line break of before.
bool changesOneLineAtMost(const QByteArray &before, const QByteArray &after) {
    const qsizetype shorter = qMin(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return !before.mid(prefix, before.size() - prefix - suffix).contains('\n');
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray text(reinterpret_cast<const char *>(data),
                          static_cast<qsizetype>(qMin<size_t>(size, IniReadLimit)));
    const std::optional<QString> before = iniLookup(text, u"Nibbler", u"FileOpen");

    const QByteArray written = iniWithValue(text, u"Nibbler", u"Minimized", u"YES");
    const std::optional<QString> readBack = iniLookup(written, u"nibbler", u"MINIMIZED");
    check(readBack && *readBack == QLatin1String("YES"));
    check(iniLookup(written, u"Nibbler", u"FileOpen") == before);
    check(changesOneLineAtMost(text, written));

    const QByteArray again = iniWithValue(written, u"Nibbler", u"Minimized", u"NO");
    check(iniLookup(again, u"Nibbler", u"Minimized") == QStringLiteral("NO"));
    check(again.size() == written.size() - 1);
    check(changesOneLineAtMost(written, again));
    return 0;
}
