#include "app/form_metrics.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "view/form_inspector.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

class TestFormInspector : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so no cursor, message or window place
    // carries over.
    void init();
    void cleanup();

    void followsTheCursorInEitherByteOrder();
    void copyPutsEveryRowOnTheClipboard();
    void emptyWithoutAFile();
    void readFailureShowsDashes();
    void hiddenItReadsNothing();
    void closingHidesIt_data();
    void closingHidesIt();
    void placedBesideItsMainWindow_data();
    void placedBesideItsMainWindow();
    void placedBesideAgainWhenTheMainWindowGrowsUnderIt();
    void mainWindowLeavesRoomForTheInspector_data();
    void mainWindowLeavesRoomForTheInspector();

private:
    QString value(const char *name) const;
    /// Opens a file whose bytes are the hex string as the viewed file, with
    /// reads that fail on demand.
    void open(const QByteArray &hex);
    /// The cursor moved to the 0-based cursor of the open file, as the
    /// inspector's controller tells it.
    void follow(int64_t cursor) { form_->follow(rig_->document.get(), cursor); }

    QTemporaryDir dir_;
    std::unique_ptr<DisplayRig> rig_;
    FaultyFileSystem files_;
    std::unique_ptr<FormInspector> form_;
};

void TestFormInspector::init() {
    rig_ = std::make_unique<DisplayRig>();
    form_ = std::make_unique<FormInspector>(rig_->messages);
}

// The window goes first because it was built on the rig's state and messages.
void TestFormInspector::cleanup() {
    form_.reset();
    rig_.reset();
}

// A missing label ends the whole run with its name, since a function that returns a value cannot
// use QVERIFY.
QString TestFormInspector::value(const char *name) const {
    auto *label = form_->findChild<QLabel *>(QStringLiteral("Value_") + QLatin1String(name));
    if (!label)
        qFatal("the inspector has no value label for %s", name);
    return label->text();
}

void TestFormInspector::open(const QByteArray &hex) {
    const QByteArray path = writeFile(dir_, QStringLiteral("i.bin"), QByteArray::fromHex(hex));
    rig_->openDocument(files_.openReadOnly(path), path);
}

void TestFormInspector::followsTheCursorInEitherByteOrder() {
    open("000102E282AC6B2D9322");
    follow(0);
    form_->show();
    QCOMPARE(form_->windowTitle(), "Nibbler Inspector");
    QCOMPARE(value("uint16"), "256");
    follow(3);
    QCOMPARE(value("UTF-8"), "U+20AC \u20AC");
    QCOMPARE(value("uint16"), "33506");
    follow(6);
    QCOMPARE(value("Unix time 32-bit"), "1988-05-19 18:46:03 UTC");
    QCOMPARE(value("int64"), "\u2014");

    auto *big = form_->findChild<QRadioButton *>("Opt_Big");
    auto *little = form_->findChild<QRadioButton *>("Opt_Little");
    QCOMPARE(big->text(), "Big endian");
    QCOMPARE(little->text(), "Little endian");
    QVERIFY(little->isChecked());
    QTest::mouseClick(big, Qt::LeftButton);
    QVERIFY(big->isChecked());
    QCOMPARE(value("Unix time 32-bit"), "2026-12-24 21:48:18 UTC");
    QCOMPARE(value("uint16"), "27437");
    QTest::mouseClick(little, Qt::LeftButton);
    QCOMPARE(value("uint16"), "11627");
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    little->setFocus();
    QTest::keyClick(little, Qt::Key_Right);
    QVERIFY(big->isChecked());
    QCOMPARE(value("uint16"), "27437");
    // The bytes were read once for each move of the cursor, not for a change of order.
    QCOMPARE(files_.lastOpened->reads, 3);
    // What the file holds is never read as markup.
    for (const QLabel *label : form_->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestFormInspector::copyPutsEveryRowOnTheClipboard() {
    open("41FF");
    follow(0);
    form_->show();
    auto *copy = form_->findChild<QPushButton *>("Button_Copy");
    QCOMPARE(copy->text(), "&Copy");
    QGuiApplication::clipboard()->setText("before");
    // Alt+C presses the button (which then clicks itself a moment later).
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QSignalSpy pressed(copy, &QPushButton::pressed);
    QTest::keyClick(form_.get(), Qt::Key_C, Qt::AltModifier);
    QCOMPARE(pressed.count(), 1);
    copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), "binary: 01000001\n"
                                                   "int8: 65\n"
                                                   "uint8: 65\n"
                                                   "int16: -191\n"
                                                   "uint16: 65345\n"
                                                   "int32: \u2014\n"
                                                   "uint32: \u2014\n"
                                                   "int64: \u2014\n"
                                                   "uint64: \u2014\n"
                                                   "float32: \u2014\n"
                                                   "float64: \u2014\n"
                                                   "UTF-8: U+0041 A\n"
                                                   "Unix time 32-bit: \u2014\n");
}

void TestFormInspector::emptyWithoutAFile() {
    form_->show();
    // No file gives empty values, unlike the dash that marks a value which cannot be read or lacks
    // bytes.
    for (const char *name : {"binary", "int8", "float64", "UTF-8", "Unix time 32-bit"})
        QCOMPARE(value(name), QString());
    QVERIFY(form_->copyText().startsWith("binary: \nint8: \n"));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestFormInspector::readFailureShowsDashes() {
    open("0102030405060708");
    follow(0);
    form_->show();
    QCOMPARE(value("uint8"), "1");
    files_.lastOpened->failReadsWith = EIO;
    follow(0);
    QVERIFY_ONE_BOX(rig_->messages, "File I/O Error\r\nInput/output error", 48, "Error!");
    for (const InspectorRow &row : form_->rows())
        QCOMPARE(row.value, "\u2014");
    QCOMPARE(value("binary"), "\u2014");
    // A change of byte order reads nothing and tells nothing again.
    QTest::mouseClick(form_->findChild<QRadioButton *>("Opt_Big"), Qt::LeftButton);
    QCOMPARE(value("uint16"), "\u2014");
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
}

void TestFormInspector::hiddenItReadsNothing() {
    open("0102");
    follow(0);
    QCOMPARE(files_.lastOpened->reads, 0);
    QCOMPARE(value("uint8"), QString());
    form_->show();
    QCOMPARE(files_.lastOpened->reads, 1);
    QCOMPARE(value("uint8"), "1");
}

void TestFormInspector::closingHidesIt_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("close button") << false;
    QTest::newRow("Escape") << true;
}

void TestFormInspector::closingHidesIt() {
    QFETCH(bool, escape);
    QSignalSpy closed(form_.get(), &FormInspector::closedByUser);
    form_->show();
    if (escape)
        QTest::keyClick(form_.get(), Qt::Key_Escape);
    else
        form_->close();
    QVERIFY(!form_->isVisible());
    // One signal for either way of closing; a second would make a listener act twice.
    QCOMPARE(closed.count(), 1);
    form_->show(); // shown again, as it was
    QVERIFY(form_->isVisible());
}

void TestFormInspector::placedBesideItsMainWindow_data() {
    QTest::addColumn<QRect>("mainWindow");
    QTest::addColumn<QPoint>("placed");
    // On the offscreen screen of 800 by 800 pixels; the inspector is 348 by 328,
    // each window framed 2 pixels wide: placed is the frame's corner, 8 pixels
    // from the main window's frame.
    QTest::newRow("room on the right") << QRect(20, 20, 300, 200) << QPoint(330, 18);
    QTest::newRow("room on the left only") << QRect(420, 50, 370, 200) << QPoint(58, 48);
    QTest::newRow("no room beside: below") << QRect(10, 10, 780, 300) << QPoint(8, 320);
    QTest::newRow("no room around: the corner diagonal to it covers the least")
        << QRect(100, 100, 600, 600) << QPoint(448, 468);
    QTest::newRow("low on the screen: lifted onto it")
        << QRect(0, 700, 300, 90) << QPoint(310, 468);
}

void TestFormInspector::placedBesideItsMainWindow() {
    QFETCH(QRect, mainWindow);
    QFETCH(QPoint, placed);
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    QWidget main;
    main.setGeometry(mainWindow);
    main.show();
    FormInspector inspector(rig_->messages, &main);
    inspector.show();
    QCOMPARE(inspector.frameGeometry(), QRect(placed, QSize(352, 332)));
    // Moved by the user, hidden and shown again: it stays.
    inspector.move(5, 6);
    inspector.hide();
    inspector.show();
    QCOMPARE(inspector.pos(), QPoint(5, 6));
}

/// The main window grows under the inspector beside it (a strip shown, an
/// edge dragged): the inspector is placed beside it again. One the user put
/// over the main window stays there, and a main window that narrows moves
/// nothing.
void TestFormInspector::placedBesideAgainWhenTheMainWindowGrowsUnderIt() {
    QWidget main;
    main.setGeometry(20, 20, 300, 200);
    main.show();
    FormInspector inspector(rig_->messages, &main);
    inspector.show();
    QCOMPARE(inspector.frameGeometry().topLeft(), QPoint(330, 18));
    // The main window's first placement, which the inspector follows; from
    // then on it stays where it is when the main window moves.
    main.move(30, 20);
    QCOMPARE(inspector.frameGeometry().topLeft(), QPoint(342, 20));
    main.move(25, 20);
    QCOMPARE(inspector.frameGeometry().topLeft(), QPoint(342, 20));
    main.resize(340, 200);
    QTRY_COMPARE(inspector.frameGeometry().topLeft(), QPoint(377, 20));
    QVERIFY(!inspector.frameGeometry().intersects(main.frameGeometry()));
    main.resize(300, 200);
    QCoreApplication::processEvents();
    QCOMPARE(inspector.frameGeometry().topLeft(), QPoint(377, 20));

    inspector.move(100, 100);
    main.resize(400, 250);
    QCoreApplication::processEvents();
    QCOMPARE(inspector.pos(), QPoint(100, 100));
}

void TestFormInspector::mainWindowLeavesRoomForTheInspector_data() {
    QTest::addColumn<QSize>("mainWindow");
    QTest::addColumn<QPoint>("mainPlaced"); // the main window's frame's corner
    QTest::addColumn<QPoint>("placed");     // the inspector's
    QTest::newRow("room for both side by side: the main window left of the centre")
        << QSize(300, 200) << QPoint(136, 298) << QPoint(448, 298);
    QTest::newRow("room for both one above the other")
        << QSize(500, 300) << QPoint(148, 156) << QPoint(148, 468);
    QTest::newRow("no room for both: the corners")
        << QSize(600, 600) << QPoint(0, 0) << QPoint(448, 468);
}

/// Centred at the start with the inspector to open beside it, the main
/// window leaves it room on the screen where there is room for both, so that
/// the inspector covers none of it, frames included.
void TestFormInspector::mainWindowLeavesRoomForTheInspector() {
    QFETCH(QSize, mainWindow);
    QFETCH(QPoint, mainPlaced);
    QFETCH(QPoint, placed);
    QWidget main;
    main.resize(mainWindow);
    main.show();
    centreOnScreen(&main, FormInspector::designedSize());
    QCOMPARE(main.frameGeometry().topLeft(), mainPlaced);
    FormInspector inspector(rig_->messages, &main);
    inspector.show();
    QCOMPARE(inspector.frameGeometry().topLeft(), placed);
    if (mainWindow.width() < 600)
        QVERIFY(!inspector.frameGeometry().intersects(main.frameGeometry()));
}

QTEST_MAIN(TestFormInspector)
#include "tst_form_inspector.moc"
