#pragma once

#include "print/print_sink.h"

#include <cstdint>

/// A sink that throws everything away, for measuring the job on its own.
/// It counts what it is given so that the work cannot be optimised away.
class DiscardingPrintSink final : public PrintSink {
public:
    void setFontName(const QString &) override {}
    void setFontSize(double) override {}
    void setFontBold(bool) override {}
    void print(const QString &text, LineEnd end) override;
    void printLatin1(QByteArrayView text, LineEnd end) override;
    void setCurrentX(int) override {}
    int textWidth(const QString &text) override {
        return static_cast<int>(text.size()) * CharWidth;
    }
    int printableWidth() override { return PageWidth; }
    void newPage() override { ++pages; }
    void endDoc() override {}
    void abortDoc() override {}

    static constexpr int CharWidth = 144;   ///< 12-point Courier: 7.2 points
    static constexpr int PageWidth = 11520; ///< 8 inches

    int64_t characters = 0;
    int64_t lines = 0;
    int pages = 1;
};
