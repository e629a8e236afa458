#include "print/printer_sink.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>

std::unique_ptr<PrinterSink> PrinterSink::openDefaultPrinter(int linesPerPage) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrintError(QStringLiteral("No default printer is installed"));
    const QPrinter device(info, QPrinter::HighResolution);
    if (!device.isValid())
        throw PrintError(QStringLiteral("The default printer cannot be used"));
    auto spool = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                  QStringLiteral("/nibbler-print-XXXXXX.pdf"));
    if (!spool->open())
        throw PrintError(QStringLiteral("No spool file can be made: ") + spool->errorString());
    spool->close();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(spool->fileName());
    printer->setResolution(device.resolution());
    printer->setPageLayout(device.pageLayout());
    printer->setDocName(QStringLiteral("Nibbler"));
    std::unique_ptr<PrinterSink> sink(new PrinterSink(std::move(printer), linesPerPage));
    sink->queue_ = info.printerName();
    sink->pageSizeKey_ = device.pageLayout().pageSize().key();
    sink->spool_ = std::move(spool);
    return sink;
}

std::unique_ptr<PrinterSink> PrinterSink::openPdfFile(const QString &path, int linesPerPage) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setDocName(QStringLiteral("Nibbler"));
    return std::unique_ptr<PrinterSink>(new PrinterSink(std::move(printer), linesPerPage));
}

PrinterSink::PrinterSink(std::unique_ptr<QPrinter> printer, int linesPerPage)
    : printer_(std::move(printer))
    , linesPerPage_(std::max(1, linesPerPage)) {
    updateFont();
}

PrinterSink::~PrinterSink() {
    if (painter_.isActive())
        painter_.end();
}

void PrinterSink::updateFont() {
    QFont font(family_);
    font.setPointSizeF(points_);
    font.setBold(bold_);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(points_);
        font.setBold(bold_);
        font.setKerning(false);
    }
    // No shaping: no ligature may merge two characters of a dump line.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font_ = font;

    // The line pitch follows the regular face so that bold text keeps the rows.
    QFont regular = font;
    regular.setBold(false);
    const QFontMetricsF metrics(regular, printer_.get());
    ascent_ = metrics.ascent();
    pitch_ = metrics.lineSpacing();
    const double height = printer_->height();
    if (height > 0)
        pitch_ = std::min(pitch_, height / linesPerPage_);
    if (painter_.isActive())
        painter_.setFont(font_);
}

double PrinterSink::linePitchPoints() const {
    return pitch_ * 72.0 / printer_->resolution();
}

double PrinterSink::toDevice(double twips) const {
    return twips * printer_->resolution() / 1440.0;
}

double PrinterSink::toTwips(double device) const {
    return device * 1440.0 / printer_->resolution();
}

void PrinterSink::checkState(const char *what) {
    if (printer_->printerState() == QPrinter::Error)
        throw PrintError(QString::fromLatin1(what));
}

void PrinterSink::begin() {
    if (painter_.isActive())
        return;
    if (aborted_ || ended_)
        throw PrintError(QStringLiteral("The document has already ended"));
    if (!painter_.begin(printer_.get()))
        throw PrintError(QStringLiteral("The printer cannot start the document"));
    painter_.setFont(font_);
    checkState("The printer reports an error");
}

void PrinterSink::setFontName(const QString &name) {
    family_ = name;
    updateFont();
}

void PrinterSink::setFontSize(double points) {
    points_ = points;
    updateFont();
}

void PrinterSink::setFontBold(bool bold) {
    bold_ = bold;
    updateFont();
}

void PrinterSink::print(const QString &text, LineEnd end) {
    begin();
    if (y_ + pitch_ > printer_->height() + 0.5)
        newPage();
    if (!text.isEmpty()) {
        painter_.drawText(QPointF(x_, y_ + ascent_), text);
        x_ += QFontMetricsF(font_, printer_.get()).horizontalAdvance(text);
    }
    if (end == LineEnd::Yes) {
        x_ = 0;
        y_ += pitch_;
    }
    checkState("The printer reports an error");
}

void PrinterSink::setCurrentX(int twips) {
    x_ = toDevice(twips);
}

int PrinterSink::textWidth(const QString &text) {
    return static_cast<int>(toTwips(QFontMetricsF(font_, printer_.get()).horizontalAdvance(text)) +
                            0.5);
}

int PrinterSink::printableWidth() {
    return static_cast<int>(toTwips(printer_->width()) + 0.5);
}

void PrinterSink::newPage() {
    begin();
    if (!printer_->newPage())
        throw PrintError(QStringLiteral("The printer cannot start a new page"));
    x_ = 0;
    y_ = 0;
    checkState("The printer reports an error");
}

void PrinterSink::endDoc() {
    if (aborted_ || ended_)
        return;
    ended_ = true;
    if (!painter_.isActive())
        return;
    if (!painter_.end())
        throw PrintError(QStringLiteral("The printer cannot finish the document"));
    checkState("The printer reports an error");
    if (spool_)
        submitSpool();
}

void PrinterSink::submitSpool() {
    QProcess lp;
    QStringList arguments{QStringLiteral("-d"), queue_, QStringLiteral("-t"),
                          QStringLiteral("Nibbler")};
    if (!pageSizeKey_.isEmpty())
        arguments << QStringLiteral("-o") << QStringLiteral("media=") + pageSizeKey_;
    arguments << QStringLiteral("--") << spool_->fileName();
    lp.start(QStringLiteral("lp"), arguments);
    if (!lp.waitForStarted())
        throw PrintError(QStringLiteral("The print queue cannot be reached (lp: ") +
                         lp.errorString() + QLatin1Char(')'));
    lp.closeWriteChannel();
    if (!lp.waitForFinished(120000) || lp.exitStatus() != QProcess::NormalExit ||
        lp.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(lp.readAllStandardError())
                                   .trimmed()
                                   .section(QLatin1Char('\n'), 0, 0);
        throw PrintError(reason.isEmpty() ? QStringLiteral("The print queue refused the document")
                                          : reason);
    }
    spool_.reset();
}

void PrinterSink::discardOutput() {
    if (spool_) {
        spool_.reset(); // removes the spool file
        return;
    }
    QFile::remove(printer_->outputFileName());
}

void PrinterSink::abortDoc() {
    if (aborted_ || ended_)
        return;
    aborted_ = true;
    if (!painter_.isActive())
        return;
    printer_->abort();
    painter_.end();
    discardOutput();
}
