#pragma once

#include "print/print_range.h"
#include "view/line_format.h"

#include <QString>

#include <utility>

class MessageService;
class ViewedDocument;
class Viewport;

enum class PrintMode { Page, File, Range };
enum class OffsetBox { Start, End };

/// HexValid of a typed offset's digits: the text is invalid when it is empty
/// or holds more than maxDigits characters from its first character that is
/// not "0" on (leading zeros do not count).
[[nodiscard]] bool CheckOffsetDigits(const QString &text, int maxDigits = 6);

/// The print dialog's range checks: the fills of its three modes, the check of
/// a typed offset and the preparation of the range that the print job prints.
/// Every failure is reported to the user here.
class PrintRangeCheck {
public:
    enum class Outcome { Ready, StartInvalid, EndInvalid, RangeInvalid };
    using Texts = std::pair<QString, QString>;

    /// The file is document's, the page on view view's.
    PrintRangeCheck(ViewedDocument &document, const Viewport &view, MessageService &messages,
                    PrintRangeState &range);

    /// FileLen = the open file's current length; 0 when it cannot be asked.
    void loadFileLength();
    int digits() const { return offsetDigits(range_.FileLen); }

    /// The displayed page's first and last offset.
    Texts currentPage() const;
    Texts wholeFile() const;
    /// "Specify range": the displayed page's first offset to the file's last.
    Texts rangeFill() const;

    /// Checks a typed offset; valid: StartHex / EndHex = the text upper-cased
    /// without trailing blanks; invalid: the box's message, the value kept.
    [[nodiscard]] bool checkOffsetText(OffsetBox box, const QString &text);

    /// OK: in range mode both texts are checked first; then the texts are
    /// brought to the dialog's digits, converted and the range tested.
    Outcome prepare(PrintMode mode, const QString &startText, const QString &endText);

private:
    QString normalised(const QString &text) const;

    ViewedDocument &document_;
    const Viewport &view_;
    MessageService &messages_;
    PrintRangeState &range_;
};
