// nibbler_search_cli: Nibbler's search engine over one file, as a whole
// process, so that bench/compare.sh can time it the way it times grep and rg.
//
//   nibbler_search_cli [-i] [-x] (-e TEXT | -f TEXTFILE) FILE
//
// The text is given as an argument (-e) or as the bytes of a file (-f). -i
// ignores letter case (the find dialog's default); -x reads the text as
// hexadecimal digits and searches for the bytes they spell, exactly (the find
// dialog's Hex option). The program opens FILE with the real file system,
// counts the occurrences as Search > Count does (overlapping ones count), and
// prints their number.
// Exit status: 0 when the scan ran, 2 on a usage or read error.
#include "bench_support.h"

#include "search/byte_matcher.h"
#include "search/file_search.h"
#include "search/hex_codec.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

namespace {
int usage() {
    std::fputs("usage: nibbler_search_cli [-i] [-x] (-e TEXT | -f TEXTFILE) FILE\n", stderr);
    return 2;
}
} // namespace

int main(int argc, char **argv) {
    bool ignoreCase = false;
    bool hex = false;
    bool haveText = false;
    QByteArray text;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "-i") == 0) {
            ignoreCase = true;
        } else if (std::strcmp(argv[arg], "-x") == 0) {
            hex = true;
        } else if (std::strcmp(argv[arg], "-e") == 0 && arg + 1 < argc) {
            text = argv[++arg];
            haveText = true;
        } else if (std::strcmp(argv[arg], "-f") == 0 && arg + 1 < argc) {
            QFile file(QFile::decodeName(argv[++arg]));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "nibbler_search_cli: cannot read %s\n", argv[arg]);
                return 2;
            }
            text = file.readAll();
            haveText = true;
        } else {
            return usage();
        }
    }
    if (!haveText || arg + 1 != argc || (hex && ignoreCase))
        return usage();

    if (hex && !HexTextToBytes(text)) {
        std::fputs("nibbler_search_cli: the text is not hexadecimal\n", stderr);
        return 2;
    }
    const QByteArray path = argv[arg];
    std::unique_ptr<ViewedDocument> document;
    try {
        document = openDocument(path);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "nibbler_search_cli: cannot open %s: %s\n", path.constData(),
                     e.what());
        return 2;
    }

    const ByteMatcher matcher(text, ignoreCase ? ByteMatcher::CaseMode::IgnoreCase
                                               : ByteMatcher::CaseMode::Exact);
    FileSearch search;
    UnwatchedProgress progress;
    std::optional<int64_t> hits;
    try {
        hits = search.count(*document, matcher, progress);
    } catch (const std::system_error &e) {
        std::fprintf(stderr, "nibbler_search_cli: cannot read %s: %s\n", path.constData(),
                     e.what());
        return 2;
    }
    if (!hits)
        return 2;
    std::printf("%lld\n", static_cast<long long>(*hits));
    return 0;
}
