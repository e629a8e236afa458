#pragma once

#include "view/line_format.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

/// A failure of the printer or its driver; text() is what the user is shown.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString &text);
    QString text() const { return text_; }

private:
    QString text_;
};

enum class LineEnd { No, Yes };

/// What a sink calls again and again while it waits for the printer: it lets
/// the window's events through and tells whether the user has cancelled.
using PrintWaitHook = std::function<bool()>;

/// A dump line as its bytes: the text is what formatLine makes of the count
/// bytes at offset0 in the paper's format.
struct DumpLine {
    int64_t offset0 = 0;
    char bytes[16] = {};
    int count = 0;
    LineFormat format;
};

/// Where the print job sends its text: a printer, a PDF file, a recorder.
/// Like a line printer it keeps a current position: text is printed there and
/// moves it to the right; a line end moves it to the start of the next line.
/// Positions and widths are in twips (1440 to the inch), x counted from the
/// left edge of the printable area. Every operation may throw PrintError.
class PrintSink {
public:
    virtual ~PrintSink();
    virtual void setFontName(const QString &name) = 0;
    virtual void setFontSize(double points) = 0;
    virtual void setFontBold(bool bold) = 0;
    virtual void print(const QString &text, LineEnd end) = 0;
    /// print() for Latin-1 text, such as a dump line; a sink that can take the
    /// bytes as they are spares the conversion.
    virtual void printLatin1(QByteArrayView text, LineEnd end);
    /// setCurrentX(x), then the line's text with a line end; a sink that
    /// formats it later, elsewhere, takes only the bytes.
    virtual void printDumpLine(int x, const DumpLine &line);
    virtual void setCurrentX(int twips) = 0;
    virtual int textWidth(const QString &text) = 0;
    virtual int printableWidth() = 0;
    virtual void newPage() = 0;
    /// Ends the document and hands it to the printer.
    virtual void endDoc() = 0;
    /// Discards the document; what was not yet sent is not printed.
    virtual void abortDoc() = 0;
    /// Called while the sink waits for its printer. A sink that never waits
    /// ignores it; one that waits without it lets no events through. When the
    /// hook tells of a cancel while endDoc waits, endDoc withdraws the
    /// document and throws PrintError.
    virtual void setWaitHook(PrintWaitHook hook);
};

/// Writes the line's text into out (at least MaxLineChars bytes) and returns
/// its length.
[[nodiscard]] int formatDumpLine(char *out, const DumpLine &line);
