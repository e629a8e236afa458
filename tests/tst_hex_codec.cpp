/*
 * Runs table rows through HexTextToBytes and HexToLong. The first rewrites its argument in place
 * and tells by its result whether the text was hexadecimal, so the tests look at the same variable
 * after the call. The second returns the value as a 64-bit number.
 */
#include "search/hex_codec.h"

#include <QTest>

class TestHexCodec : public QObject {
    Q_OBJECT

private slots:
    void textToBytes_data();
    void textToBytes();
    void invalidLeavesTextAlone();
    void parseHexOffset_data();
    void parseHexOffset();
};

void TestHexCodec::textToBytes_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    // Empty text holds no bytes and is invalid here, whereas HexToLong reads it as 0.
    QTest::newRow("empty") << QByteArray() << false << QByteArray();
    QTest::newRow("single digit A") << QByteArray("A") << true << QByteArray("\x0A", 1);
    // An odd count gets a 0 in front, not behind: abc becomes 0A BC, and 414 becomes 04 14.
    QTest::newRow("lower-case abc") << QByteArray("abc") << true << QByteArray("\x0A\xBC", 2);
    QTest::newRow("00ff") << QByteArray("00ff") << true << QByteArray("\x00\xFF", 2);
    QTest::newRow("odd 414") << QByteArray("414") << true << QByteArray("\x04\x14", 2);
    QTest::newRow("zeros kept") << QByteArray("000041000000") << true
                                << QByteArray("\x00\x00\x41\x00\x00\x00", 6);
    QTest::newRow("all digits") << QByteArray("0123456789ABCDEFabcdef") << true
                                << QByteArray("\x01\x23\x45\x67\x89\xAB\xCD\xEF\xAB\xCD\xEF", 11);
    QTest::newRow("blank between pairs") << QByteArray("41 42") << false << QByteArray();
    QTest::newRow("leading blank") << QByteArray(" 41") << false << QByteArray();
    QTest::newRow("trailing blank") << QByteArray("41 ") << false << QByteArray();
    QTest::newRow("0x prefix") << QByteArray("0x41") << false << QByteArray();
    QTest::newRow("letter G") << QByteArray("4G") << false << QByteArray();
    QTest::newRow("minus sign") << QByteArray("-1") << false << QByteArray();
    // The length is given because a C string would end at the NUL and leave just the 4.
    QTest::newRow("NUL byte") << QByteArray("4\0", 2) << false << QByteArray();
    // 0xC1 is the letter A, 0x41, with the top bit set, so ignoring that bit would accept it.
    QTest::newRow("high byte") << QByteArray("4\xC1") << false << QByteArray();
}

void TestHexCodec::textToBytes() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);

    QCOMPARE(HexTextToBytes(text), valid);
    if (valid)
        QCOMPARE(text, bytes);
}

void TestHexCodec::invalidLeavesTextAlone() {
    // The first two characters are good digits, so a conversion that wrote before it had read the
    // whole text would show.
    QByteArray text("ab g");
    QVERIFY(!HexTextToBytes(text));
    QCOMPARE(text, QByteArray("ab g"));
}

void TestHexCodec::parseHexOffset_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("value");

    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("000010") << QByteArray("000010") << qint64(16);
    QTest::newRow("FFFFFF") << QByteArray("FFFFFF") << qint64(16777215);
    QTest::newRow("ten digits 0000000001") << QByteArray("0000000001") << qint64(1);
    QTest::newRow("A") << QByteArray("A") << qint64(10);
    // Cut to 32 bits this would be 0x3456789A, or 878082202.
    QTest::newRow("beyond 32 bits") << QByteArray("123456789A") << qint64(78187493530);
    QTest::newRow("sixteen digits")
        << QByteArray("7FFFFFFFFFFFFFFF") << qint64(9223372036854775807);
}

void TestHexCodec::parseHexOffset() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, value);

    QCOMPARE(HexToLong(text), value);
}

QTEST_APPLESS_MAIN(TestHexCodec)
#include "tst_hex_codec.moc"
