/*
 * Checks a message box at two levels: the geometry that MBox3DLayout computes from text, style and
 * title, and the MBox3D widget that carries such a plan. The geometry tests pass in FixedMetrics,
 * so their numbers depend on neither font nor screen. The widget tests build a box directly or
 * show it through MBox3DMessageService, whose shown hook receives the box while it is open. The
 * show call returns once the box has closed, so each hook has to end it by a button, a key,
 * reject() or close().
 */
#include "dialogs/mbox3d.h"

#include "app/form_metrics.h"
#include "dialogs/mbox3d_layout.h"
#include "dialogs/mbox3d_message_service.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

/// Every character 7 pixels wide, lines 16 pixels high: the layout's arithmetic
/// can be followed by hand. Designed sizes at 96 dpi: box 360 x 220, text area
/// (54, 40) 297 x 137, buttons 61 x 27.
class FixedMetrics final : public MBox3DMetrics {
public:
    // Splits at line feeds and multiplies the longest part by 7: "Line one\nLine two" gives 8 × 7
    // = 56. Empty text splits into one empty part and gives 0. A carriage return would count as a
    // character, so line ends have to be plain line feeds by the time text is measured.
    int widestLineWidth(const QString &text) const override {
        qsizetype widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, line.size());
        return static_cast<int>(widest) * 7;
    }
    // Rounds each line up separately and adds the results: 100 characters in 297 pixels are 700 /
    // 297 = 2.36, so 3 lines. Word boundaries play no part. The width is a divisor and has to be
    // positive.
    int lineCount(const QString &text, int width) const override {
        int lines = 0;
        // The minimum of 1 keeps an empty line in the count; its 0 pixels would otherwise round to
        // no line at all.
        for (const QString &line : text.split(QLatin1Char('\n')))
            lines += std::max(
                1, static_cast<int>(std::ceil(static_cast<double>(line.size()) * 7.0 / width)));
        return lines;
    }
    int letterHeight() const override { return 16; }
};

// Turns each button into "caption=code", so that one list comparison covers number, order,
// captions and result codes.
QStringList captions(const MBox3DGeometry &g) {
    QStringList result;
    for (const MessageButton &b : g.buttons)
        result << b.caption + QLatin1Char('=') + QString::number(b.code);
    return result;
}

/// Sends a key to the widget that has the focus inside the box, as the window system would.
void pressKey(MBox3D &box, Qt::Key key) {
    // The focus widget is null while no child has been given the focus; the key then goes to the
    // box itself.
    QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
    QTest::keyClick(target, key);
}

// Takes the position in the title label's own coordinates and derives the global one from where
// the box stands at that moment. Once a drag has moved the box, the same position is a different
// point on the screen.
void mouseOnTitle(MBox3D &box, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QLabel *title = box.titleLabel();
    // Follows Qt's convention: a release no longer lists its button among those held, and a move
    // names no button as its cause but lists the held ones. A move passed Qt::NoButton is a
    // pointer passing with nothing pressed.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), title->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so callers can check the box's position at
    // once, without an event loop.
    QCoreApplication::sendEvent(title, &event);
}

} // namespace

class TestMBox3D : public QObject {
    Q_OBJECT

private slots:
    void styleChoosesIconButtonsAndKeys_data();
    void styleChoosesIconButtonsAndKeys();
    void shortTextNarrowsTheBox();
    void narrowingStopsAtTheButtonRow_data();
    void narrowingStopsAtTheButtonRow();
    void wideTextKeepsDesignWidthAndWraps();
    void eachLineAddsOneLineHeight();
    void longTextIsCutAt1024();
    void emptyTitleShowsNibbler();
    void buttonsAreCentredInARow();
    void raisedEdge();

    void searchUnsuccessfulBox();
    void defaultButtonTakesFocusAfterTimer();
    void enterPressesTheDefaultButton();
    void escapeWithoutCancelButtonDoesNothing();
    void closingWithoutButtonKeepsLastResult();
    void textAndTitleArePlainText();
    void titleTakesTheDesktopsTitleColours_data();
    void titleTakesTheDesktopsTitleColours();
    void realFontWrapsAtDesignWidth();
    void dragWithLeftButtonMovesTheBox();
};

// A style is a sum: the part below 16 chooses the buttons, multiples of 16 the icon and multiples
// of 256 the default button. An expected index of -1 means that no button has that role.
void TestMBox3D::styleChoosesIconButtonsAndKeys_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("cancelButton");
    // True in the rows whose style asks for a default button other than the first and is accepted:
    // the focus starts on the first button and has to be moved later.
    QTest::addColumn<bool>("focusTimer");

    const int none = int(MessageIcon::None);
    QTest::newRow("48 exclamation")
        << 48 << int(MessageIcon::Exclamation) << QStringList{"OK=1"} << 0 << -1 << false;
    QTest::newRow("16 stop") << 16 << int(MessageIcon::Stop) << QStringList{"OK=1"} << 0 << -1
                             << false;
    QTest::newRow("32 question") << 32 << int(MessageIcon::Question) << QStringList{"OK=1"} << 0
                                 << -1 << false;
    QTest::newRow("64 information")
        << 64 << int(MessageIcon::Information) << QStringList{"OK=1"} << 0 << -1 << false;
    QTest::newRow("0 plain") << 0 << none << QStringList{"OK=1"} << 0 << -1 << false;
    QTest::newRow("1 ok cancel") << 1 << none << QStringList{"OK=1", "Cancel=2"} << 0 << 1 << false;
    QTest::newRow("2 abort retry ignore")
        << 2 << none << QStringList{"Abort=3", "Retry=4", "Ignore=5"} << 0 << -1 << false;
    QTest::newRow("3+256 second default")
        << 3 + 256 << none << QStringList{"Yes=6", "No=7", "Cancel=2"} << 1 << 2 << true;
    QTest::newRow("4 yes no") << 4 << none << QStringList{"Yes=6", "No=7"} << 0 << -1 << false;
    QTest::newRow("5 retry cancel")
        << 5 << none << QStringList{"Retry=4", "Cancel=2"} << 0 << 1 << false;
    QTest::newRow("4096+48 as 48")
        << 4096 + 48 << int(MessageIcon::Exclamation) << QStringList{"OK=1"} << 0 << -1 << false;
    // 4677 = 4096 + 512 + 64 + 5: the information icon, Retry and Cancel, and the third button as
    // default. There is no third button, so the default is -1, yet the focus timer is still
    // wanted.
    QTest::newRow("4677 largest") << 4677 << int(MessageIcon::Information)
                                  << QStringList{"Retry=4", "Cancel=2"} << -1 << 1 << true;
    // One above the largest accepted style. The whole value is replaced by 0; taken apart, its 64
    // would still have given an information icon.
    QTest::newRow("4678 counts as 0") << 4678 << none << QStringList{"OK=1"} << 0 << -1 << false;
    // These low parts name no set of buttons. The box still gets one button, which returns 1 as OK
    // does, so it can be closed.
    QTest::newRow("7 call err") << 7 << none << QStringList{"Call Err=1"} << 0 << -1 << false;
    QTest::newRow("15 call err") << 15 << none << QStringList{"Call Err=1"} << 0 << -1 << false;
    // 80 = 5 × 16, one step past the last icon at 64: the icon is dropped and the OK button stays.
    QTest::newRow("80 no icon above 3") << 80 << none << QStringList{"OK=1"} << 0 << -1 << false;
    QTest::newRow("4+512 default beyond the set")
        << 4 + 512 << none << QStringList{"Yes=6", "No=7"} << -1 << -1 << true;
    // 768 asks for a fourth button. Unlike 512 with two buttons, this falls back on the first
    // button and needs no timer.
    QTest::newRow("768 default above 2 counts as 0")
        << 768 + 3 << none << QStringList{"Yes=6", "No=7", "Cancel=2"} << 0 << 2 << false;
}

void TestMBox3D::styleChoosesIconButtonsAndKeys() {
    QFETCH(int, style);
    const MBox3DGeometry g =
        MBox3DLayout(QStringLiteral("Text"), style, QStringLiteral("T"), FixedMetrics());
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, cancelButton);
    QFETCH(bool, focusTimer);
    QCOMPARE(int(g.icon), icon);
    QCOMPARE(captions(g), buttons);
    QCOMPARE(g.defaultButton, defaultButton);
    QCOMPARE(g.cancelButton, cancelButton);
    QCOMPARE(g.focusTimer, focusTimer);
}

void TestMBox3D::shortTextNarrowsTheBox() {
    // "Search Unsuccessful": 19 characters, 133 pixels; the box loses 297 - 133 = 164.
    const MBox3DGeometry g = MBox3DLayout(QStringLiteral("Search Unsuccessful"), 48,
                                          QStringLiteral("Warning!"), FixedMetrics());
    // The height gives up the designed 137 of the text area and gains one line and 19 of space:
    // 220 - 137 + 16 + 19 = 118.
    QCOMPARE(g.window, QSize(196, 118));
    QCOMPARE(g.textArea, QRect(54, 40, 133, 16));
    QCOMPARE(g.titleLabel, QRect(9, 7, 176, 18));
    QCOMPARE(g.shape, QRect(9, 6, 178, 21));
    QCOMPARE(g.line1, QLine(10, 25, 187, 25));
    QCOMPARE(g.line2, QLine(186, 6, 186, 26));
    QCOMPARE(g.picture, QRect(7, 31, 40, 40));
    QCOMPARE(g.textLines, 1);
    QCOMPARE(g.buttonRects.size(), size_t(1));
    // (196 - 61) / 2 = 67.5 is rounded down to 67, and the top lies 41 above the bottom edge: 118
    // - 41 = 77.
    QCOMPARE(g.buttonRects[0], QRect(67, 77, 61, 27));
}

void TestMBox3D::narrowingStopsAtTheButtonRow_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    // Text "Hi" is 14 pixels, narrower than any row of buttons: the text area
    // becomes as wide as the row (n × 61 + (n − 1) × 30).
    QTest::newRow("one button") << 0 << 360 - (297 - 61);
    // The row is 2 × 61 + 30 = 152, which leaves a box 215 wide; three buttons need 243 and a box
    // of 306.
    QTest::newRow("two buttons") << 1 << 360 - (297 - 152);
    QTest::newRow("three buttons") << 3 << 360 - (297 - 243);
}

void TestMBox3D::narrowingStopsAtTheButtonRow() {
    QFETCH(int, style);
    QFETCH(int, width);
    const MBox3DGeometry g = MBox3DLayout(QStringLiteral("Hi"), style, {}, FixedMetrics());
    QCOMPARE(g.window.width(), width);
    const QRect first = g.buttonRects.front();
    const QRect last = g.buttonRects.back();
    // Narrowed to the text alone, the box would be 360 - 283 = 77 wide, and a row of 243 would
    // start at a negative x and run past the right edge.
    QVERIFY(first.left() > 0);
    QVERIFY(last.right() < g.window.width());
    // QRect::right() is left + width - 1, so the 1 is added back to get the width of the row.
    QCOMPARE(last.right() - first.left() + 1, g.textArea.width());
}

void TestMBox3D::wideTextKeepsDesignWidthAndWraps() {
    // 100 characters = 700 pixels in a 297-pixel area: three lines.
    const MBox3DGeometry g =
        MBox3DLayout(QString(100, QLatin1Char('w')), 0, QStringLiteral("T"), FixedMetrics());
    // Text that is too wide does not widen the box; it goes into the height instead: 83 + 48 + 19
    // = 150.
    QCOMPARE(g.window.width(), 360);
    QCOMPARE(g.textArea.width(), 297);
    QCOMPARE(g.titleLabel.width(), 340);
    QCOMPARE(g.textLines, 3);
    QCOMPARE(g.window.height(), 220 - 137 + 3 * 16 + 19);
}

void TestMBox3D::eachLineAddsOneLineHeight() {
    const FixedMetrics metrics;
    const MBox3DGeometry one = MBox3DLayout(QStringLiteral("Line one"), 48, {}, metrics);
    const MBox3DGeometry two =
        MBox3DLayout(QStringLiteral("Line one\r\nLine two"), 48, {}, metrics);
    const MBox3DGeometry three =
        MBox3DLayout(QStringLiteral("Line one\r\nLine two\r\nLine three"), 48, {}, metrics);
    // The line ends are reduced to line feeds in the plan itself, so what is measured is also what
    // is kept for display.
    QCOMPARE(two.text, QStringLiteral("Line one\nLine two"));
    QCOMPARE(one.textLines, 1);
    QCOMPARE(two.textLines, 2);
    QCOMPARE(three.textLines, 3);
    QCOMPARE(two.window.height() - one.window.height(), 16);
    QCOMPARE(three.window.height() - two.window.height(), 16);
    // The designed height is not a minimum: a single line gives 118.
    QVERIFY(one.window.height() < 220);
    QCOMPARE(two.buttonRects[0].top() - one.buttonRects[0].top(), 16);
}

void TestMBox3D::longTextIsCutAt1024() {
    const QString text = QString(1000, QLatin1Char('a')) + QString(1000, QLatin1Char('b'));
    const MBox3DGeometry g = MBox3DLayout(text, 0, {}, FixedMetrics());
    // The limit counts UTF-16 units, as QString::size() does: the 1000 a's and the first 24 b's
    // remain.
    QCOMPARE(g.text.size(), 1024);
    QCOMPARE(g.text, text.left(1024));

    // A character outside the basic plane is never cut in half.
    const QString pair = QString(1023, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The last character takes two UTF-16 units, the 1024th and 1025th. A cut at 1024 would keep
    // half of it, so the cut falls one unit earlier and leaves 1023.
    QCOMPARE(MBox3DLayout(pair, 0, {}, FixedMetrics()).text, QString(1023, QLatin1Char('a')));
}

void TestMBox3D::emptyTitleShowsNibbler() {
    const MBox3DGeometry g = MBox3DLayout(QStringLiteral("x"), 0, QString(), FixedMetrics());
    QCOMPARE(g.title, QStringLiteral("Nibbler"));
    QCOMPARE(g.icon, MessageIcon::None);
    QCOMPARE(captions(g), QStringList{"OK=1"});
}

void TestMBox3D::buttonsAreCentredInARow() {
    // Design width 360, three buttons: row 243, margin 58, half a button (30) apart.
    const MBox3DGeometry g =
        MBox3DLayout(QString(60, QLatin1Char('w')), 3, QStringLiteral("T"), FixedMetrics());
    // 60 characters are 420 pixels, more than 297, so the box keeps its 360. (360 - 243) / 2 =
    // 58.5 becomes 58, and the buttons start 91 apart: 58, 149, 240.
    QCOMPARE(g.buttonRects.size(), size_t(3));
    QCOMPARE(g.buttonRects[0].left(), 58);
    QCOMPARE(g.buttonRects[1].left(), 58 + 61 + 30);
    QCOMPARE(g.buttonRects[2].left(), 58 + 2 * (61 + 30));
    for (const QRect &r : g.buttonRects)
        QCOMPARE(r.top(), g.window.height() - 41);
}

// Strokes are compared by index, so their order counts: top and left, then bottom and right, and
// the black rectangle last. In a box of 200 × 100 the top line stops its pen width of 5 short of
// the right edge, at 195.
void TestMBox3D::raisedEdge() {
    const std::vector<MBox3DStroke> edge = MBox3DEdge(QSize(200, 100));
    QCOMPARE(edge.size(), size_t(5));
    QCOMPARE(edge[0].line, QLine(0, 0, 195, 0));
    QCOMPARE(edge[0].colour, 0xFFFFFFu);
    QCOMPARE(edge[0].penWidth, 5);
    QCOMPARE(edge[1].line, QLine(0, 0, 0, 100));
    QCOMPARE(edge[2].line, QLine(4, 97, 197, 97));
    QCOMPARE(edge[2].colour, 0x808080u);
    QCOMPARE(edge[3].line, QLine(197, 3, 197, 97));
    QCOMPARE(edge[3].penWidth, 3);
    QVERIFY(edge[4].rectangle);
    QCOMPARE(edge[4].colour, 0x000000u);
}

void TestMBox3D::searchUnsuccessfulBox() {
    MBox3DMessageService service;
    bool inspected = false;
    service.setShownHook([&](MBox3D &box) {
        // A failing QVERIFY or QCOMPARE returns from the function it stands in. Inside this inner
        // lambda it skips the remaining checks only, and control still reaches the reject() below;
        // otherwise the modal show call would go on waiting.
        [&] {
            QVERIFY(box.isVisible());
            QVERIFY(box.isModal());
            QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(box.titleLabel()->text(), QStringLiteral("Warning!"));
            QVERIFY(box.iconLabel()->isVisibleTo(&box));
            QVERIFY(!box.iconLabel()->pixmap().isNull());
            QCOMPARE(box.iconLabel()->pixmap().size(), QSize(39, 37));
            QCOMPARE(box.buttonCount(), 1);
            QCOMPARE(box.button(0)->text(), QStringLiteral("OK"));
            QVERIFY(box.button(0)->isDefault());
            QVERIFY(!box.focusTimer()->isActive());
            QCOMPARE(box.plan().textLines, 1);
            QVERIFY(box.width() < 360);
            const QRect b = box.button(0)->geometry();
            // An odd leftover cannot be halved, so the margins may differ by 1, as with 67 and 68
            // in the box 196 wide.
            QVERIFY(std::abs(b.left() - (box.width() - 1 - b.right())) <= 1);
            const QRect screen = box.screen()->geometry();
            QVERIFY(std::abs(box.geometry().center().x() - screen.center().x()) <= 1);
            // Set after the last check, so it stays false when a check fails or the hook does not
            // run.
            inspected = true;
            box.button(0)->click();
        }();
        if (box.isVisible())
            box.reject();
    });
    QCOMPARE(
        showMessage(service, QStringLiteral("Search Unsuccessful"), 48, QStringLiteral("Warning!")),
        1);
    QVERIFY(inspected);
    QCOMPARE(service.lastResult(), 1);
}

void TestMBox3D::defaultButtonTakesFocusAfterTimer() {
    MBox3DMessageService service;
    service.setShownHook([&](MBox3D &box) {
        [&] {
            QVERIFY(box.button(1)->isDefault());
            // The default mark is on the second button from the start, but the keyboard focus
            // stays on the first until the timer fires.
            QCOMPARE(box.focusWidget(), box.button(0));
            QVERIFY(box.focusTimer()->isActive());
            QCOMPARE(box.focusTimer()->interval(), 100);
            // Calls the handler directly instead of waiting 100 ms. It also has to stop the timer,
            // or the focus would be pulled back again and again.
            box.focusTimerFired();
            QVERIFY(!box.focusTimer()->isActive());
            QCOMPARE(box.focusWidget(), box.button(1));
            // The key goes to the focused No button, yet the box ends as Cancel, code 2.
            pressKey(box, Qt::Key_Escape);
        }();
        if (box.isVisible())
            box.reject();
    });
    QCOMPARE(service.MBox3DShow(QStringLiteral("Save?"), 3 + 256, QStringLiteral("Q")), 2);
}

void TestMBox3D::enterPressesTheDefaultButton() {
    MBox3DMessageService service;
    service.setShownHook([&](MBox3D &box) {
        box.focusTimerFired();
        pressKey(box, Qt::Key_Return);
        // If Return closes nothing, rejecting yields the new service's 0, so the comparison with 7
        // fails and the test does not hang.
        if (box.isVisible())
            box.reject();
    });
    QCOMPARE(service.MBox3DShow(QStringLiteral("Save?"), 3 + 256, QStringLiteral("Q")), 7);
}

void TestMBox3D::escapeWithoutCancelButtonDoesNothing() {
    MBox3DMessageService service;
    bool stillOpen = false;
    service.setShownHook([&](MBox3D &box) {
        pressKey(box, Qt::Key_Escape);
        stillOpen = box.isVisible();
        box.button(0)->click();
    });
    QCOMPARE(service.MBox3DShow(QStringLiteral("Really?"), 4, QStringLiteral("Q")), 6);
    QVERIFY(stillOpen);
}

// One service serves three shows, and their order matters: 0 before any button was pressed, 7 from
// No, then 7 again, although the last box offers only OK with code 1.
void TestMBox3D::closingWithoutButtonKeepsLastResult() {
    MBox3DMessageService service;
    service.setShownHook([](MBox3D &box) { box.reject(); });
    QCOMPARE(service.MBox3DShow(QStringLiteral("a"), 0, {}), 0);

    service.setShownHook([](MBox3D &box) { box.button(1)->click(); });
    QCOMPARE(service.MBox3DShow(QStringLiteral("a"), 4, {}), 7);

    service.setShownHook([](MBox3D &box) { box.close(); });
    QCOMPARE(service.MBox3DShow(QStringLiteral("a"), 0, {}), 7);
}

void TestMBox3D::textAndTitleArePlainText() {
    // With Qt's automatic format detection the tags would be read as markup and vanish from the
    // display; they have to show as typed.
    MBox3D box(QStringLiteral("<b>C:\\x</b> &amp;"), 0, QStringLiteral("<i>t</i>"), 0);
    QCOMPARE(box.titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(box.titleLabel()->text(), QStringLiteral("<i>t</i>"));
    QCOMPARE(box.textLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(box.textLabel()->text(), QStringLiteral("<b>C:\\x</b> &amp;"));
}

void TestMBox3D::titleTakesTheDesktopsTitleColours_data() {
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<QColor>("highlightedText");
    QTest::addColumn<QColor>("titleBack");
    QTest::addColumn<QColor>("titleText");
    QTest::newRow("readable pair") << QColor(0x15, 0x53, 0x9E) << QColor(Qt::white)
                                   << QColor(0x15, 0x53, 0x9E) << QColor(Qt::white);
    // When the pair is hard to read, both colours are replaced together by dark blue and white;
    // exchanging one alone could leave another poor pair.
    QTest::newRow("light text missing: alike")
        << QColor(0x30, 0x30, 0x30) << QColor(0x30, 0x30, 0x30) << QColor(0x00, 0x00, 0x80)
        << QColor(Qt::white);
    QTest::newRow("too little contrast") << QColor(0xC0, 0xC0, 0xC0) << QColor(0xEE, 0xEE, 0xEE)
                                         << QColor(0x00, 0x00, 0x80) << QColor(Qt::white);
}

void TestMBox3D::titleTakesTheDesktopsTitleColours() {
    QFETCH(QColor, highlight);
    QFETCH(QColor, highlightedText);
    QFETCH(QColor, titleBack);
    QFETCH(QColor, titleText);
    const QPalette original = QApplication::palette();
    QPalette desktop = original;
    desktop.setColor(QPalette::Highlight, highlight);
    desktop.setColor(QPalette::HighlightedText, highlightedText);
    QApplication::setPalette(desktop);
    // The box has to be built while the test palette is in force. The original is restored before
    // the first comparison, because a failing QCOMPARE returns at once and would leave the changed
    // palette to later tests.
    MBox3D box(QStringLiteral("text"), 0, QStringLiteral("title"), 0);
    QApplication::setPalette(original);
    const QPalette title = box.titleLabel()->palette();
    QCOMPARE(title.color(QPalette::Active, QPalette::Window), titleBack);
    QCOMPARE(title.color(QPalette::Active, QPalette::WindowText), titleText);
    QCOMPARE(title.color(QPalette::Inactive, QPalette::WindowText), titleText);
    // The message itself is black on the designed grey, whatever the desktop.
    QCOMPARE(box.textLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

void TestMBox3D::realFontWrapsAtDesignWidth() {
    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    MBox3D oneLine(QStringLiteral("Short"), 0, {}, 0);
    MBox3D wide(sentence.repeated(6), 0, {}, 0);
    // 5400 and 4455 are the designed widths of box and text area, 360 and 297 pixels at 96 dpi;
    // tw() keeps the test free of a fixed resolution.
    QCOMPARE(wide.width(), tw(5400));
    QCOMPARE(wide.plan().textArea.width(), tw(4455));
    // The exact count depends on the installed font, so the test asks for more than one line and
    // derives the heights from the count.
    QVERIFY(wide.plan().textLines > 1);
    QVERIFY(oneLine.width() < wide.width());
    QCOMPARE(oneLine.plan().textLines, 1);
    const int lineHeight = MBox3DFontMetrics(mbox3DFont()).letterHeight();
    QCOMPARE(wide.height() - oneLine.height(), (wide.plan().textLines - 1) * lineHeight);
    QCOMPARE(wide.textLabel()->height(), wide.plan().textLines * lineHeight);
    // What is drawn is what was counted: every wrapped line fits the text area.
    const MBox3DFontMetrics metrics(mbox3DFont());
    const QStringList lines = metrics.wrappedLines(wide.plan().text, wide.plan().textArea.width());
    QCOMPARE(lines.size(), wide.plan().textLines);
    for (const QString &line : lines)
        QVERIFY(metrics.widestLineWidth(line.trimmed()) <= wide.plan().textArea.width());
}

void TestMBox3D::dragWithLeftButtonMovesTheBox() {
    MBox3D box(QStringLiteral("Drag me"), 0, QStringLiteral("Title"), 0);
    box.move(100, 100);
    mouseOnTitle(box, QEvent::MouseButtonPress, Qt::RightButton, QPoint(10, 5));
    mouseOnTitle(box, QEvent::MouseMove, Qt::RightButton, QPoint(40, 25));
    QCOMPARE(box.pos(), QPoint(100, 100));
    // The release is sent as well, so that the left-button drag below does not start with a press
    // still pending.
    mouseOnTitle(box, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(40, 25));

    mouseOnTitle(box, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 5));
    mouseOnTitle(box, QEvent::MouseMove, Qt::LeftButton, QPoint(30, 12));
    // The pointer went from (10, 5) to (30, 12) within the title, 20 right and 7 down, and the box
    // from (100, 100) by the same amount.
    QCOMPARE(box.pos(), QPoint(120, 107));
    // The box has followed the pointer, so the grabbed point is under it again at (10, 5). The
    // release ends the drag, and the next move changes nothing.
    mouseOnTitle(box, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 5));
    mouseOnTitle(box, QEvent::MouseMove, Qt::NoButton, QPoint(50, 50));
    QCOMPARE(box.pos(), QPoint(120, 107));
}

// Creates the QApplication that widgets, fonts and palettes need before the tests run.
QTEST_MAIN(TestMBox3D)
#include "tst_mbox3d.moc"
