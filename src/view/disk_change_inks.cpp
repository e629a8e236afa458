/*
 * Finds which bytes on view differ after a reread and hands them to the renderer as red inks. A
 * change signal from the document leads to a copy of the shown rows, a repaint, a comparison and a
 * merge with the stretches already marked. A move of the viewport empties the list.
 */
#include "view/disk_change_inks.h"

#include "app/colours.h"
#include "app/viewed_document.h"
#include "view/scroller.h"

#include <algorithm>

std::vector<ByteRange> changedBytes(const std::vector<Renderer::ShownBytes> &before,
                                    const std::vector<Renderer::ShownBytes> &after) {
    std::vector<ByteRange> changed;
    // Extends the last stretch only when the offset follows it directly, so offsets must come in
    // rising order. Row bytes 1 2 3 4 at offset 0 that become 1 9 9 4 give one stretch, 1 to 2.
    const auto add = [&changed](int64_t at) {
        if (!changed.empty() && changed.back().last + 1 == at)
            changed.back().last = at;
        else
            changed.push_back({at, at});
    };
    for (const Renderer::ShownBytes &now : after) {
        const auto was = std::find_if(before.begin(), before.end(),
                                      [&](const auto &row) { return row.offset0 == now.offset0; });
        if (was == before.end())
            continue;
        const qsizetype common = std::min(now.bytes.size(), was->bytes.size());
        for (qsizetype i = 0; i < common; ++i)
            if (now.bytes[i] != was->bytes[i])
                add(now.offset0 + i);
    }
    return changed;
}

namespace {
/// a and b together, from the lowest offset, stretches that touch made one.
std::vector<ByteRange> joined(std::vector<ByteRange> a, const std::vector<ByteRange> &b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end(),
              [](const ByteRange &x, const ByteRange &y) { return x.first < y.first; });
    std::vector<ByteRange> out;
    for (const ByteRange &range : a) {
        // The + 1 joins neighbours as well as overlaps: 3-5 and 6-8 become 3-8, while 3-5 and 7-8
        // stay apart. The max keeps the longer end when one stretch lies inside another.
        if (!out.empty() && range.first <= out.back().last + 1)
            out.back().last = std::max(out.back().last, range.last);
        else
            out.push_back(range);
    }
    return out;
}
} // namespace

DiskChangeInks::DiskChangeInks(Scroller &scroller)
    : scroller_(scroller) {
    connect(&scroller.viewport(), &Viewport::moved, this, [this] { setChanged({}); });
}

void DiskChangeInks::fileOpened(ViewedDocument &document) {
    // Without this, the document followed before would go on triggering rereads of the page.
    if (document_)
        disconnect(document_, nullptr, this, nullptr);
    document_ = &document;
    changed_.clear();
    connect(&document, &ViewedDocument::changedInPlace, this, &DiskChangeInks::pageChangedOnDisk);
}

void DiskChangeInks::fileClosed() {
    if (document_)
        disconnect(document_, nullptr, this, nullptr);
    document_ = nullptr;
    changed_.clear();
}

void DiskChangeInks::pageChangedOnDisk() {
    if (!document_)
        return;
    Renderer &renderer = scroller_.renderer();
    // A copy, taken before the repaint, as the old bytes can't be had from the renderer
    // afterwards.
    const std::vector<Renderer::ShownBytes> before = renderer.shownBytes();
    // Where it stood: line movement goes on from the line it drew last.
    renderer.repaintPage();
    // Each comparison sees only what changed since the last repaint, so earlier stretches are
    // merged in. A byte that changes back to its first value therefore stays marked.
    setChanged(joined(changed_, changedBytes(before, renderer.shownBytes())));
}

void DiskChangeInks::setChanged(std::vector<ByteRange> changed) {
    if (changed == changed_)
        return;
    changed_ = std::move(changed);
    std::vector<ByteInk> inks;
    inks.reserve(changed_.size());
    for (const ByteRange &range : changed_)
        inks.push_back({range, Colour::Red});
    scroller_.renderer().setInks(Renderer::InkLayer::ChangedOnDisk, std::move(inks));
}
