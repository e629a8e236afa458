/*
 * Spells out control characters as escapes, so that text or a file path stays on one line when
 * shown. Both public functions offer each code to the same helper, which handles the C0 controls
 * and DEL, and then treat the codes from 0x80 up in their own way: one reads UTF-16 units, the
 * other raw bytes.
 */
#include "app/visible_text.h"

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void appendHexEscape(QByteArray &out, unsigned char byte) {
    out += "\\x";
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0xF];
}

/// Appends the escape of a C0 control or DEL and returns true; false for
/// every other code.
bool appendControlEscape(QByteArray &out, unsigned code) {
    if (code == '\n')
        out += "\\n";
    else if (code == '\r')
        out += "\\r";
    else if (code == '\t')
        out += "\\t";
    else if (code < 0x20 || code == 0x7F)
        appendHexEscape(out, static_cast<unsigned char>(code));
    else
        return false;
    return true;
}

} // namespace

QString withVisibleControls(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    QByteArray escape;
    // Going unit by unit keeps surrogate pairs whole: neither half matches an escape, so both are
    // copied in turn.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The helper appends, so an escape left from an earlier unit would be shown again.
        escape.clear();
        if (appendControlEscape(escape, u))
            shown += QLatin1String(escape);
        else if ((u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            shown += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QByteArray quotedForTerminal(QByteArrayView path) {
    // Judged once for the whole path: a single malformed byte makes every byte from 0x80 up a hex
    // escape, those of well-formed characters included.
    const bool utf8 = path.isValidUtf8();
    QByteArray out;
    out.reserve(path.size() + 2);
    out += '\'';
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        // In UTF-8, C1 controls are the two bytes C2 80 to C2 9F.
        const bool c1 = utf8 && byte == 0xC2 && i + 1 < path.size() &&
                        static_cast<unsigned char>(path[i + 1]) <= 0x9F;
        if (appendControlEscape(out, byte))
            continue;
        if (byte == '\'' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte >= 0x80 && !utf8) {
            appendHexEscape(out, byte);
        } else if (c1) {
            appendHexEscape(out, byte);
            // The increment consumes the second byte, which would otherwise be written raw on the
            // next round; c1 has already checked that it exists.
            appendHexEscape(out, static_cast<unsigned char>(path[++i]));
        } else {
            out += char(byte);
        }
    }
    out += '\'';
    return out;
}
