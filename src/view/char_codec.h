#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// How the dump's character column reads bytes (View > Characters), in the
/// menu's order.
enum class CharEncoding : uint8_t {
    Standard,    ///< bytes 32 to 127 as themselves, every other byte "."
    Latin1,      ///< ISO 8859-1
    Windows1252, ///< Latin-1 with printable characters in 80-9F (five bytes undefined)
    /// The PC's code page 437. Its 01-1F and 7F are read as the controls they
    /// are in text, not as the screen's symbols for them (☺, ♪, ◙, ⌂): a line
    /// end or a tab would show as a symbol and hide the shape of the text, and
    /// a control would look other than in every other encoding.
    Cp437,
    Ebcdic037, ///< EBCDIC, code page 037
    Utf8,
    Utf16Le, ///< code units at even offsets from the file's start
    Utf16Be,
};

/// Every encoding, in the menu's order.
inline constexpr std::array<CharEncoding, 8> AllCharEncodings{
    CharEncoding::Standard,  CharEncoding::Latin1, CharEncoding::Windows1252, CharEncoding::Cp437,
    CharEncoding::Ebcdic037, CharEncoding::Utf8,   CharEncoding::Utf16Le,     CharEncoding::Utf16Be,
};

/// The menu's caption: "Standard", "Latin-1", "Windows-1252", "Code page 437",
/// "EBCDIC (037)", "UTF-8", "UTF-16 LE", "UTF-16 BE".
QString encodingName(CharEncoding encoding);

/// The value the settings file keeps: "standard", "latin1", "cp1252", "cp437",
/// "ebcdic037", "utf8", "utf16le", "utf16be".
QString encodingKey(CharEncoding encoding);

/// The encoding whose encodingKey is key, without regard to case; nothing for
/// any other text (the caller then keeps Standard).
[[nodiscard]] std::optional<CharEncoding> parseEncodingKey(QStringView key);

/// Whether every byte is one character (Standard too): the case fold is then
/// a byte table (caseFoldTable).
constexpr bool isSingleByte(CharEncoding encoding) {
    return encoding != CharEncoding::Utf8 && encoding != CharEncoding::Utf16Le &&
           encoding != CharEncoding::Utf16Be;
}

/// What one byte's cell of the character column shows.
struct CharCell {
    enum class Kind : uint8_t {
        Character,    ///< code is the character: the cell of its first byte
        Continuation, ///< a later byte of the character drawn before it; code is U+00B7, drawn
                      ///< faint
        NoCharacter,  ///< code is '.': the byte is part of no character that is drawn
    };
    char32_t code = U'.';
    Kind kind = Kind::NoCharacter;

    friend bool operator==(const CharCell &, const CharCell &) = default;
};

/// The mark in the cells of a character's later bytes ("·").
inline constexpr char32_t ContinuationMark = U'\u00B7';

/// The most bytes before and after a run of bytes that decoding looks at: a
/// UTF-8 sequence or a UTF-16 surrogate pair that starts before the run or
/// ends after it.
inline constexpr int CharContextBytes = 3;

/// Decodes bytes (the 0-based file offset offset0 is its first byte's) into
/// cells, one per byte: cells.size() must be at least bytes.size().
///
/// before holds the bytes just before the run and after those just after it,
/// CharContextBytes of each (more are ignored) or as many as the file has
/// there: a shorter before is the file's start, a shorter after its end. A
/// character that begins in the run and ends after it is drawn in the run
/// (its later bytes show the mark in the next run); one that begins before
/// the run gives the mark in the run's first cells. So the cells of a run do
/// not depend on where the lines around it are cut.
///
/// A character is drawn where it is one fixed-pitch cell wide; every byte of
/// any other character, and every byte that begins no valid character, is
/// ".". Not drawn: control characters (C0, DEL, C1), format characters
/// (zero-width and direction marks, the soft hyphen, the byte order mark),
/// combining marks and the conjoining Hangul vowels and finals (they sit on
/// the character before them), line and paragraph separators, East Asian wide
/// and full-width characters (two cells), private-use and unassigned code
/// points (no glyph to draw). Standard alone draws 127 as itself.
///
/// UTF-8 is strict: no overlong forms, no surrogates, nothing above U+10FFFF,
/// no sequence cut by the file's end. UTF-16 reads code units at even file
/// offsets; a surrogate without its partner, or a last byte at an odd offset
/// at the file's end, is ".".
///
/// The cells are meant to be drawn one by one at their columns (no shaping,
/// no bidirectional reordering of a line's text). Single-byte encodings are a
/// table lookup per byte; nothing is allocated.
void decodeCells(CharEncoding encoding, int64_t offset0, QByteArrayView bytes,
                 QByteArrayView before, QByteArrayView after, std::span<CharCell> cells);

/// Edit > Copy as > Text: the characters decodeCells gives the bytes, as
/// UTF-8 text: each drawn character, "." for a "." cell, nothing for a
/// continuation cell. Same parameters as decodeCells.
QByteArray charactersAsUtf8(CharEncoding encoding, int64_t offset0, QByteArrayView bytes,
                            QByteArrayView before, QByteArrayView after);

/// The bytes of text in encoding, as the search looks for them; nothing when
/// a character of it has no encoding there (a lone surrogate, or a character
/// the code page lacks). Standard gives the UTF-8 bytes, whatever they hold,
/// as the find dialog always did; UTF-16 gives no byte order mark. Control
/// characters are encoded as well (only the display leaves them out). In
/// UTF-16 a match at an odd file offset straddles two code units: it is no
/// hit of the text.
[[nodiscard]] std::optional<QByteArray> encode(CharEncoding encoding, QStringView text);

/// A byte-for-byte case fold for a single-byte encoding: table[b] is the same
/// byte for two bytes exactly when they are the same letter but for case, so
/// a matcher that passes the needle's and the data's bytes through it ignores
/// case. Each byte goes to its lower-case form where the encoding has one.
/// Standard folds A-Z and a-z only (as the search always did); the code pages
/// fold every pair of letters they hold both cases of (Latin-1 É/é, Windows-1252
/// also Š/š, Œ/œ, Ž/ž, Ÿ/ÿ; EBCDIC A/a at C1/81; CP437 Ç/ç, Σ/σ, ...). Nothing
/// for UTF-8 and UTF-16, where no byte table is sound (caseVariants is).
const std::array<unsigned char, 256> *caseFoldTable(CharEncoding encoding);

/// The encodings of one character's case forms: the typed character's own
/// first, then the others in code point order.
using CaseVariants = QList<QByteArray>;

/// Ignore Case for any encoding: for each character of text, the encodings of
/// every character of the same simple case folding (k: k, K and the Kelvin
/// sign K; σ: Σ, σ, ς) that the encoding has; Standard varies the case of A-Z
/// and a-z only. Nothing when some character has no encodable form at all.
///
/// A byte matcher uses it as a needle of alternatives: a hit at p is a choice
/// of one variant per character, laid end to end from p. The encodings are
/// prefix-free (no variant is the start of another of the same character),
/// so at each place at most one variant of a character can match and the
/// comparison never backtracks; the variants of one character may differ in
/// length (UTF-8 K is 1 byte, the Kelvin sign 3), so a hit's length is the
/// sum of the variants matched. The first character's variants' first bytes
/// are the candidates to scan for. Full foldings that change the number of
/// characters (ß and "ss") are not variants.
[[nodiscard]] std::optional<QList<CaseVariants>> caseVariants(CharEncoding encoding,
                                                              QStringView text);
