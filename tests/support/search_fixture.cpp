/*
 * Sets up a viewed file for search tests and drives the engine over it. Each open function writes
 * or names a file, wraps it if asked and hands it to install(), which shows the first page.
 * newSearch() then starts a search, and allHits() and hitsBackFrom() step through the hits until a
 * recorded message box ends the walk. They all work on one shared view and search state, so a file
 * must be open before a search.
 */
#include "support/search_fixture.h"

#include "view/display_surface.h"

std::optional<int64_t> ProbeFile::nextDataAt(int64_t pos) {
    if (holes == Holes::AsInner)
        return inner_->nextDataAt(pos);
    if (holes == Holes::Unknown)
        return std::nullopt;
    const int64_t end = inner_->length();
    if (pos >= end)
        return pos;
    // With a hole [100, 200), 150 gives 200, or the file's end if that comes first; since listed
    // holes do not touch, the hole's end is data.
    for (const Range &hole : listedHoles)
        if (pos >= hole.first && pos < hole.second)
            return std::min(hole.second, end);
    return pos;
}

std::optional<int64_t> ProbeFile::nextHoleAt(int64_t pos) {
    if (holes == Holes::AsInner)
        return inner_->nextHoleAt(pos);
    if (holes == Holes::Unknown)
        return std::nullopt;
    const int64_t end = inner_->length();
    if (pos >= end)
        return pos;
    // The first hole ending after pos is the nearest, as the list is in file order: for [100,
    // 200), 50 gives 100 and 150 gives 150.
    for (const Range &hole : listedHoles)
        if (pos < hole.second)
            return std::min(std::max(pos, hole.first), end);
    // The end of the file counts as a hole, as with lseek.
    return end;
}

SearchFixture::SearchFixture() {
    renderer.measureDisplay();
    engine.setBlockBytes(TestBlockBytes);
}

QByteArray SearchFixture::nextPath(const QByteArray &bytes) {
    return writeFile(dir, QStringLiteral("file%1.bin").arg(++files_), bytes);
}

void SearchFixture::install(std::unique_ptr<ViewedFile> file, int64_t length) {
    st.View.FileNumber = std::move(file);
    st.View.ReadOffset = 1;
    st.Search.SearchFound = false;
    st.Render.LastRenderOffset = 0;
    int count = ViewState::PageBytes;
    renderer.ReadAndShow(count);
    const int pages = static_cast<int>(length / ViewState::PageBytes);
    ui.setScrollRange(0, pages, 1, 4);
    ui.setScrollValue(0);
}

void SearchFixture::open(const QByteArray &bytes) {
    st.View.OpenFileName = nextPath(bytes);
    install(PosixFileSystem().openReadOnly(st.View.OpenFileName), bytes.size());
}

FailingFile *SearchFixture::openFailing(const QByteArray &bytes) {
    st.View.OpenFileName = nextPath(bytes);
    auto file = std::make_unique<FailingFile>(PosixFileSystem().openReadOnly(st.View.OpenFileName));
    // Taken before the move empties the pointer; the view state holds the file from install() on.
    FailingFile *raw = file.get();
    install(std::move(file), bytes.size());
    return raw;
}

ProbeFile *SearchFixture::openProbe(const QByteArray &bytes) {
    st.View.OpenFileName = nextPath(bytes);
    auto file = std::make_unique<ProbeFile>(PosixFileSystem().openReadOnly(st.View.OpenFileName));
    ProbeFile *raw = file.get();
    install(std::move(file), bytes.size());
    return raw;
}

ProbeFile *SearchFixture::openProbePath(const QByteArray &path) {
    st.View.OpenFileName = path;
    auto file = std::make_unique<ProbeFile>(PosixFileSystem().openReadOnly(path));
    ProbeFile *raw = file.get();
    const int64_t length = raw->length();
    install(std::move(file), length);
    return raw;
}

void SearchFixture::newSearch(const QByteArray &text, int compareMode) {
    st.Search.SearchPos = 0;
    st.Search.SearchText = text;
    st.Search.SearchCompareMode = compareMode == 1 ? CompareMode::IgnoreCase : CompareMode::Exact;
    engine.SearchFile();
}

int64_t SearchFixture::hitOffset0() const {
    // Both parts count from 1, so 2 comes off: 16385 and 1 give 16384.
    return st.Search.SearchPos + st.Search.SearchIndex - 2;
}

std::vector<int64_t> SearchFixture::allHits(const QByteArray &text, int compareMode,
                                            std::vector<QByteArray> *pages) {
    std::vector<int64_t> hits;
    newSearch(text, compareMode);
    if (!st.Search.SearchFound)
        return hits;
    engine.ShowHit();
    // Counted after ShowHit(), so that just a box from FindNext() ends the loop.
    const size_t boxes = messages.boxes.size();
    while (messages.boxes.size() == boxes) {
        hits.push_back(hitOffset0());
        if (pages)
            pages->emplace_back(st.View.PageBuffer.data(), st.View.PageBuffer.size());
        surface.ops.clear();
        engine.FindNext();
    }
    return hits;
}

std::vector<int64_t> SearchFixture::hitsBackFrom(int64_t last, const QByteArray &text,
                                                 int compareMode) {
    std::vector<int64_t> hits;
    newSearch(text, compareMode);
    if (!st.Search.SearchFound)
        return hits;
    // On to the hit at last as Find next goes, without drawing each hit.
    while (st.Search.SearchFound && hitOffset0() < last)
        engine.SearchFile();
    // Running out of hits, or stepping past last, means that no hit starts at last.
    if (!st.Search.SearchFound || hitOffset0() != last)
        return hits;
    engine.ShowHit();
    const size_t boxes = messages.boxes.size();
    while (messages.boxes.size() == boxes) {
        hits.push_back(hitOffset0());
        surface.ops.clear();
        engine.FindPrevious();
    }
    return hits;
}

std::vector<QByteArray> SearchFixture::redRows() const {
    std::vector<QByteArray> rows;
    for (const RecordingSurface::Op &op : surface.textOps())
        if (op.colour == Colour::Red)
            rows.push_back(op.text);
    return rows;
}

QByteArray sampleFile() {
    QByteArray bytes(0x8000, '.');
    bytes.replace(0x4000, 5, "Hello");
    // replace() puts in as many bytes as it takes out, so the size stays 0x8000, one test block.
    bytes.replace(0x5000, 2, QByteArray("\x04\x14", 2));
    return bytes;
}
