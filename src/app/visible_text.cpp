#include "app/visible_text.h"

namespace {

constexpr char16_t ControlPictures = 0x2400;
constexpr char16_t DeletePicture = 0x2421;

void appendHexEscape(QByteArray &out, unsigned char byte) {
    constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 0xF];
}

} // namespace

QString withVisibleControls(QStringView text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            shown += QChar(char16_t(ControlPictures + u));
        else if (u == 0x7F)
            shown += QChar(DeletePicture);
        else if ((u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            shown += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QByteArray quotedForTerminal(QByteArrayView path) {
    const bool utf8 = path.isValidUtf8();
    QByteArray out;
    out.reserve(path.size() + 2);
    out += '\'';
    for (qsizetype i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        // In UTF-8, C1 controls are the two bytes C2 80 to C2 9F.
        const bool c1 = utf8 && byte == 0xC2 && i + 1 < path.size() &&
                        static_cast<unsigned char>(path[i + 1]) <= 0x9F;
        if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\'' || byte == '\\') {
            out += '\\';
            out += char(byte);
        } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) {
            appendHexEscape(out, byte);
        } else if (c1) {
            appendHexEscape(out, byte);
            appendHexEscape(out, static_cast<unsigned char>(path[++i]));
        } else {
            out += char(byte);
        }
    }
    out += '\'';
    return out;
}
