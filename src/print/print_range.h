#pragma once

#include <QString>

#include <cstdint>

/// The range to print, shared by the print dialog and the print job.
/// StartHex and EndHex are 0-based offsets as upper-case hexadecimal text;
/// StartPos and EndPos the 0-based offsets of the first and the last byte.
struct PrintRangeState {
    int64_t FileLen = 0;
    QString StartHex;
    QString EndHex;
    int64_t StartPos = 0;
    int64_t EndPos = 0;
};

/// A 0-based offset as upper-case hexadecimal with zeros in front up to digits.
QString hexOffset(int64_t offset0, int digits);
