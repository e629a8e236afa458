#pragma once

#include <QString>

#include <cstdint>

/// The facts about the running system that the About box shows.
struct SystemFacts {
    /// Operating-system version: the major number and the minor number in
    /// hundredths, so that 3.10 is (3, 10) and 3.1 is (3, 10) as well.
    int versionMajor = 0;
    int versionMinor = 0;
    bool enhancedMode = false; ///< the system runs in its 64-bit mode
    bool coprocessor = false;  ///< the CPU has a floating-point unit
    uint64_t freeBytes = 0;    ///< memory available to programs
};

/// The facts of this machine: the kernel's version from uname, 64-bit mode,
/// the CPU's FPU, free memory from MemAvailable (else sysinfo).
SystemFacts currentSystemFacts();

/// The major and minor number of a kernel release such as "6.1.0-18-amd64",
/// the minor in hundredths as the version label expects: "6.1" gives (6, 10),
/// "5.15" gives (5, 15). False when release does not start with "N.N".
bool parseKernelRelease(const QString &release, int &major, int &minorHundredths);

/// The free memory in the /proc/meminfo text given, in bytes; false when it has
/// no MemAvailable line.
[[nodiscard]] bool parseMemAvailable(const QByteArray &meminfo, uint64_t &bytes);

/// major × 100 + minor, divided by 100, formatted as "##.00": (3, 10) gives 3.10,
/// (0, 50) gives .50.
QString formatSystemVersion(int major, int minor);
/// "386 Enhanced" or "Standard".
QString formatSystemMode(bool enhanced);
/// Whole kilobytes formatted as "###,###" followed by " KB"; the number is
/// empty below 1024 bytes, as that pattern prints nothing for zero.
QString formatFreeMemory(uint64_t bytes);
/// "Present" or "None".
QString formatCoprocessor(bool present);
