/*
 * Feeds fixed values to the functions that derive file attributes and format lengths, times and
 * dates, and compares the results with literals. Owner, user and write permission are passed in,
 * and so is the locale where one is used, so the outcome does not depend on the account or the
 * regional settings of the machine. Each table is independent of the others.
 */
#include "print/file_facts.h"

#include <QTest>

/// What the first page of a print-out says about the file: the attribute
/// mapping and the formats of the length, the date and the time.
class TestFileFacts : public QObject {
    Q_OBJECT
private slots:
    void attributes_data();
    void attributes();
    void fileLength_data();
    void fileLength();
    void clockTime_data();
    void clockTime();
    void longDate();
};

// Read-only is the opposite of mayWrite. Hidden looks at the last part of the path only, so a dot
// in a folder name has no effect.
void TestFileFacts::attributes_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("user");
    QTest::addColumn<bool>("mayWrite");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("system");
    QTest::newRow("own file") << QByteArray("/home/ann/a.bin") << 1000u << 1000u << true << false
                              << false << false;
    QTest::newRow("not writable") << QByteArray("/home/ann/a.bin") << 1000u << 1000u << false
                                  << true << false << false;
    QTest::newRow("dot file is hidden")
        << QByteArray("/home/ann/.profile") << 1000u << 1000u << true << false << true << false;
    QTest::newRow("dot in a folder name only")
        << QByteArray("/home/ann/.cache/x") << 1000u << 1000u << true << false << false << false;
    QTest::newRow("root's file for a person is a system file")
        << QByteArray("/etc/passwd") << 0u << 1000u << false << true << false << true;
    // The same path and owner as in the row before: for user 0 the file is no longer a system
    // file, so the owner alone does not decide.
    QTest::newRow("root's file for root is not")
        << QByteArray("/etc/passwd") << 0u << 0u << true << false << false << false;
    QTest::newRow("a daemon's file")
        << QByteArray("/var/log/x") << 104u << 1000u << false << true << false << true;
    // A foreign owner is not enough either: 1001 is an ordinary person's id here, while 0 and 104
    // count as system owners.
    QTest::newRow("another person's file")
        << QByteArray("/home/bob/b") << 1001u << 1000u << false << true << false << false;
}

void TestFileFacts::attributes() {
    QFETCH(QByteArray, path);
    QFETCH(uint, owner);
    QFETCH(uint, user);
    QFETCH(bool, mayWrite);
    const FileFacts facts = fileFactsFrom(path, 0, owner, user, mayWrite);
    // QTEST fetches the expected value from the named column itself, which is why the flags have
    // no QFETCH above.
    QTEST(facts.readOnly, "readOnly");
    QTEST(facts.hidden, "hidden");
    QTEST(facts.system, "system");
}

void TestFileFacts::fileLength_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("1") << qint64(1) << us << QStringLiteral("1");
    QTest::newRow("1,024") << qint64(1024) << us << QStringLiteral("1,024");
    QTest::newRow("123,456,789") << qint64(123456789) << us << QStringLiteral("123,456,789");
    // This is 2^32, one more than an unsigned 32-bit number can hold.
    QTest::newRow("4 GiB") << qint64(4294967296LL) << us << QStringLiteral("4,294,967,296");
    // QLocale::c() leaves out group separators by default, so the formatter has to ask for them.
    QTest::newRow("the C locale groups too")
        << qint64(1024) << QLocale::c() << QStringLiteral("1,024");
}

void TestFileFacts::fileLength() {
    QFETCH(qint64, length);
    QFETCH(QLocale, locale);
    QTEST(formatFileLength(length, locale), "text");
}

// Hours 0 and 12 are both written as 12; later hours lose 12, so 23:59 becomes 11:59 PM.
void TestFileFacts::clockTime_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("just after midnight") << QTime(0, 5) << QStringLiteral("12:05 AM");
    QTest::newRow("morning, no leading zero") << QTime(9, 30) << QStringLiteral("9:30 AM");
    QTest::newRow("noon") << QTime(12, 0) << QStringLiteral("12:00 PM");
    QTest::newRow("last minute of the day") << QTime(23, 59) << QStringLiteral("11:59 PM");
}

void TestFileFacts::clockTime() {
    QFETCH(QTime, time);
    QTEST(formatClockTime(time), "text");
}

// Weekday and month names come from the given locale, and the day has no leading zero.
void TestFileFacts::longDate() {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(formatLongDate(QDate(2024, 3, 5), us), QStringLiteral("Tuesday, March 5, 2024"));
}

QTEST_APPLESS_MAIN(TestFileFacts)
#include "tst_file_facts.moc"
