// nibbler_search_cli: Nibbler's search engine over one file, as a whole
// process, so that bench/compare.sh can time it the way it times grep and rg.
//
//   nibbler_search_cli [-i] [-x] [--find | --all] [--threads N] (-e TEXT | -f TEXTFILE) FILE
//
// The text is given as an argument (-e) or as the bytes of a file (-f). -i
// ignores letter case (the find dialog's default); -x reads the text as the
// find dialog's Hexadecimal text (pairs with or without blanks, 0x, ?? and
// 4? for free digits) and searches for the bytes it spells, exactly. The
// program opens FILE with the real file system and
// - by default counts the occurrences as Search > Count does (overlapping
//   ones count) and prints their number;
// - with --find, goes from the file's first byte through every hit as Find
//   next does, and prints how many it met;
// - with --all, lists the hits as Search > Find all does (the first 1,000,000
//   offsets kept, in file order, the rest counted) and prints how many it
//   listed and how many there are.
// --threads N searches on N threads (1: the caller's alone), one per core
// by default. Exit status: 0 when the scan ran, 2 on a usage or read error.
#include "bench_support.h"

#include "search/byte_matcher.h"
#include "search/file_search.h"
#include "search/hex_pattern.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

namespace {
int usage() {
    std::fputs("usage: nibbler_search_cli [-i] [-x] [--find | --all] [--threads N] "
               "(-e TEXT | -f TEXTFILE) FILE\n",
               stderr);
    return 2;
}

/// Find all's list, kept as the results window keeps it.
class KeptOffsets final : public HitSink {
public:
    void hitsFound(std::span<const int64_t> offsets, int64_t) override {
        offsets_.insert(offsets_.end(), offsets.begin(), offsets.end());
    }
    size_t size() const { return offsets_.size(); }

private:
    std::vector<int64_t> offsets_;
};

enum class Run { Count, Find, FindAll };
} // namespace

int main(int argc, char **argv) {
    bool ignoreCase = false;
    bool hex = false;
    bool haveText = false;
    Run run = Run::Count;
    int threads = 0;
    QByteArray text;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "-i") == 0) {
            ignoreCase = true;
        } else if (std::strcmp(argv[arg], "-x") == 0) {
            hex = true;
        } else if (std::strcmp(argv[arg], "--find") == 0) {
            run = Run::Find;
        } else if (std::strcmp(argv[arg], "--all") == 0) {
            run = Run::FindAll;
        } else if (std::strcmp(argv[arg], "--threads") == 0 && arg + 1 < argc) {
            threads = std::atoi(argv[++arg]);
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
    if (!haveText || arg + 1 != argc || (hex && ignoreCase) || threads < 0)
        return usage();

    std::optional<ByteMatcher> matcher;
    if (hex) {
        const std::optional<BytePattern> pattern = parseHexPattern(QString::fromLatin1(text));
        if (!pattern) {
            std::fputs("nibbler_search_cli: the text is not hexadecimal\n", stderr);
            return 2;
        }
        matcher.emplace(pattern->bytes, pattern->masks);
    } else {
        matcher.emplace(text, ignoreCase ? ByteMatcher::CaseMode::IgnoreCase
                                         : ByteMatcher::CaseMode::Exact);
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

    FileSearch search;
    FileSearch::Threads cores;
    cores.threads = threads;
    search.setThreads(cores);
    UnwatchedProgress progress;
    try {
        switch (run) {
        case Run::Count: {
            const std::optional<int64_t> hits = search.count(*document, *matcher, progress);
            if (!hits)
                return 2;
            std::printf("%lld\n", static_cast<long long>(*hits));
            return 0;
        }
        case Run::Find: {
            int64_t hits = 0;
            std::optional<int64_t> at;
            for (;;) {
                const FileSearch::Found found =
                    search.find(*document, *matcher, at, SearchDirection::Forward, progress);
                if (found.outcome != FileSearch::Found::Outcome::Hit)
                    break;
                at = found.hit->offset;
                ++hits;
            }
            std::printf("%lld\n", static_cast<long long>(hits));
            return 0;
        }
        case Run::FindAll: {
            KeptOffsets kept;
            const std::optional<int64_t> hits =
                search.findAll(*document, *matcher, 1'000'000, kept, progress);
            if (!hits)
                return 2;
            std::printf("%zu of %lld\n", kept.size(), static_cast<long long>(*hits));
            return 0;
        }
        }
    } catch (const std::system_error &e) {
        std::fprintf(stderr, "nibbler_search_cli: cannot read %s: %s\n", path.constData(),
                     e.what());
    }
    return 2;
}
