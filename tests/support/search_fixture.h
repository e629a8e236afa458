#pragma once

#include "search/search_engine.h"
#include "support/display_rig.h"
#include "support/reference_search.h"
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

/// The search engine on a real renderer, with recorders for the display, the
/// messages and the main window, the scroller that places the thumb for a hit, and a temporary
/// folder for the viewed files.
struct SearchFixture : DisplayRig {
    SearchFixture();

    /// Writes bytes to a file and opens it as the viewed file, the way the
    /// viewer does: ReadOffset 1, the first page read, the scroll bar set up.
    void open(const QByteArray &bytes);
    /// The same, with the file behind a FailingFile the test controls.
    FailingFile *openFailing(const QByteArray &bytes);
    ProbeFile *openProbe(const QByteArray &bytes);
    /// An existing file behind a ProbeFile.
    ProbeFile *openProbePath(const QByteArray &path);

    /// A new search for text as the find dialog starts it.
    void newSearch(const QByteArray &text, int compareMode);
    /// The 0-based file offset of the current hit's first byte.
    int64_t hitOffset0() const;
    /// A new search, then Find next until "Search Unsuccessful": the 0-based
    /// offsets of every hit in the order reported; pages, if given, gets the
    /// page each hit left in PageBuffer.
    std::vector<int64_t> allHits(const QByteArray &text, int compareMode,
                                 std::vector<QByteArray> *pages = nullptr);
    /// A new search, on as Find next goes to the hit at last, then Find previous until
    /// "Search Unsuccessful": the 0-based offsets of the hits Find previous
    /// reported, in that order; empty when the hit at last was not reached.
    std::vector<int64_t> hitsBackFrom(int64_t last, const QByteArray &text, int compareMode);

    /// Text rows drawn in red since the recorder was last cleared.
    std::vector<QByteArray> redRows() const;

    QTemporaryDir dir;
    FakeViewerUi ui;
    /// Places the thumb for a hit, as in the program.
    Scroller scroller{st, renderer, messages, ui};
    SearchEngine engine{st, renderer, messages, ui, ui, scroller};
    /// The block the engine's tests count reads in (the program reads more at a time).
    static constexpr int TestBlockBytes = 32768;

private:
    void install(std::unique_ptr<ViewedFile> file, int64_t length);
    int files_ = 0;
    QByteArray nextPath(const QByteArray &bytes);
};

/// 32 KiB of '.' with "Hello" at 0x4000 and the bytes 04 14 at 0x5000.
QByteArray sampleFile();
