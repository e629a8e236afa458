#pragma once

#include "print/print_sink.h"

#include <QFont>
#include <QPainter>
#include <QString>

#include <memory>

class QPrinter;
class QTemporaryFile;

/// The print sink on a QPrinter: the system's default printer with its current
/// settings (no printer dialog), or a PDF file. The document is started with
/// the first text, so a job that prints nothing sends nothing.
///
/// Qt's CUPS engine renders a PDF and hands it to the queue when the painter
/// ends; it cannot abort a started document (QPrinter::abort() does nothing
/// there). So for the printer the sink renders the same PDF, on the printer's
/// page layout and resolution, into a private spool file and hands that to the
/// queue (lp) at endDoc; abortDoc calls QPrinter::abort() and deletes the spool,
/// so nothing of a cancelled job reaches the printer.
/// Lines are set at the font's line spacing, or closer where the printable
/// height would not hold linesPerPage lines at that spacing.
class PrinterSink final : public PrintSink {
public:
    /// Throws PrintError when no default printer is installed.
    static std::unique_ptr<PrinterSink> openDefaultPrinter(int linesPerPage);
    static std::unique_ptr<PrinterSink> openPdfFile(const QString &path, int linesPerPage);
    ~PrinterSink() override;

    void setFontName(const QString &name) override;
    void setFontSize(double points) override;
    void setFontBold(bool bold) override;
    void print(const QString &text, LineEnd end) override;
    void setCurrentX(int twips) override;
    int textWidth(const QString &text) override;
    int printableWidth() override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;

    /// The font the text is set in, after the fixed-pitch fallback.
    QFont resolvedFont() const { return font_; }
    /// Line pitch in points.
    double linePitchPoints() const;

private:
    PrinterSink(std::unique_ptr<QPrinter> printer, int linesPerPage);
    void submitSpool();
    void discardOutput();
    void updateFont();
    void begin();
    void checkState(const char *what);
    double toDevice(double twips) const;
    double toTwips(double device) const;

    std::unique_ptr<QPrinter> printer_;
    QString queue_; ///< the printer to hand the spool to; empty for a PDF file
    QString pageSizeKey_;
    std::unique_ptr<QTemporaryFile> spool_;
    QPainter painter_;
    int linesPerPage_;
    QString family_ = QStringLiteral("Courier");
    double points_ = 12;
    bool bold_ = false;
    QFont font_;
    double ascent_ = 0;
    double pitch_ = 0; ///< device pixels from one line to the next
    double x_ = 0;
    double y_ = 0;
    bool aborted_ = false;
    bool ended_ = false;
};
