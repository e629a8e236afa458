#pragma once

#include "print/print_clock.h"
#include "print/print_sink.h"
#include "print/print_status_panel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

/// A print sink that lays the text out in character columns (one column per
/// CharWidth twips) and keeps every page as a list of lines.
class RecordingPrintSink final : public PrintSink {
public:
    static constexpr int CharWidth = 144;
    static constexpr int PageWidth = 11520; ///< 80 columns

    void setFontName(const QString &name) override;
    void setFontSize(double points) override;
    void setFontBold(bool bold) override;
    void print(const QString &text, LineEnd end) override;
    void setCurrentX(int twips) override;
    int textWidth(const QString &text) override;
    int printableWidth() override { return PageWidth; }
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;

    /// Every page, each line with trailing blanks removed.
    QList<QStringList> pages() const;
    /// The lines of all pages after the first four of each (blank, blank,
    /// header, blank), and after the information block on page 1.
    QStringList bodyLines() const;

    QStringList events; ///< "font Courier", "size 12", "bold on", "new page", "end", "abort", ...
    QStringList boldTexts; ///< texts printed while bold was on
    int failAtLineEnd = 0; ///< throws PrintError at this line end (1-based); 0 = never
    QString failureText = QStringLiteral("The printer is out of paper");
    std::function<void()> onLineEnd;

private:
    QList<QStringList> pages_{QStringList{}};
    QString current_;
    int column_ = 0;
    bool bold_ = false;
    int lineEnds_ = 0;
};

/// The status panel as plain values; processPendingEvents runs a chosen action.
class FakePrintPanel final : public PrintStatusPanel {
public:
    void showStatusPanel() override {
        ++panelShown;
        percentTexts << QStringLiteral("0%");
    }
    void setPercentText(const QString &text) override { percentTexts << text; }
    void startProgressTimer(int intervalMs) override {
        timerInterval = intervalMs;
        timerOn = true;
    }
    void stopProgressTimer() override { timerOn = false; }
    void processPendingEvents() override {
        ++eventPasses;
        if (onEvents)
            onEvents(eventPasses);
    }

    int panelShown = 0;
    QStringList percentTexts;
    int timerInterval = 0;
    bool timerOn = false;
    int eventPasses = 0;
    std::function<void(int)> onEvents; ///< gets the number of the pass
};

/// A fixed date, and a monotonic clock that moves on by step at every
/// reading. The job reads it once a line, so by default (one event interval a
/// reading) it processes events before every line.
class FixedPrintClock final : public PrintClock {
public:
    explicit FixedPrintClock(QDate date = QDate(2024, 3, 5))
        : date_(date) {}
    QDate currentDate() override { return date_; }
    std::chrono::nanoseconds now() override {
        last = time;
        time += step;
        return last;
    }

    std::chrono::nanoseconds time{0}; ///< what the next reading gives
    std::chrono::nanoseconds step = std::chrono::milliseconds(20);
    std::chrono::nanoseconds last{0}; ///< what the last reading gave

private:
    QDate date_;
};

/// Hands a sink that the test keeps to a job that wants to own its sink.
class ForwardingPrintSink final : public PrintSink {
public:
    explicit ForwardingPrintSink(PrintSink &target)
        : t_(target) {}
    void setFontName(const QString &name) override { t_.setFontName(name); }
    void setFontSize(double points) override { t_.setFontSize(points); }
    void setFontBold(bool bold) override { t_.setFontBold(bold); }
    void print(const QString &text, LineEnd end) override { t_.print(text, end); }
    void printLatin1(QByteArrayView text, LineEnd end) override { t_.printLatin1(text, end); }
    void setCurrentX(int twips) override { t_.setCurrentX(twips); }
    int textWidth(const QString &text) override { return t_.textWidth(text); }
    int printableWidth() override { return t_.printableWidth(); }
    void newPage() override { t_.newPage(); }
    void endDoc() override { t_.endDoc(); }
    void abortDoc() override { t_.abortDoc(); }

private:
    PrintSink &t_;
};
