#pragma once

#include "print/print_queue.h"
#include "print/print_sink.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

/// The printed document as PDF: text lines on pages of a given layout, set in
/// Courier and Courier-Bold, two of the standard fonts every PDF reader and
/// printer has, so no font is embedded: each character takes one cell of
/// 0.6 em. Characters are coded as PDF's standard WinAnsiEncoding codes them
/// (Latin-1 and the Windows-1252 extras); a character that has no glyph
/// there, such as byte 127 (DEL) or a C1 control, prints as a blank in its own
/// cell, so every later character keeps its column; any other character
/// prints as "?".
///
/// Lines are set 1.25 em apart, or closer where the printable height would
/// not hold linesPerPage lines at that spacing.
///
/// The writer keeps the document's bytes until about a megabyte has gathered,
/// at the end of a page or of the document, and then hands them to its drain;
/// the bytes of all drains in order are the document. Positions and widths are
/// in twips from the printable area's left edge, as a PrintSink's. It knows no
/// printer and no file: what throws is the drain.
class PdfWriter {
public:
    /// Takes the bytes written since the last drain; may throw PrintError.
    using Drain = std::function<void(std::string_view bytes)>;

    PdfWriter(const PrintPage &page, int linesPerPage, Drain drain);

    /// Another page layout, for the pages from the next one on.
    void setPage(const PrintPage &page);
    void setFontSize(double points);
    void setFontBold(bool bold) { bold_ = bold; }
    /// Writes the document's head and opens its first page, once.
    void begin();
    bool begun() const { return begun_; }
    /// Text at the current position (begins the document, starts a new page
    /// where the page is full).
    void print(const QString &text, LineEnd end);
    void printLatin1(QByteArrayView text, LineEnd end);
    /// printLatin1 of the dump line's text, with a line end.
    void printDumpLine(const DumpLine &line);
    void setCurrentX(int twips) { x_ = twips; }
    int textWidth(const QString &text) const;
    int printableWidth() const;
    void newPage();
    /// Ends the last page, writes the page tree, the cross-reference table and
    /// the trailer, and drains the rest: the document is whole.
    void finish();

    /// Line pitch in points.
    double linePitchPoints() const { return pitch_; }

private:
    void startPage();
    void finishPage();
    /// Before a text: the document begun, and a new page where the page is full.
    void startText();
    /// How a text reaches its place: on from where the last one ended, at the
    /// start of the line after the last one's, or placed where it goes.
    enum class Show { OnFromLast, NextLine, Placed };
    /// Opens a string where the next text goes.
    Show moveTo();
    void closeShow(Show show, int64_t cells);
    /// Appends Latin-1 text to the open string.
    void putLatin1(QByteArrayView text);
    void lineEnd(LineEnd end);
    /// Starts object id here.
    void startObject(int id);
    void drain();

    Drain drain_;

    // The page, in points from its lower left corner.
    double pageWidth_ = 0, pageHeight_ = 0;
    double left_ = 0, top_ = 0; ///< the printable area's upper left corner
    double printableWidth_ = 0, printableHeight_ = 0;
    double points_ = 12;
    bool bold_ = false;
    double pitch_ = 0;           ///< points from one line to the next
    double cellTwips_ = 0;       ///< the width of a character
    int64_t cellTwipsWhole_ = 0; ///< cellTwips_ where it is a whole number, else 0
    int linesPerPage_;

    // Where the next text goes: a column in twips from the printable area's
    // left edge, and a line of the page.
    int64_t x_ = 0;
    int line_ = 0;
    // What the page's text object has been told: the line and x where its
    // last line started, the x after its last text, and its font.
    bool pageOpen_ = false;
    bool positioned_ = false;
    int shownLine_ = 0;
    int64_t shownLineX_ = 0;
    int64_t shownX_ = 0;
    bool shownBold_ = false;
    double shownPoints_ = 0;

    /// The document's bytes not yet drained.
    class Output {
    public:
        Output();
        /// Where the next n bytes go; wrote() tells how far they went.
        char *room(size_t n) {
            if (capacity_ - used_ < n)
                grow(n);
            return data_.get() + used_;
        }
        void wrote(const char *end) { used_ = static_cast<size_t>(end - data_.get()); }
        void put(std::string_view text) {
            char *at = room(text.size());
            std::memcpy(at, text.data(), text.size());
            used_ += text.size();
        }
        void put(char c) { *room(1) = c, ++used_; }
        void putNumber(double value);
        /// The offset in the document of the next byte.
        int64_t offset() const { return written_ + static_cast<int64_t>(used_); }
        bool full() const;
        /// What is kept, for handedOver.
        std::string_view kept() const { return {data_.get(), used_}; }
        /// Forgets what is kept, which has gone elsewhere.
        void handedOver() {
            written_ += static_cast<int64_t>(used_);
            used_ = 0;
        }

    private:
        void grow(size_t n);
        std::unique_ptr<char[]> data_;
        size_t capacity_ = 0;
        size_t used_ = 0;
        int64_t written_ = 0;
    };
    Output out_;
    int64_t streamStart_ = 0;            ///< where the page's content stream begins
    std::vector<int64_t> objectOffsets_; ///< by object number; 0: not yet written
    std::vector<int> pageObjects_;
    bool begun_ = false;
};
