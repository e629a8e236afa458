/*
 * Collects version, mode, FPU and memory facts about the running machine and turns each into label
 * text. currentSystemFacts queries the kernel and the CPU and hands the raw text to the two parse
 * functions. A source that fails either has a fallback or leaves the default from SystemFacts. The
 * format functions depend only on their arguments.
 */
#include "dialogs/system_info.h"

#include "app/thousands.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

bool hasFloatingPointUnit() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Zero means the CPU does not offer leaf 1, so edx holds no feature bits to test.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (edx & 1u) != 0; // CPUID.1:EDX bit 0, "FPU on chip"
#elif defined(__SOFTFP__) || defined(__riscv_float_abi_soft) || defined(__mips_soft_float)
    return false;
#else
    return true; // a hard-float build runs only where there is an FPU
#endif
}

bool runsIn64BitMode(const char *machine) {
    // A 32-bit build can run on a 64-bit kernel, so there the machine name decides: x86_64 and
    // aarch64 contain 64, i686 does not.
    if (sizeof(void *) == 8)
        return true;
    const QByteArray name(machine);
    return name.contains("64") || name == "s390x";
}

} // namespace

bool parseKernelRelease(const QString &release, int &major, int &minorHundredths) {
    // At most four digits per number keep toInt from overflowing.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})\\.(\\d{1,4})"));
    const QRegularExpressionMatch match = pattern.match(release);
    if (!match.hasMatch())
        return false;
    major = match.captured(1).toInt();
    // Both branches give 0 to 99, so formatSystemVersion never carries the minor into the whole
    // part.
    const QString minor = match.captured(2);
    // The label reads the minor number as hundredths: 6.1 must show as 6.10, like 3.1.
    if (minor.size() == 1)
        minorHundredths = minor.toInt() * 10;
    else
        minorHundredths = minor.left(2).toInt();
    return true;
}

bool parseMemAvailable(const QByteArray &meminfo, uint64_t &bytes) {
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        // 13 is the length of the label with its colon. "MemAvailable:  2048 kB" leaves "2048"
        // after the chop and second trim, giving 2097152 bytes.
        QByteArray number = line.mid(13).trimmed();
        const bool kilobytes = number.endsWith("kB");
        if (kilobytes)
            number.chop(2);
        bool ok = false;
        const qulonglong value = number.trimmed().toULongLong(&ok);
        if (!ok)
            return false;
        bytes = kilobytes ? static_cast<uint64_t>(value) * 1024u : static_cast<uint64_t>(value);
        return true;
    }
    return false;
}

SystemFacts currentSystemFacts() {
    SystemFacts facts;
    struct utsname names {};
    if (::uname(&names) == 0) {
        parseKernelRelease(QString::fromLatin1(names.release), facts.versionMajor,
                           facts.versionMinor);
        facts.enhancedMode = runsIn64BitMode(names.machine);
    } else {
        facts.enhancedMode = sizeof(void *) == 8;
    }
    facts.coprocessor = hasFloatingPointUnit();

    QFile meminfo(QStringLiteral("/proc/meminfo"));
    bool known = false;
    if (meminfo.open(QIODevice::ReadOnly))
        known = parseMemAvailable(meminfo.read(qint64{16} * 1024), facts.freeBytes);
    if (!known) {
        struct sysinfo info {};
        // freeram counts units of mem_unit bytes. Widening first matters where long has 32 bits:
        // 2000000 units of 4096 exceed that range.
        if (::sysinfo(&info) == 0)
            facts.freeBytes = static_cast<uint64_t>(info.freeram) * info.mem_unit;
    }
    return facts;
}

QString formatSystemVersion(int major, int minor) {
    // (4, 5) becomes 405 and prints as 4.05, the fraction padded to two digits.
    const int v = major * 100 + minor;
    // "##" prints no digit for a zero whole part: 0.50 shows as ".50".
    const QString whole = v / 100 == 0 ? QString() : QString::number(v / 100);
    return whole + QStringLiteral(".%1").arg(v % 100, 2, 10, QLatin1Char('0'));
}

QString formatSystemMode(bool enhanced) {
    return enhanced ? QStringLiteral("386 Enhanced") : QStringLiteral("Standard");
}

QString formatFreeMemory(uint64_t bytes) {
    // Under 1 KB the number is empty.
    return groupThousands(static_cast<int64_t>(bytes / 1024)) + QStringLiteral(" KB");
}

QString formatCoprocessor(bool present) {
    return present ? QStringLiteral("Present") : QStringLiteral("None");
}
