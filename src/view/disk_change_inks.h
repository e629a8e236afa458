#pragma once

#include "view/cursor_state.h"
#include "view/renderer.h"

#include <QObject>

#include <vector>

class Scroller;
class ViewedDocument;

/// The stretches of bytes that the rows of after hold otherwise than the rows
/// of before at the same offsets, from the lowest offset, each as long as it
/// runs; a byte only one of them shows is not among them.
[[nodiscard]] std::vector<ByteRange> changedBytes(const std::vector<Renderer::ShownBytes> &before,
                                                  const std::vector<Renderer::ShownBytes> &after);

/// The bytes of the page on view that another program wrote over while the
/// file is open: when the document tells a change in place, the page is read
/// again and its bytes that differ from those the picture showed are drawn in
/// the hit colour (the renderer's ChangedOnDisk inks), with those found before,
/// until the view next moves or another file opens.
class DiskChangeInks final : public QObject {
    Q_OBJECT
public:
    explicit DiskChangeInks(Scroller &scroller);

    void fileOpened(ViewedDocument &document);
    void fileClosed();
    /// The page on view is read again and its changed bytes take the ink.
    void pageChangedOnDisk();
    /// The bytes drawn in the ink now.
    const std::vector<ByteRange> &changed() const { return changed_; }

private:
    void setChanged(std::vector<ByteRange> changed);

    Scroller &scroller_;
    ViewedDocument *document_ = nullptr;
    std::vector<ByteRange> changed_;
};
