#pragma once

#include "view/line_format.h"

#include <QObject>

#include <cstdint>

/// Where one view of the open file stands: the 0-based offset of its top line
/// (PageTopOffset), how many rows it shows and the format of its lines; and
/// where its next read for the display starts (ReadOffset). A page is its rows
/// times the bytes of a line. Its data is moved only through its methods:
/// every move of the top is told by moved(), every change of its rows or its
/// line format by layoutChanged().
class Viewport final : public QObject {
    Q_OBJECT
public:
    /// The design's display: 16 rows of 16 bytes.
    static constexpr int DesignedRows = 16;

    explicit Viewport(int rows = DesignedRows, const LineFormat &format = {},
                      QObject *parent = nullptr);

    /// The 0-based offset of the top line on view.
    int64_t top() const { return PageTopOffset; }
    /// The 0-based offset of the last line of the page from top(); past 2^63 - 1,
    /// where no file reaches, the largest offset.
    int64_t bottom() const;
    int rows() const { return rows_; }
    const LineFormat &format() const { return format_; }
    int lineBytes() const { return format_.bytesPerLine; }
    int64_t pageBytes() const { return int64_t{rows_} * format_.bytesPerLine; }
    /// Whether the 0-based offset lies on the page from top().
    bool onPage(int64_t offset) const { return offset >= top() && offset - top() < pageBytes(); }

    /// The 0-based offset at which the next read for the display starts.
    int64_t readOffset() const { return ReadOffset; }
    void setReadOffset(int64_t offset) { ReadOffset = offset; }

    /// The page on view now starts at top: moved() when that is another line.
    void showTop(int64_t top);
    /// A file was opened: the first line, the next read from its first byte.
    void reset();

    /// The view shows rows rows (at least one) of lines in format (at most
    /// MaxBytesPerLine bytes a line): layoutChanged() when either changed.
    /// The top stays where it is; its owner puts it on a line of the new
    /// format.
    void setLayout(int rows, const LineFormat &format);
    void setRows(int rows) { setLayout(rows, format_); }
    void setFormat(const LineFormat &format) { setLayout(rows_, format); }

signals:
    void moved(qint64 top);
    /// The rows or the line format changed: the page is another.
    void layoutChanged();

private:
    int rows_;
    LineFormat format_;
    int64_t PageTopOffset = 0;
    int64_t ReadOffset = 0;
};
