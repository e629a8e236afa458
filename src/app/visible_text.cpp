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

/// The length of the well-formed UTF-8 sequence that bytes start with; 0 where
/// they start with none (a stray or missing continuation byte, an overlong
/// form, a surrogate, a code past U+10FFFF).
qsizetype utf8SequenceLength(QByteArrayView bytes) {
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < low || second > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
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

QString visiblePath(QByteArrayView path) {
    QString shown;
    shown.reserve(path.size());
    qsizetype run = 0; // where the current run of valid UTF-8 began
    qsizetype at = 0;
    const auto endRun = [&] {
        if (at > run)
            shown += withVisibleControls(QString::fromUtf8(path.sliced(run, at - run)));
    };
    QByteArray escape;
    while (at < path.size()) {
        const qsizetype length = utf8SequenceLength(path.sliced(at));
        if (length > 0) {
            at += length;
            continue;
        }
        endRun();
        escape.clear();
        appendHexEscape(escape, static_cast<unsigned char>(path[at]));
        shown += QLatin1String(escape);
        run = ++at;
    }
    endRun();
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
