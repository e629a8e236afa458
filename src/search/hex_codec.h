#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

/// Checks that text holds hexadecimal digits only (either letter case; an odd
/// count gets a leading "0") and, if so, replaces it by the bytes they spell.
/// Returns HexValid: whether it did. When the text is not valid it is left
/// unchanged.
[[nodiscard]] bool HexTextToBytes(QByteArray &text);

/// Reads text as one hexadecimal number, most significant digit first, and
/// returns its value (HexValue). An empty text gives 0. Digits beyond the
/// sixteenth shift the older ones out (the value wraps modulo 2^64).
[[nodiscard]] int64_t HexToLong(const QByteArray &text);

/// The bytes spelled by a text of hexadecimal digits, or nothing when the text
/// is empty or holds any other character.
[[nodiscard]] std::optional<QByteArray> parseHexBytes(const QByteArray &text);

/// The value of a text of hexadecimal digits; a character that is no digit counts as 0.
[[nodiscard]] int64_t parseHexOffset(const QByteArray &text);
