#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

/// Bytes to look for in which some bits may take any value. A byte b of the
/// data matches place i where (b & masks[i]) == bytes[i]: masks[i] is 0xFF for
/// an exact byte, 0xF0 or 0x0F when one hex digit is free, 0x00 for any byte.
/// The free bits of bytes are 0, so that two equal patterns compare equal.
struct BytePattern {
    QByteArray bytes;
    QByteArray masks; ///< as long as bytes

    /// No bit is free: bytes alone say what is looked for.
    [[nodiscard]] bool exact() const;
    bool operator==(const BytePattern &) const = default;
};

/// Reads the find dialog's hexadecimal text as users type or paste it.
///
/// The text is words separated by blanks (spaces, tabs, line ends; any number,
/// before, between and after). A word is a run of pairs of hex digits of
/// either case (`7F`, `7f454c46`), after an optional `0x` or `0X` (`0x7F`,
/// `0x7F454C46`). In a pair, `?` stands for a free digit: `??` for any byte,
/// `4?` and `?A` for the bytes whose other digit is that one.
///
/// A text of one word may hold an odd count of digits: its first byte then
/// gets a leading 0 (`F45` is 0F 45), as parseHexBytes reads it. In a text of
/// several words every word must hold whole pairs: an odd word there (`7 F`,
/// `7F4 5`) means a blank inside a pair, and it is invalid. An odd word with a
/// `?` is invalid too, alone or not: which digits pair up is anyone's guess.
///
/// Nothing when the text is empty, holds any other character, has a word that
/// is `0x` alone, or frees every digit (`?? ??`).
[[nodiscard]] std::optional<BytePattern> parseHexPattern(QStringView text);
