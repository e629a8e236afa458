/*
 * Checks 3D bevels in two stages. Draw3D turns a plain description of a window into a plan, a list
 * of lines and the indexes of the controls to restyle, which is compared exactly without drawing
 * anything. paintDraw3D then works on real widgets: it draws into an image, whose single pixels
 * are sampled, and changes the frame and background of the controls that take part. Controls and
 * windows opt out through a tag, which widgets carry as a dynamic property named "tag".
 */
#include "dialogs/draw3d.h"
#include "dialogs/draw3d_painter.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Lets a list of lines be used as a column type in the test tables.
Q_DECLARE_METATYPE(std::vector<Draw3DLine>)

namespace {
constexpr uint32_t Dark = Bevel3D::Dark;
constexpr uint32_t Light = Bevel3D::Light;
constexpr uint32_t Black = Bevel3D::Outline;

// The kind is left at its default; a test that needs another one sets it afterwards.
Draw3DControl control(int left, int top, int width, int height, const QString &tag = {},
                      bool visible = true) {
    Draw3DControl c;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.tag = tag;
    c.visible = visible;
    return c;
}

/// A window without its own edge, holding the given controls.
Draw3DWindow noEdgeWindow(std::vector<Draw3DControl> controls) {
    return {200, 100, QStringLiteral("NO3D"), std::move(controls)};
}

// Drops the alpha byte, which a 32-bit RGB image reports as FF, so that pixels compare equal to
// the plain color constants.
uint32_t rgbAt(const QImage &image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}
} // namespace

class TestDraw3D : public QObject {
    Q_OBJECT

private slots:
    void controlBevel_data();
    void controlBevel();
    void whichControlsTakePart_data();
    void whichControlsTakePart();
    void windowEdge_data();
    void windowEdge();
    void painterDrawsBevelsAndStylesControls();
    void painterLeavesOptOutsAndTimersAlone();
    void painterRestoresPenAndUnit();
    void hiddenControlTakesPartOnceShown();
};

// The bevel lies outside the control by its own width, and a black outline one pixel further out.
// For width 2 the left line is at 20 - 2 = 18 and the right one at 20 + 40 + 2 = 62, with the
// outline at 17 and 63. The order is part of the expectation: top, left, bottom, right of the
// bevel, then the same for the outline.
void TestDraw3D::controlBevel_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<std::vector<Draw3DLine>>("lines");

    // One control at 20, 30, size 40 x 10.
    QTest::newRow("inset, width 1")
        << 0 << 1
        << std::vector<Draw3DLine>{
               {19, 29, 61, 29, 1, Dark},  {19, 29, 19, 41, 1, Dark},  {19, 41, 61, 41, 1, Light},
               {61, 29, 61, 41, 1, Light}, {18, 28, 62, 28, 1, Black}, {18, 28, 18, 42, 1, Black},
               {18, 42, 62, 42, 1, Black}, {62, 28, 62, 42, 1, Black},
           };
    QTest::newRow("raised, width 2")
        << 1 << 2
        << std::vector<Draw3DLine>{
               {18, 28, 62, 28, 2, Light}, {18, 28, 18, 42, 2, Light}, {18, 42, 62, 42, 2, Dark},
               {62, 28, 62, 42, 2, Dark},  {17, 27, 63, 27, 1, Black}, {17, 27, 17, 43, 1, Black},
               {17, 43, 63, 43, 1, Black}, {63, 27, 63, 43, 1, Black},
           };
    QTest::newRow("width 0 draws 1 pixel")
        << 0 << 0
        << std::vector<Draw3DLine>{
               {19, 29, 61, 29, 1, Dark},  {19, 29, 19, 41, 1, Dark},  {19, 41, 61, 41, 1, Light},
               {61, 29, 61, 41, 1, Light}, {18, 28, 62, 28, 1, Black}, {18, 28, 18, 42, 1, Black},
               {18, 42, 62, 42, 1, Black}, {62, 28, 62, 42, 1, Black},
           };
    // Width 7 is cut to 3, and that value also sets the distance: 20 - 3 = 17. A style other than
    // 0 need not be 1 to count as raised.
    QTest::newRow("width 7 draws 3 pixels, style -1 raised")
        << -1 << 7
        << std::vector<Draw3DLine>{
               {17, 27, 63, 27, 3, Light}, {17, 27, 17, 43, 3, Light}, {17, 43, 63, 43, 3, Dark},
               {63, 27, 63, 43, 3, Dark},  {16, 26, 64, 26, 1, Black}, {16, 26, 16, 44, 1, Black},
               {16, 44, 64, 44, 1, Black}, {64, 26, 64, 44, 1, Black},
           };
}

void TestDraw3D::controlBevel() {
    QFETCH(int, style);
    QFETCH(int, width);
    QFETCH(std::vector<Draw3DLine>, lines);

    const Draw3DPlan plan = Draw3D(noEdgeWindow({control(20, 30, 40, 10)}), style, width);
    QCOMPARE(plan.lines, lines);
    // The plan names controls by their index in the window's list.
    QCOMPARE(plan.styled, std::vector<int>{0});
}

// The tag is compared as a whole and without regard to case, so "no3d" opts out while "NO3D " with
// its trailing blank does not.
void TestDraw3D::whichControlsTakePart_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("takesPart");

    const int plain = static_cast<int>(Draw3DControl::Kind::Control);
    QTest::newRow("plain control") << QString() << true << plain << true;
    QTest::newRow("other tag") << QStringLiteral("GROUP") << true << plain << true;
    QTest::newRow("NO3D") << QStringLiteral("NO3D") << true << plain << false;
    QTest::newRow("no3d in lower case") << QStringLiteral("no3d") << true << plain << false;
    QTest::newRow("No3d mixed") << QStringLiteral("No3d") << true << plain << false;
    QTest::newRow("NO3D with a blank") << QStringLiteral("NO3D ") << true << plain << true;
    QTest::newRow("hidden") << QString() << false << plain << false;
    QTest::newRow("menu") << QString() << true << static_cast<int>(Draw3DControl::Kind::Menu)
                          << false;
    QTest::newRow("timer") << QString() << true << static_cast<int>(Draw3DControl::Kind::NoRect)
                           << false;
}

void TestDraw3D::whichControlsTakePart() {
    QFETCH(QString, tag);
    QFETCH(bool, visible);
    QFETCH(int, kind);
    QFETCH(bool, takesPart);

    // An opted-out control comes first, so the tested one has index 1. An index that counted only
    // the controls taking part would show up as 0.
    Draw3DControl other = control(100, 50, 10, 10, QStringLiteral("NO3D"));
    Draw3DControl tested = control(20, 30, 40, 10, tag, visible);
    tested.kind = static_cast<Draw3DControl::Kind>(kind);
    const Draw3DPlan plan = Draw3D(noEdgeWindow({other, tested}), 0, 1);
    QCOMPARE(plan.styled, takesPart ? std::vector<int>{1} : std::vector<int>{});
    // Four bevel lines and four outline lines for a control that takes part.
    QCOMPARE(plan.lines.size(), size_t(takesPart ? 8 : 0));
}

// The window edge lies inside the window. With width 2 the top and left lines are 3 pixels wide at
// coordinate 1, while the bottom and right lines are 2 wide at height - 2 = 98 and width - 2 =
// 298. The outline runs along the outermost pixels, 0 to 299 and 0 to 99.
void TestDraw3D::windowEdge_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<std::vector<Draw3DLine>>("lines");

    // A window of 300 x 100 pixels; its controls all carry "NO3D".
    QTest::newRow("inset") << 0 << QString()
                           << std::vector<Draw3DLine>{
                                  {1, 1, 297, 1, 3, Dark},    {1, 1, 1, 97, 3, Dark},
                                  {1, 98, 298, 98, 2, Light}, {298, 1, 298, 98, 2, Light},
                                  {0, 0, 299, 0, 1, Black},   {0, 0, 0, 99, 1, Black},
                                  {0, 99, 299, 99, 1, Black}, {299, 0, 299, 99, 1, Black},
                              };
    QTest::newRow("raised") << 1 << QStringLiteral("group")
                            << std::vector<Draw3DLine>{
                                   {1, 1, 297, 1, 3, Light},   {1, 1, 1, 97, 3, Light},
                                   {1, 98, 298, 98, 2, Dark},  {298, 1, 298, 98, 2, Dark},
                                   {0, 0, 299, 0, 1, Black},   {0, 0, 0, 99, 1, Black},
                                   {0, 99, 299, 99, 1, Black}, {299, 0, 299, 99, 1, Black},
                               };
    QTest::newRow("window tagged no3d") << 0 << QStringLiteral("nO3d") << std::vector<Draw3DLine>{};
}

void TestDraw3D::windowEdge() {
    QFETCH(int, style);
    QFETCH(QString, tag);
    QFETCH(std::vector<Draw3DLine>, lines);

    // The only control opts out, so the lines in the plan can only come from the window itself.
    const Draw3DWindow window{300, 100, tag, {control(10, 10, 50, 20, QStringLiteral("NO3D"))}};
    const Draw3DPlan plan = Draw3D(window, style, 2);
    QCOMPARE(plan.lines, lines);
    QVERIFY(plan.styled.empty());
}

// The window is never shown, so its children do not count as visible to Qt either; they must take
// part all the same, because nobody has hidden them.
void TestDraw3D::painterDrawsBevelsAndStylesControls() {
    QWidget window;
    window.resize(300, 120);
    auto *label = new QLabel(QStringLiteral("framed"), &window);
    label->setFrameShape(QFrame::Box);
    label->setGeometry(40, 40, 100, 30);
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(160, 40, 100, 30);

    QImage image(window.size(), QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    paintDraw3D(&window, painter, Bevel::Inset, 2);
    painter.end();

    // The label's inset bevel: dark above, light below, a black outline outside.
    QCOMPARE(rgbAt(image, 80, 38), Dark);
    // The label ends at 40 + 30 = 70, so its lower bevel line is at 72; the upper one is at 40 - 2
    // = 38.
    QCOMPARE(rgbAt(image, 80, 72), Light);
    QCOMPARE(rgbAt(image, 80, 37), Black);
    QCOMPARE(rgbAt(image, 80, 50), 0x00FF00u); // the control itself is not painted over
    // The window's inset edge.
    QCOMPARE(rgbAt(image, 150, 2), Dark);
    QCOMPARE(rgbAt(image, 150, 117), Light);
    // The 3-pixel dark line at coordinate 1 reaches row 0 too. The outline comes later in the plan
    // and must cover it there; drawn first, it would be lost.
    QCOMPARE(rgbAt(image, 150, 0), Black);
    QCOMPARE(rgbAt(image, 299, 60), Black);

    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    QVERIFY(!edit->hasFrame());
    QCOMPARE(label->palette().color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(192, 192, 192));
    QVERIFY(label->autoFillBackground());

    // A later background of the window's own choice is kept.
    QPalette white = edit->palette();
    white.setColor(QPalette::Base, Qt::white);
    // Painting happens again and again, so a repeated pass must not put the gray back over a color
    // set since the first one.
    edit->setPalette(white);
    QImage again(window.size(), QImage::Format_RGB32);
    QPainter second(&again);
    paintDraw3D(&window, second, Bevel::Inset, 2);
    second.end();
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
}

// Covers the cases that must leave no trace: a tagged window, a tagged label, a menu and a child
// object that is no widget. Both the pixels and the label's own look have to stay as they were.
void TestDraw3D::painterLeavesOptOutsAndTimersAlone() {
    QWidget window;
    window.setProperty("tag", QStringLiteral("No3D"));
    window.resize(200, 100);
    auto *optedOut = new QLabel(&window);
    optedOut->setProperty("tag", QStringLiteral("no3d"));
    optedOut->setFrameShape(QFrame::Box);
    optedOut->setGeometry(20, 20, 50, 20);
    auto *timer = new QTimer(&window);
    // The long interval keeps the timer from firing during the test, so it is still active at the
    // end unless the painting stops it.
    timer->start(100000);
    auto *menu = new QMenu(&window);
    menu->setGeometry(100, 20, 50, 50);

    QImage image(window.size(), QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    paintDraw3D(&window, painter, Bevel::Raised, 1);
    painter.end();

    QImage untouched(window.size(), QImage::Format_RGB32);
    untouched.fill(Qt::green);
    QCOMPARE(image, untouched);
    QCOMPARE(optedOut->frameShape(), QFrame::Box);
    QVERIFY(!optedOut->autoFillBackground());
    QVERIFY(timer->isActive());
}

void TestDraw3D::painterRestoresPenAndUnit() {
    QWidget window;
    // An ordinary label makes sure that bevel lines are really drawn and the pen is really changed
    // in between.
    window.resize(200, 100);
    (new QLabel(&window))->setGeometry(20, 20, 50, 20);

    QImage image(window.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::blue, 5));
    painter.scale(2, 2);
    // The transform is taken after scaling, so the check fails both when the painter's unit is
    // left changed and when it is reset to the identity.
    const QTransform transform = painter.transform();
    paintDraw3D(&window, painter, Bevel::Inset, 3);
    QCOMPARE(painter.pen().widthF(), 5.0);
    QCOMPARE(painter.pen().color(), QColor(Qt::blue));
    QCOMPARE(painter.transform(), transform);
}

void TestDraw3D::hiddenControlTakesPartOnceShown() {
    QWidget window;
    window.resize(200, 100);
    auto *label = new QLabel(&window);
    label->setGeometry(20, 20, 50, 20);
    label->setFrameShape(QFrame::Box);
    label->hide();

    // Each call paints into a fresh green image, so no line from an earlier call can remain. The
    // window is tagged to keep its own edge out, which leaves the label as the sole source of
    // lines.
    const auto paint = [&window] {
        QImage image(window.size(), QImage::Format_RGB32);
        image.fill(Qt::green);
        window.setProperty("tag", QStringLiteral("NO3D"));
        QPainter painter(&image);
        paintDraw3D(&window, painter, Bevel::Inset, 1);
        return image;
    };
    QCOMPARE(rgbAt(paint(), 40, 19), 0x00FF00u);
    QCOMPARE(label->frameShape(), QFrame::Box);
    // The parent is still not shown, so this only takes back the explicit hide, and that alone
    // must bring the label in.
    label->show();
    // The label's top is at 20 and the bevel is one pixel wide, so its upper line is at row 19.
    QCOMPARE(rgbAt(paint(), 40, 19), Dark);
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestDraw3D)
#include "tst_draw3d.moc"
