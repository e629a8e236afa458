/*
 * Pictures the program's windows under the usual desktop and again under a changed palette or
 * font, and fails if any pixel differs. Palette runs go through grabUnder, which sets the
 * application's palette, has grab make and picture a new window, then puts back the palette saved
 * by initTestCase. Font runs call grab directly, before and after changing the font. Both pass
 * their two pictures to compare. Palette and font belong to the whole application, so a run must
 * restore them before the next one starts.
 */
#include "dialogs/mbox3d.h"
#include "support/ui/program_windows.h"
#include "view/form_main.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {

enum class Desktop {
    Dark,        ///< every role in every group set, light text on dark
    DarkPartial, ///< only the window and text roles set: the rest from the default
};

/// A dark desktop palette, as a dark desktop theme gives the program.
QPalette darkPalette(Desktop desktop) {
    const QColor back(0x35, 0x35, 0x35), text(0xEE, 0xEE, 0xEE);
    QPalette palette;
    if (desktop == Desktop::DarkPartial) {
        // Starts from the palette in force. The argument is built before grabUnder sets anything,
        // so that is still the default one, and the roles not named below keep its colours.
        palette = QPalette(QApplication::palette());
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, back);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, text);
        return palette;
    }
    // Every role of every group: by turns the light text colour and darker greys.
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = static_cast<QPalette::ColorRole>(r);
        // NoRole lies below NColorRoles, so the loop meets it, but it stands for no colour.
        if (role == QPalette::NoRole)
            continue;
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, r % 2 ? back.darker(100 + 10 * r) : text);
    }
    // Set after the loop, which gives even roles the text colour: Window is role 10 and would
    // otherwise be as light as the text on it.
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        palette.setColor(role, back);
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

/// The window's picture as the user sees it (the main window's without the
/// desktop's menu bar). The message box's title takes the desktop's colours by
/// design: it is painted over in the picture.
QImage grab(ProgramWindow which) {
    // A new set of windows for each picture, so nothing carries over from an earlier palette or
    // font. The picture is a QImage of its own and outlives them.
    ProgramWindows windows;
    QWidget *window = windows.make(which);
    // The cast is unchecked and relies on make returning a FormMain for Main.
    if (which == ProgramWindow::Main)
        return static_cast<FormMain *>(window)->centralWidget()->grab().toImage();
    window->show();
    QImage picture = window->grab().toImage();
    if (auto *box = qobject_cast<MBox3D *>(window)) {
        QPainter painter(&picture);
        // Both pictures get the same patch, so the title's colours cannot differ, while a title
        // that moved or changed its size still would.
        painter.fillRect(box->titleLabel()->geometry(), Qt::magenta);
    }
    return picture;
}

} // namespace

// Lets the enums travel through addColumn and QFETCH. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ProgramWindow)
Q_DECLARE_METATYPE(Desktop)

class TestWindowColours : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void looksTheSameOnADarkDesktop_data();
    void looksTheSameOnADarkDesktop();
    void dialogsLookTheSameWithALargeDesktopFont_data();
    void dialogsLookTheSameWithALargeDesktopFont();

private:
    QImage grabUnder(const QPalette &palette, ProgramWindow which);
    static void compare(const QImage &light, const QImage &dark);

    QPalette default_;
};

void TestWindowColours::initTestCase() {
    // Taken before any test changes the palette, as grabUnder returns to this copy after each
    // picture.
    default_ = QApplication::palette();
    // A steady text cursor: both pictures show it alike.
    QApplication::setCursorFlashTime(0);
}

QImage TestWindowColours::grabUnder(const QPalette &palette, ProgramWindow which) {
    // The palette is set before grab makes the window, so colours read during construction come
    // from it as well as those read while painting.
    QApplication::setPalette(palette);
    QImage picture = grab(which);
    QApplication::setPalette(default_);
    return picture;
}

void TestWindowColours::looksTheSameOnADarkDesktop_data() {
    QTest::addColumn<ProgramWindow>("window");
    QTest::addColumn<Desktop>("desktop");
    const struct {
        const char *name;
        ProgramWindow window;
    } windows[] = {
        {"find", ProgramWindow::Find},
        {"go to", ProgramWindow::GoTo},
        {"print", ProgramWindow::Print},
        {"help", ProgramWindow::Help},
        {"message box", ProgramWindow::MessageBox},
        {"about", ProgramWindow::About},
        {"splash", ProgramWindow::Splash},
        {"inspector", ProgramWindow::Inspector},
        {"results", ProgramWindow::Results},
        {"main window", ProgramWindow::Main},
    };
    // Two rows for each window, one per kind of dark desktop: ten windows give twenty runs.
    for (const auto &w : windows) {
        QTest::addRow("%s, dark", w.name) << w.window << Desktop::Dark;
        QTest::addRow("%s, dark with roles missing", w.name) << w.window << Desktop::DarkPartial;
    }
}

void TestWindowColours::looksTheSameOnADarkDesktop() {
    QFETCH(ProgramWindow, window);
    QFETCH(Desktop, desktop);
    compare(grabUnder(default_, window), grabUnder(darkPalette(desktop), window));
}

void TestWindowColours::dialogsLookTheSameWithALargeDesktopFont_data() {
    QTest::addColumn<ProgramWindow>("window");
    QTest::newRow("find") << ProgramWindow::Find;
    QTest::newRow("go to") << ProgramWindow::GoTo;
    QTest::newRow("print") << ProgramWindow::Print;
    QTest::newRow("about") << ProgramWindow::About;
    QTest::newRow("inspector") << ProgramWindow::Inspector;
    QTest::newRow("results") << ProgramWindow::Results;
}

void TestWindowColours::dialogsLookTheSameWithALargeDesktopFont() {
    // A desktop theme's font of 14 pt must not cut the captions of the
    // dialogs laid out at the design's size.
    QFETCH(ProgramWindow, window);
    const QImage usual = grab(window);
    const QFont desktopFont = QApplication::font();
    QFont large = desktopFont;
    large.setPointSize(14);
    QApplication::setFont(large);
    // This window is made after the font change, so it is laid out under the 14 pt font from the
    // start.
    const QImage withLarge = grab(window);
    // Restored before the comparison, so the next row starts with the usual font whatever compare
    // finds.
    QApplication::setFont(desktopFont);
    compare(usual, withLarge);
}

// A failed check here returns from compare only, not from the test that called it, so callers make
// it their last step.
void TestWindowColours::compare(const QImage &light, const QImage &dark) {
    QVERIFY(!light.isNull());
    // Sizes must agree first, because the loops below use the bounds of light to read both
    // pictures.
    QCOMPARE(dark.size(), light.size());
    // The pixel walk runs only after a mismatch, to say how many pixels differ and where.
    if (dark != light) {
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < light.height(); ++y) {
            for (int x = 0; x < light.width(); ++x) {
                if (light.pixel(x, y) == dark.pixel(x, y))
                    continue;
                // The old count is tested, so only the first difference is kept: the topmost one,
                // and the leftmost in its row.
                if (differing++ == 0)
                    first = QPoint(x, y);
            }
        }
        QFAIL(qPrintable(
            QStringLiteral("%1 pixels differ, the first at (%2, %3): %4 on the "
                           "usual desktop, %5 on the other one")
                .arg(differing)
                .arg(first.x())
                .arg(first.y())
                .arg(QColor(light.pixel(first)).name(), QColor(dark.pixel(first)).name())));
    }
}

QTEST_MAIN(TestWindowColours)
#include "tst_window_colours.moc"
