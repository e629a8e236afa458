#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

struct ViewState;

/// Checks that text holds hexadecimal digits only (either letter case; an odd
/// count gets a leading "0") and, if so, replaces it by the bytes they spell.
/// Sets state.Hex.HexValid. When the text is not valid it is left unchanged.
void HexTextToBytes(ViewState &state, QByteArray &text);

/// Reads text as one hexadecimal number, most significant digit first, and
/// puts it into state.Hex.HexValue. An empty text gives 0. Digits beyond the
/// sixteenth shift the older ones out (the value wraps modulo 2^64).
void HexToLong(ViewState &state, const QByteArray &text);

/// The bytes spelled by a text of hexadecimal digits, or nothing when the text
/// is empty or holds any other character.
[[nodiscard]] std::optional<QByteArray> parseHexBytes(const QByteArray &text);

/// The value of a text of hexadecimal digits; a character that is no digit counts as 0.
[[nodiscard]] int64_t parseHexOffset(const QByteArray &text);
