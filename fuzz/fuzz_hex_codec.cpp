// libFuzzer target: HexTextToBytes on any byte string. A valid text spells
// exactly its bytes (two digits each, an odd count with a leading zero); an
// invalid one holds a character that is no hexadecimal digit and stays as it was.
#include "app/hex_digit.h"
#include "search/hex_codec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QByteArray text = input;
    const bool valid = HexTextToBytes(text);

    bool allDigits = !input.isEmpty();
    for (const char c : input)
        allDigits = allDigits && hexDigitValue(c) >= 0;
    if (valid != allDigits)
        std::abort();
    if (!valid) {
        if (text != input)
            std::abort();
        return 0;
    }
    const QByteArray padded = input.size() % 2 ? QByteArray("0") + input : input;
    if (text.size() != padded.size() / 2 || text.toHex().toUpper() != padded.toUpper())
        std::abort();
    // The digits of the whole text read as one number: the last 16 of them count.
    if (input.size() <= 16 &&
        static_cast<uint64_t>(HexToLong(input)) != std::strtoull(input.constData(), nullptr, 16))
        std::abort();
    return 0;
}
