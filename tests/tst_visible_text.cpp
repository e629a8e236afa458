/*
 * Feeds visiblePath a table of raw path bytes and compares the text it returns: valid UTF-8 is
 * decoded, while control characters and undecodable bytes come out as escapes. Each row added by
 * visiblePath_data becomes one run of the visiblePath slot.
 */
#include "app/visible_text.h"

#include <QTest>

class TestVisibleText : public QObject {
    Q_OBJECT

private slots:
    void visiblePath_data();
    void visiblePath();
};

void TestVisibleText::visiblePath_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("/tmp/a b.bin") << QStringLiteral("/tmp/a b.bin");
    QTest::newRow("UTF-8") << QByteArray("/tmp/caf\xc3\xa9") << QStringLiteral(u"/tmp/café");
    QTest::newRow("four-byte character")
        << QByteArray("\xf0\x9f\x98\x80.bin") << QStringLiteral(u"\U0001F600.bin");
    QTest::newRow("controls, as labels show them")
        << QByteArray("a\nb\tc\x1b[2J\x7f") << QStringLiteral("a\\nb\\tc\\x1b[2J\\x7f");
    // The bytes c2 85 decode to U+0085, so the escape gives the code point and not the two bytes;
    // \x stands for a byte that cannot be decoded or an ASCII control.
    QTest::newRow("C1 control in UTF-8")
        << QByteArray("nel\xc2\x85") << QStringLiteral("nel\\u0085");
    QTest::newRow("not UTF-8 at all") << QByteArray("\xff\xfe") << QStringLiteral("\\xff\\xfe");
    QTest::newRow("Latin-1 name") << QByteArray("caf\xe9.txt") << QStringLiteral("caf\\xe9.txt");
    QTest::newRow("invalid between valid runs")
        << QByteArray("\xc3\xa9\xff\xc3\xa9") << QStringLiteral(u"é\\xffé");
    // The bytes e2 82 begin a three-byte character. Each is escaped by itself and the x that
    // interrupts them is kept.
    QTest::newRow("sequence cut short")
        << QByteArray("\xe2\x82x\xe2\x82") << QStringLiteral("\\xe2\\x82x\\xe2\\x82");
    QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << QStringLiteral("a\\x80z");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xc0\\xaf");
    QTest::newRow("overlong three-byte form")
        << QByteArray("\xe0\x80\xaf") << QStringLiteral("\\xe0\\x80\\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xed\\xa0\\x80");
    // These four bytes would decode to 0x110000, one past the last code point.
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xf4\\x90\\x80\\x80");
    QTest::newRow("control byte beside an invalid one")
        << QByteArray("\x01\xff") << QStringLiteral("\\x01\\xff");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestVisibleText::visiblePath() {
    QFETCH(QByteArray, path);
    QFETCH(QString, shown);
    // The leading :: reaches the function under test; without it the name would find this slot,
    // which takes no arguments.
    QCOMPARE(::visiblePath(path), shown);
}

QTEST_APPLESS_MAIN(TestVisibleText)
#include "tst_visible_text.moc"
