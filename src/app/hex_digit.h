#pragma once

/// The value 0..15 of an ASCII hexadecimal digit of either case, or -1 for
/// any other character (a char, a UTF-16 code unit or a code point).
constexpr int hexDigitValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
