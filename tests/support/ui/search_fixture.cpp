/*
 * Drives the search engine over temporary files and reads the results back from what was recorded.
 * Opening a file wraps it in a ViewedDocument and hands that to the scroller, the engine and the
 * cursor in turn; a search then runs through newSearch, and the hit lists come from stepping until
 * a new message box appears. The tests see the page through the recorded rows, not through the
 * file, so the display is checked along with the search.
 */
#include "support/ui/search_fixture.h"

#include "view/display_surface.h"
#include "view/line_format.h"

#include <QAction>

#include <algorithm>

// One pass over the list is enough, because no hole touches the next and the byte at a hole's end
// is therefore data. With a hole [100, 200) in a file of 150 bytes, position 120 gives 150, the
// file's end, and position 50 gives 50.
std::optional<int64_t> ProbeFile::nextDataAt(int64_t pos) {
    if (holes == Holes::AsInner)
        return inner_->nextDataAt(pos);
    if (holes == Holes::Unknown)
        return std::nullopt;
    const int64_t end = inner_->length();
    if (pos >= end)
        return pos;
    for (const Range &hole : listedHoles)
        if (pos >= hole.first && pos < hole.second)
            return std::min(hole.second, end);
    return pos;
}

// The first hole that ends after pos is the answer, which needs the list in file order. With a
// hole [100, 200) in a longer file, 50 gives 100, 120 gives 120 itself, and 200 gives the file's
// end.
std::optional<int64_t> ProbeFile::nextHoleAt(int64_t pos) {
    if (holes == Holes::AsInner)
        return inner_->nextHoleAt(pos);
    if (holes == Holes::Unknown)
        return std::nullopt;
    const int64_t end = inner_->length();
    if (pos >= end)
        return pos;
    for (const Range &hole : listedHoles)
        if (pos < hole.second)
            return std::min(std::max(pos, hole.first), end);
    return end;
}

SearchFixture::SearchFixture() {
    renderer.measureDisplay();
    engine.setBlockBytes(TestBlockBytes);
    ui.onScrollChange = [this](int value) { scroller.scrollBarChanged(value); };
    QObject::connect(&scroller, &Scroller::pageShown, &cursor, &ByteCursor::pageMoved);
}

// document is declared after the scroller, the cursor and the engine, so it is destroyed before
// them; they must be told to close here.
SearchFixture::~SearchFixture() {
    // The parts let the document go before it goes.
    scroller.closeFile();
    engine.fileClosed();
    cursor.fileClosed();
}

// Each file gets a new number, so writing the next one does not overwrite the file that is still
// open.
QByteArray SearchFixture::nextPath(const QByteArray &bytes) {
    return writeFile(dir, QStringLiteral("file%1.bin").arg(++files_), bytes);
}

void SearchFixture::openFile(std::unique_ptr<ViewedFile> file, const QByteArray &path) {
    const int64_t length = file->length();
    // The old document lives until this method returns, as the parts hold on to it until each has
    // been given the new one.
    std::unique_ptr<ViewedDocument> previous = std::move(document);
    document = std::make_unique<ViewedDocument>(path, std::move(file), length);
    scroller.showOpenedFile(*document);
    engine.fileOpened(*document);
    commands.setFileOpen(true);
    cursor.fileOpened(*document);
}

void SearchFixture::open(const QByteArray &bytes) {
    const QByteArray path = nextPath(bytes);
    openFile(PosixFileSystem().openReadOnly(path), path);
}

// The pointer returned is borrowed: the file belongs to document, and opening another file ends
// it.
FailingFile *SearchFixture::openFailing(const QByteArray &bytes) {
    const QByteArray path = nextPath(bytes);
    auto file = std::make_unique<FailingFile>(PosixFileSystem().openReadOnly(path));
    FailingFile *raw = file.get();
    openFile(std::move(file), path);
    return raw;
}

ProbeFile *SearchFixture::openProbe(const QByteArray &bytes) {
    const QByteArray path = nextPath(bytes);
    auto file = std::make_unique<ProbeFile>(PosixFileSystem().openReadOnly(path));
    ProbeFile *raw = file.get();
    openFile(std::move(file), path);
    return raw;
}

ProbeFile *SearchFixture::openProbePath(const QByteArray &path) {
    auto file = std::make_unique<ProbeFile>(PosixFileSystem().openReadOnly(path));
    ProbeFile *raw = file.get();
    openFile(std::move(file), path);
    return raw;
}

void SearchFixture::openPath(const QByteArray &path) {
    openFile(PosixFileSystem().openReadOnly(path), path);
}

SearchController::Outcome SearchFixture::newSearch(const QByteArray &text, int compareMode) {
    // Seven-bit bytes are typed as they are (their UTF-8 is the same bytes);
    // a trailing blank would be dropped, other bytes are no text to type.
    const bool typed = !text.isEmpty() && !text.endsWith(' ') &&
                       std::all_of(text.cbegin(), text.cend(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!typed && compareMode == 1)
        qFatal("newSearch: ignoring case needs a typed text, and %s is none",
               text.toHex().constData());
    engine.startNewSearch();
    if (typed)
        return engine.begin(QString::fromLatin1(text), SearchController::Mode::Character,
                            compareMode == 1 ? CompareMode::IgnoreCase : CompareMode::Exact);
    // Bytes 04 14 go in as the digits "0414".
    return engine.begin(QString::fromLatin1(text.toHex()), SearchController::Mode::Hex,
                        CompareMode::Exact);
}

int64_t SearchFixture::hitOffset0() const {
    const std::optional<SearchHit> hit = engine.shownHit();
    return hit ? hit->offset : -1;
}

bool SearchFixture::findNextEnabled() const {
    return engine.findNextAction()->isEnabled();
}

QByteArray SearchFixture::pageOnView() const {
    // A row is the label, three blanks, the hex groups of 16 bytes, four
    // blanks and the characters: its hex digits give its bytes.
    QByteArray bytes;
    for (const QByteArray &row : surface.shownLines()) {
        // The label's width varies with the file, so it is measured up to the first blank and the
        // hex columns are worked out from it.
        const int label = static_cast<int>(row.indexOf(' '));
        const LineFormat format = LineFormat{}.withLabelDigits(label);
        for (int i = 0; i < format.bytesPerLine; ++i) {
            const QByteArray pair = row.mid(format.hexColumn(i), 2);
            // A short last line has blanks where further bytes would stand, which ends its row.
            if (pair.trimmed().size() != 2)
                break;
            bytes += QByteArray::fromHex(pair);
        }
    }
    return bytes;
}

std::vector<int64_t> SearchFixture::allHits(const QByteArray &text, int compareMode,
                                            std::vector<QByteArray> *pages) {
    std::vector<int64_t> hits;
    if (newSearch(text, compareMode) != SearchController::Outcome::Found)
        return hits;
    // Counted after the first hit, so only a box raised by a later step ends the loop.
    const size_t boxes = messages.boxes.size();
    while (messages.boxes.size() == boxes) {
        hits.push_back(hitOffset0());
        if (pages)
            pages->push_back(pageOnView());
        surface.ops.clear();
        engine.FindNext();
    }
    return hits;
}

std::vector<int64_t> SearchFixture::hitsBackFrom(int64_t last, const QByteArray &text,
                                                 int compareMode) {
    std::vector<int64_t> hits;
    if (newSearch(text, compareMode) != SearchController::Outcome::Found)
        return hits;
    // On to the hit at last as Find next goes.
    const size_t before = messages.boxes.size();
    // Stops at the first hit at or past last, or when a box says there are no more. With hits at
    // 10, 20 and 30, a last of 20 then gives 20, 10, while 25 overshoots to 30 and gives an empty
    // list.
    while (hitOffset0() >= 0 && hitOffset0() < last && messages.boxes.size() == before)
        engine.FindNext();
    if (hitOffset0() != last)
        return hits;
    const size_t boxes = messages.boxes.size();
    while (messages.boxes.size() == boxes) {
        // The first entry is last itself, noted before any step back.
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
    bytes.replace(0x5000, 2, QByteArray("\x04\x14", 2));
    return bytes;
}
