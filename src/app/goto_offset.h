#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class ViewedDocument;

/// The longest go-to text, blanks around it not counted, that is read at all.
/// The longest useful one ("+0x" and 16 hex digits) is far shorter; anything
/// longer is invalid without being looked at.
inline constexpr int GoToOffsetMaxChars = 64;

/// Where a go-to text points, before the file is known.
struct GoToTarget {
    enum class Kind { Absolute, Forward, Backward, Percent };
    Kind kind = Kind::Absolute;
    int64_t value = 0; ///< the offset, the distance, or the share 0..100
};

/// Reads a go-to text. Blanks around it are ignored; then it is one of
///   hex digits, with or without a leading 0x ("1F00", "0x1f00");
///   decimal digits after a leading # ("#4096");
///   + or - before either of those: a distance from the first byte of the page;
///   decimal digits 0 to 100 before % ("50%"): that share of the file.
/// Digits and letters are ASCII and of either case; a d is a hex digit like
/// any other ("1D" and "+1D" are hex). A value that does not fit in 63 bits
/// is invalid. Nothing: the text is not of this form.
[[nodiscard]] std::optional<GoToTarget> parseGoToTarget(const QString &text);

/// The 0-based offset a go-to text names in a file of fileLength bytes whose
/// page on view starts at the 0-based offset pageTopOffset0, or nothing when
/// the text is not valid or the offset lies outside the file (below 0, or at or
/// past fileLength). A share of the file is rounded down; 100% is the last byte.
[[nodiscard]] std::optional<int64_t> parseGoToOffset(const QString &text, int64_t fileLength,
                                                     int64_t pageTopOffset0);

/// The offset asked for with --offset on the command line (pendingText), once
/// the file named there has opened (or failed to) as document, its page on
/// view from pageTopOffset0. Call it once after that first open: it clears
/// pendingText, so that no later open goes there too.
struct PendingGoTo {
    bool pending = false;          ///< an offset was asked for and a file is open
    std::optional<int64_t> offset; ///< 0-based; nothing when invalid for this file
};
PendingGoTo takePendingGoToOffset(QString &pendingText, ViewedDocument *document,
                                  int64_t pageTopOffset0);
