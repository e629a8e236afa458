#include "print/print_range_check.h"

#include "app/error_reports.h"
#include "app/message_service.h"
#include "app/text_trim.h"
#include "app/viewed_document.h"
#include "search/hex_codec.h"
#include "view/viewport.h"

#include <system_error>

bool CheckOffsetDigits(const QString &text, int maxDigits) {
    if (text.isEmpty())
        return false;
    int counted = 0;
    bool leading = true;
    for (const QChar c : text) {
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++counted;
    }
    return counted <= maxDigits;
}

PrintRangeCheck::PrintRangeCheck(ViewedDocument &document, const Viewport &view,
                                 MessageService &messages, PrintRangeState &range)
    : document_(document)
    , view_(view)
    , messages_(messages)
    , range_(range) {}

void PrintRangeCheck::loadFileLength() {
    try {
        range_.FileLen = document_.length();
    } catch (const std::system_error &) {
        range_.FileLen = 0;
    }
}

PrintRangeCheck::Texts PrintRangeCheck::currentPage() const {
    const int64_t top = view_.top();
    const int64_t len = range_.FileLen;
    const int64_t page = view_.pageBytes();
    // top + page would not fit the last page of a file of 2^63 - 1 bytes.
    const int64_t last = top >= len - page ? len - 1 : top + page - 1;
    return {hexOffset(top, digits()), hexOffset(last, digits())};
}

PrintRangeCheck::Texts PrintRangeCheck::wholeFile() const {
    return {hexOffset(0, digits()), hexOffset(range_.FileLen - 1, digits())};
}

PrintRangeCheck::Texts PrintRangeCheck::rangeFill() const {
    return {hexOffset(view_.top(), digits()), hexOffset(range_.FileLen - 1, digits())};
}

bool PrintRangeCheck::checkOffsetText(OffsetBox box, const QString &text) {
    bool HexValid = CheckOffsetDigits(text, digits());
    if (HexValid) {
        // Only whether the digits spell bytes counts; the bytes are not kept.
        const QByteArray latin1 = text.toLatin1();
        HexValid = latin1.size() == text.size() && !latin1.contains('?') && parseHexBytes(latin1);
    }
    if (!HexValid) {
        if (box == OffsetBox::Start)
            reportStartingOffsetHexInvalid(messages_);
        else
            reportEndingOffsetHexInvalid(messages_);
        return false;
    }
    const QString value = withoutTrailingBlanks(text.toUpper());
    (box == OffsetBox::Start ? range_.StartHex : range_.EndHex) = value;
    return true;
}

QString PrintRangeCheck::normalised(const QString &text) const {
    const int n = digits();
    // With 6 digits, "1F" becomes "00001F". A longer typed text loses only leading zeros, because
    // checkOffsetText has limited the digits after them.
    return (QString(n, QLatin1Char('0')) + text).right(n);
}

PrintRangeCheck::Outcome PrintRangeCheck::prepare(PrintMode mode, const QString &startText,
                                                  const QString &endText) {
    switch (mode) {
    case PrintMode::Range:
        if (!checkOffsetText(OffsetBox::Start, startText))
            return Outcome::StartInvalid;
        if (!checkOffsetText(OffsetBox::End, endText))
            return Outcome::EndInvalid;
        break;
    case PrintMode::Page:
        std::tie(range_.StartHex, range_.EndHex) = currentPage();
        break;
    case PrintMode::File:
        std::tie(range_.StartHex, range_.EndHex) = wholeFile();
        break;
    }
    range_.StartHex = normalised(range_.StartHex);
    range_.EndHex = normalised(range_.EndHex);
    // Sixteen digits past 7FFFFFFFFFFFFFFF read as a negative offset: no
    // file holds it, and it is refused below.
    range_.StartPos = parseHexOffset(range_.StartHex.toLatin1());
    range_.EndPos = parseHexOffset(range_.EndHex.toLatin1());

    const int64_t len = range_.FileLen;
    if (range_.StartPos >= 0 && range_.StartPos < len && range_.StartPos <= range_.EndPos &&
        range_.EndPos < len)
        return Outcome::Ready;
    reportInvalidPrintRange(messages_);
    return Outcome::RangeInvalid;
}
