/*
 * Tests the About window in two layers. The first tests check the plain functions that turn
 * version, memory and kernel text into values or captions; the later ones build FormAbout from
 * hand-filled SystemFacts and read back its labels, geometry and pixels. Since the form takes its
 * facts as an argument, expected captions are fixed. Just thisSystemsFacts asks the running
 * machine, with kernelListsFpu as a second source to compare against. Each form is local to its
 * test, so no state passes between them.
 */
#include "dialogs/form_about.h"
#include "dialogs/system_info.h"

#include "app/form_metrics.h"
#include "support/ui/window_checks.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// A missing label gives a text such as "<no Abt_Mem>", so a comparison fails naming the label
// instead of following a null pointer.
QString labelText(const QWidget &form, const char *name) {
    const auto *label = form.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

/// Whether the kernel lists a floating-point unit among the CPU's flags in
/// /proc/cpuinfo ("fpu" on x86, "fp" or "vfp" on Arm); nullopt where it lists none.
std::optional<bool> kernelListsFpu() {
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read whole, since files under /proc report size 0; the first line with a flags key decides,
    // so just one CPU is looked at.
    for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray key = line.left(colon).trimmed();
        if (colon < 0 || (key != "flags" && key != "Features"))
            continue;
        // Split into whole words, so "vfpv3" alone does not count as "vfp"; simplified() leaves
        // single blanks, hence no empty entries.
        const QList<QByteArray> flags = line.mid(colon + 1).simplified().split(' ');
        return flags.contains("fpu") || flags.contains("fp") || flags.contains("vfp");
    }
    return std::nullopt;
}

} // namespace

// Qt Test runs the private slots in order, calling a test once for each row its _data partner
// adds.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void versionFormat_data();
    void versionFormat();
    void freeMemoryFormat_data();
    void freeMemoryFormat();
    void kernelRelease_data();
    void kernelRelease();
    void memAvailable();
    void thisSystemsFacts();

    void showsNameAndFacts_data();
    void showsNameAndFacts();
    void layout();
    void captionsFitTheirLabels();
    void raisedBevelsAroundFramesAndPicture();
    void okCloses();
};

void TestAbout::versionFormat_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("text");
    // The minor number counts hundredths: 10 reads ".10", while 5 is padded to ".05" in the 6.5
    // row.
    QTest::newRow("3.1") << 3 << 10 << "3.10";
    QTest::newRow("3.0") << 3 << 0 << "3.00";
    QTest::newRow("3.95") << 3 << 95 << "3.95";
    QTest::newRow("6.5") << 6 << 5 << "6.05";
    QTest::newRow("12.34") << 12 << 34 << "12.34";
    // A zero major number gives no digit at all before the point.
    QTest::newRow("no whole part") << 0 << 50 << ".50";
}

void TestAbout::versionFormat() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, text);
    QCOMPARE(formatSystemVersion(major, minor), text);
}

void TestAbout::freeMemoryFormat_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    // 5,000,000 / 1024 is 4882.8, cut to 4882 and not rounded up.
    QTest::newRow("5,000,000 bytes, fraction dropped") << quint64(5000000) << "4,882 KB";
    QTest::newRow("0") << quint64(0) << " KB";
    // Less than one whole KB leaves the number out but keeps the blank before the unit.
    QTest::newRow("1023: empty number") << quint64(1023) << " KB";
    QTest::newRow("1024") << quint64(1024) << "1 KB";
    QTest::newRow("999 KB") << quint64(999 * 1024 + 1023) << "999 KB";
    QTest::newRow("1,000 KB") << quint64(1000 * 1024) << "1,000 KB";
    QTest::newRow("16 GiB") << quint64(16) * 1024 * 1024 * 1024 << "16,777,216 KB";
}

void TestAbout::freeMemoryFormat() {
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatFreeMemory(bytes), text);
}

void TestAbout::kernelRelease_data() {
    QTest::addColumn<QString>("release");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    // A one-digit minor becomes tenths: 6.1 yields 10, which formatSystemVersion shows as "6.10";
    // 5.15 stays 15, and 6.10 yields 10 too.
    QTest::newRow("Debian 12") << "6.1.0-18-amd64" << true << 6 << 10;
    QTest::newRow("two-digit minor") << "5.15.0-91-generic" << true << 5 << 15;
    QTest::newRow("6.10") << "6.10.2" << true << 6 << 10;
    QTest::newRow("no patch level") << "4.19" << true << 4 << 19;
    QTest::newRow("not a release") << "linux" << false << 0 << 0;
    QTest::newRow("major only") << "6-rc1" << false << 0 << 0;
}

void TestAbout::kernelRelease() {
    QFETCH(QString, release);
    QFETCH(bool, ok);
    // Starting at 0 matters: the refused rows expect 0 in both, so a failed parse must not leave a
    // part such as the 6 of "6-rc1".
    int major = 0, minor = 0;
    QCOMPARE(parseKernelRelease(release, major, minor), ok);
    QTEST(major, "major");
    QTEST(minor, "minor");
}

void TestAbout::memAvailable() {
    uint64_t bytes = 0;
    QVERIFY(parseMemAvailable("MemTotal:       16303920 kB\nMemFree:          932720 kB\n"
                              "MemAvailable:    9837512 kB\nBuffers:  1 kB\n",
                              bytes));
    QCOMPARE(bytes, uint64_t(9837512) * 1024);
    // Without a MemAvailable line the parse fails; MemFree is not taken in its place.
    QVERIFY(!parseMemAvailable("MemTotal: 1 kB\nMemFree: 2 kB\n", bytes));
}

void TestAbout::thisSystemsFacts() {
    const SystemFacts facts = currentSystemFacts();
    QVERIFY(facts.versionMajor >= 2);
    QVERIFY(facts.freeBytes > 0);
    const std::optional<bool> fpu = kernelListsFpu();
    if (!fpu)
        QSKIP("/proc/cpuinfo lists no CPU flags here");
    QCOMPARE(facts.coprocessor, *fpu);
}

void TestAbout::showsNameAndFacts_data() {
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<bool>("coprocessor");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("proc");
    QTest::newRow("standard mode, no coprocessor") << false << false << "Standard"
                                                   << "None";
    QTest::newRow("enhanced mode with coprocessor") << true << true << "386 Enhanced"
                                                    << "Present";
}

void TestAbout::showsNameAndFacts() {
    QFETCH(bool, enhanced);
    QFETCH(bool, coprocessor);
    SystemFacts facts;
    // Chosen to match rows of the format tests: 3 and 10 give "3.10", 5,000,000 bytes give "4,882
    // KB".
    facts.versionMajor = 3;
    facts.versionMinor = 10;
    facts.enhancedMode = enhanced;
    facts.coprocessor = coprocessor;
    facts.freeBytes = 5000000;
    FormAbout form(facts);
    QCOMPARE(form.windowTitle(), QStringLiteral("About Nibbler..."));
    QCOMPARE(labelText(form, "Abt_Name"), QStringLiteral("Nibbler -- Version 1.3"));
    QCOMPARE(labelText(form, "Abt_Version"), QStringLiteral("3.10"));
    QTEST(labelText(form, "Abt_Mode"), "mode");
    QCOMPARE(labelText(form, "Abt_Mem"), QStringLiteral("4,882 KB"));
    QTEST(labelText(form, "Abt_Proc"), "proc");
    QCOMPARE(labelText(form, "Label11"), QStringLiteral("Windows version . . ."));
    QCOMPARE(labelText(form, "Label10"), QStringLiteral("Mode . . ."));
    QCOMPARE(labelText(form, "Label8"), QStringLiteral("Free memory . . ."));
    QCOMPARE(labelText(form, "Label9"), QStringLiteral("Math coprocessor . . ."));
    QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Abt_Mem"))->accessibleName(),
             QStringLiteral("Free memory"));
}

void TestAbout::layout() {
    FormAbout form(SystemFacts{});
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(form.isModal());
    QCOMPARE(form.width(), tw(6852));
    // An absent child yields an empty rectangle, so the comparison fails rather than crashes.
    auto child = [&form](const char *name) {
        auto *widget = form.findChild<QWidget *>(QLatin1String(name));
        return widget ? widget->geometry() : QRect();
    };
    QCOMPARE(child("Shape1"), twRect(156, 180, 6552, 2064));
    QCOMPARE(child("Image1"), twRect(468, 372, 456, 420));
    QCOMPARE(child("Abt_Name"), twRect(3690, 300, 2835, 255));
    QCOMPARE(child("cmdOK"), twRect(5436, 1596, 855, 435));
    // The system panel follows the name panel 180 twips below it, its rows in their places.
    QCOMPARE(child("Shape2"), twRect(156, 2424, 6552, 1392));
    QCOMPARE(child("Label11"), twRect(312, 2424 + 192, 1908, 252));
    QCOMPARE(child("Abt_Proc"), twRect(2304, 2424 + 960, 2004, 252));
    QCOMPARE(form.height(), tw(2424 + 1392 + 180));
    for (const QLabel *label : form.findChildren<QLabel *>()) {
        // Image1 holds a picture and does get a bevel, as the pixel test below checks.
        if (label->objectName() == QLatin1String("Image1"))
            continue;
        QCOMPARE(label->property("tag").toString(), QStringLiteral("NO3D"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(form.findChild<QPushButton *>()->property("tag").toString(), QStringLiteral("NO3D"));
    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());

    form.show();
    QVERIFY(centredOnScreen(form));
}

void TestAbout::captionsFitTheirLabels() {
    SystemFacts facts;
    facts.versionMajor = 10;
    facts.versionMinor = 99;
    facts.enhancedMode = true;
    // 999 TiB makes a very wide amount, 1,072,668,082,176 KB; the cast comes first so that the
    // product is worked out in 64 bits.
    facts.freeBytes = uint64_t(999) * 1024 * 1024 * 1024 * 1024;
    FormAbout form(facts);
    for (const QLabel *label : form.findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->objectName()));
    }
}

void TestAbout::raisedBevelsAroundFramesAndPicture() {
    FormAbout form(SystemFacts{});
    form.show();
    // grab() renders the form into an image in the form's own coordinates, so a child's geometry
    // finds its pixels.
    const QImage shot = form.grab().toImage();
    const QRect shape = form.findChild<QWidget *>(QStringLiteral("Shape1"))->geometry();
    const int y = shape.center().y();
    // Raised, width 2: light on the left, dark on the right, a black outline outside.
    QCOMPARE(shot.pixelColor(shape.left() - 3, y), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(shape.left() - 2, y), QColor(Qt::white));
    // right() is the last column inside the shape, so +1 is the first outside it; on the left that
    // is -1.
    QCOMPARE(shot.pixelColor(shape.right() + 2, y), QColor(0x80, 0x80, 0x80));
    QCOMPARE(shot.pixelColor(shape.right() + 4, y), QColor(Qt::black));
    const QRect image = form.findChild<QWidget *>(QStringLiteral("Image1"))->geometry();
    QCOMPARE(shot.pixelColor(image.left() - 3, image.center().y()), QColor(Qt::black));
    // The button carries NO3D: nothing drawn around it.
    const QRect ok = form.findChild<QPushButton *>()->geometry();
    QCOMPARE(shot.pixelColor(ok.left() - 3, ok.center().y()), QColor(0xC0, 0xC0, 0xC0));
}

void TestAbout::okCloses() {
    FormAbout form(SystemFacts{});
    form.show();
    auto *ok = form.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    QVERIFY(ok->isDefault());
    // click() runs the connected slots before it returns, so the outcome can be read at once.
    ok->click();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

// The macro supplies main() with a QApplication, which widgets need; the moc include is there
// because a Q_OBJECT class sits in a .cpp file.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
