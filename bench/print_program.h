#pragma once

#include "print/print_status_panel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

/// A status panel that shows nothing and processes no events: the print job
/// on its own, without the window it runs in.
class NoPanel final : public PrintStatusPanel {
public:
    void showStatusPanel() override {}
    void setPercentText(const QString &) override {}
    void startProgressTimer(int) override {}
    void stopProgressTimer() override {}
    void processPendingEvents() override {}
};

/// What a print of a whole file came to: the bytes printed, or the first
/// message the job reported (then nothing counts as printed).
struct PrintOutcome {
    int64_t bytes = 0;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

/// Prints the whole file at path as the program does: the print dialog, shown,
/// with "Whole file" chosen and OK clicked from its event loop, so that the job
/// runs with the dialog as its status panel and processes events per line, on
/// the real printer sink writing the PDF file pdfPath. Needs a QApplication.
PrintOutcome printWholeFileThroughDialog(const QByteArray &path, const QString &pdfPath);

/// Prints the whole file at path through the print job alone: no panel, and a
/// sink that discards the text (what the job itself costs).
PrintOutcome printWholeFileDiscarding(const QByteArray &path);
