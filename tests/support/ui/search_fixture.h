#pragma once

#include "app/viewed_document.h"
#include "search/search_controller.h"
#include "support/recorders.h"
#include "support/reference_search.h"
#include "view/byte_cursor.h"
#include "view/command_registry.h"
#include "view/scroller.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/// A viewed file that calls a hook before every read, to look at the program's
/// state at that moment, and that tells of holes as its inner file does, not
/// at all, or at the places the test lists.
class ProbeFile final : public ViewedFile {
public:
    enum class Holes { AsInner, Unknown, Listed };
    using Range = std::pair<int64_t, int64_t>; ///< [start, end)

    explicit ProbeFile(std::unique_ptr<ViewedFile> inner)
        : inner_(std::move(inner)) {}
    int64_t length() override { return inner_->length(); }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        if (beforeRead)
            beforeRead(pos, n);
        return inner_->readAt(pos, buf, n);
    }
    std::optional<FileIdentity> identity() override { return inner_->identity(); }
    std::optional<int64_t> nextDataAt(int64_t pos) override;
    std::optional<int64_t> nextHoleAt(int64_t pos) override;

    std::function<void(int64_t pos, int64_t n)> beforeRead;
    Holes holes = Holes::AsInner;
    /// With Holes::Listed: the holes, in file order, none touching the next;
    /// the inner file holds zeros there.
    std::vector<Range> listedHoles;

private:
    std::unique_ptr<ViewedFile> inner_;
};

/// The search's controller on the scroller of a recording surface, the byte
/// cursor, recorders for the messages and the main window's busy label and
/// scroll bar, the registry of commands (whose Find next tells whether a search
/// goes on), and a temporary folder for the viewed files.
struct SearchFixture {
    SearchFixture();
    ~SearchFixture();

    /// Writes bytes to a file and opens it as the viewed file, as the program
    /// opens one: its first page shown, the scroll bar set up.
    void open(const QByteArray &bytes);
    /// The same, with the file behind a FailingFile the test controls.
    FailingFile *openFailing(const QByteArray &bytes);
    ProbeFile *openProbe(const QByteArray &bytes);
    /// An existing file behind a ProbeFile.
    ProbeFile *openProbePath(const QByteArray &path);
    /// An existing file, opened as the program opens it.
    void openPath(const QByteArray &path);
    /// file, opened from path, as the viewed file.
    void openFile(std::unique_ptr<ViewedFile> file, const QByteArray &path);

    /// A new search for text as the find dialog's Begin starts it: seven-bit
    /// bytes typed in Character mode (compareMode 1 ignores case), any other
    /// bytes, or a text that ends in a blank, in Hexadecimal mode, which
    /// compares exactly (compareMode 1 there is a mistake of the test's: fatal).
    /// A hit is shown.
    SearchController::Outcome newSearch(const QByteArray &text, int compareMode);
    /// The 0-based file offset of the hit on view's first byte; -1 for none.
    int64_t hitOffset0() const;
    /// Whether a search goes on (Find next, Find previous and Count are enabled).
    bool findNextEnabled() const;
    /// A new search, then Find next until "Search Unsuccessful": the 0-based
    /// offsets of every hit in the order reported; pages, if given, gets the
    /// page on view at each hit (the bytes of its lines, as the display shows them).
    std::vector<int64_t> allHits(const QByteArray &text, int compareMode,
                                 std::vector<QByteArray> *pages = nullptr);
    /// A new search, on as Find next goes to the hit at last, then Find previous until
    /// "Search Unsuccessful": the 0-based offsets of the hits Find previous
    /// reported, in that order; empty when the hit at last was not reached.
    std::vector<int64_t> hitsBackFrom(int64_t last, const QByteArray &text, int compareMode);

    /// Text rows drawn in red since the recorder was last cleared.
    std::vector<QByteArray> redRows() const;
    /// The bytes of the page on view, read back from the rows the display shows.
    QByteArray pageOnView() const;
    ViewedDocument &doc() { return *document; }

    QTemporaryDir dir;
    RecordingSurface surface;
    RecordingMessages messages;
    FakeViewerUi ui;
    Scroller scroller{surface, messages, ui};
    Renderer &renderer = scroller.renderer();
    Viewport &viewport = scroller.viewport();
    CommandRegistry commands;
    ByteCursor cursor{scroller, messages};
    SearchController engine{scroller, cursor, messages, ui, commands};
    std::unique_ptr<ViewedDocument> document;
    /// The block the engine's tests count reads in (the program reads more at a time).
    static constexpr int TestBlockBytes = 32768;

private:
    int files_ = 0;
    QByteArray nextPath(const QByteArray &bytes);
};

/// The progress of a walk of FileSearch that a test drives itself: it never
/// cancels, counts the checkpoints and tells whether each one's bytes done lay
/// between none and the total.
class WalkProgress final : public SearchProgress {
public:
    bool checkpoint(int64_t done, int64_t total) override {
        ++checkpoints;
        inRange = inRange && done >= 0 && done <= total;
        return true;
    }

    int checkpoints = 0;
    bool inRange = true;
};

/// 32 KiB of '.' with "Hello" at 0x4000 and the bytes 04 14 at 0x5000.
QByteArray sampleFile();
