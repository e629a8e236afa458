// nibbler_map_cli: Nibbler's file map over one file, as a whole process, so
// that bench/compare.sh can time it the way it times binwalk -E.
//
//   nibbler_map_cli [--sampled] [--threads N] FILE
//
// Opens FILE with the real file system and makes its map as the strip beside
// the scroll bar gets it: exact, every byte read, on every core (N threads
// with --threads), or with --sampled only the map sampled at once (the exact
// pass is then stopped). Prints the bytes of each class over the whole file
// and the mean entropy of the data, one "name: value" a line.
// Exit status: 0 when the map was made, 2 on a usage error or when FILE does
// not open.
#include "app/viewed_file.h"
#include "map/file_map.h"
#include "map/map_snapshot.h"

#include <QByteArray>
#include <QCoreApplication>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {
int usage() {
    std::fputs("usage: nibbler_map_cli [--sampled] [--threads N] FILE\n", stderr);
    return 2;
}
} // namespace

int main(int argc, char **argv) {
    bool sampled = false;
    int threads = 0;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--sampled") == 0) {
            sampled = true;
        } else if (std::strcmp(argv[arg], "--threads") == 0 && arg + 1 < argc) {
            threads = std::atoi(argv[++arg]);
            if (threads <= 0)
                return usage();
        } else {
            return usage();
        }
    }
    if (arg + 1 != argc)
        return usage();
    // The map's signals need an application object to be queued to.
    int appArgc = 1;
    QCoreApplication application(appArgc, argv);

    std::unique_ptr<ViewedFile> file;
    try {
        file = PosixFileSystem().openReadOnly(argv[arg]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "nibbler_map_cli: cannot open %s: %s\n", argv[arg], e.what());
        return 2;
    }
    FileMap map;
    map.setThreadCount(threads);
    map.start(*file);
    constexpr int Forever = 24 * 3600 * 1000;
    if (sampled) {
        map.waitForSampled(Forever);
        map.stop();
    }
    map.waitForIdle(Forever);

    const MapSnapshot snapshot = map.snapshot();
    const MapSummary all = snapshot.summary(0, snapshot.length());
    for (int c = 0; c < ByteClassCount; ++c)
        std::printf("%s: %.0f\n", qPrintable(byteClassName(static_cast<ByteClass>(c))),
                    all.bytes[static_cast<size_t>(c)]);
    std::printf("bits/byte: %.2f\n", all.entropy.value_or(0));
    std::printf("exact buckets: %d of %d\n", snapshot.exactBuckets(), snapshot.layout().count);
    return 0;
}
