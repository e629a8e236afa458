#include "app/form_logo.h"
#include "app/nibbler_app.h"
#include "dialogs/form_about.h"
#include "dialogs/form_help.h"
#include "dialogs/mbox3d.h"
#include "dialogs/system_info.h"
#include "print/form_print.h"
#include "search/form_search.h"
#include "search/search_engine.h"
#include "support/recorders.h"
#include "support/viewer_rig.h"
#include "view/form_goto.h"
#include "view/form_main.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <functional>
#include <memory>

namespace {

enum class Window { Find, GoTo, Print, Help, MessageBox, About, Splash, Main };

enum class Desktop {
    Dark,        ///< every role in every group set, light text on dark
    DarkPartial, ///< only the window and text roles set: the rest from the default
};

/// A dark desktop palette, as a dark desktop theme gives the program.
QPalette darkPalette(Desktop desktop) {
    const QColor back(0x35, 0x35, 0x35), text(0xEE, 0xEE, 0xEE);
    QPalette palette;
    if (desktop == Desktop::DarkPartial) {
        palette = QPalette(QApplication::palette());
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
            palette.setColor(role, back);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, text);
        return palette;
    }
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
        const auto role = static_cast<QPalette::ColorRole>(r);
        if (role == QPalette::NoRole)
            continue;
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, r % 2 ? back.darker(100 + 10 * r) : text);
    }
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        palette.setColor(role, back);
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

/// Everything a window of the program needs, made afresh for each grab.
struct Program {
    Program() { rig.openViewedFile(QCoreApplication::applicationFilePath().toLocal8Bit()); }

    /// The window's picture as the user sees it (the main window's without the
    /// desktop's menu bar). The message box's title takes the desktop's colours
    /// by design: it is painted over in the picture.
    QImage grab(Window which) {
        QWidget *window = make(which);
        if (which == Window::Main)
            return static_cast<FormMain *>(window)->centralWidget()->grab().toImage();
        window->show();
        QImage picture = window->grab().toImage();
        if (auto *box = qobject_cast<MBox3D *>(window)) {
            QPainter painter(&picture);
            painter.fillRect(box->titleLabel()->geometry(), Qt::magenta);
        }
        return picture;
    }

    QWidget *make(Window which) {
        switch (which) {
        case Window::Find:
            owned = std::make_unique<FormSearch>(rig.st, engine, rig.messages, rig.ui);
            break;
        case Window::GoTo:
            owned = std::make_unique<FormGoTo>(rig.scroller);
            break;
        case Window::Print:
            owned = std::make_unique<FormPrint>(rig.st, rig.renderer, rig.messages);
            break;
        case Window::Help:
            owned = std::make_unique<FormHelp>();
            break;
        case Window::MessageBox:
            owned = std::make_unique<MBox3D>(QStringLiteral("File Open Error\r\nNo such file"), 48,
                                             QStringLiteral("Error!"), 0);
            break;
        case Window::About:
            owned = std::make_unique<FormAbout>(SystemFacts{6, 1, true, true, 123456789});
            break;
        case Window::Splash:
            owned = std::make_unique<FormLogo>(rig.st);
            break;
        case Window::Main:
            app = std::make_unique<NibblerApp>(std::make_unique<RecordingMessages>(),
                                               std::make_unique<FaultyFileSystem>(), QByteArray());
            return app->mainWindow();
        }
        return owned.get();
    }

    ViewerRig rig;
    SearchEngine engine{rig.st, rig.renderer, rig.messages, rig.ui};
    std::unique_ptr<NibblerApp> app;
    std::unique_ptr<QWidget> owned;
};

} // namespace

Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(Desktop)

class TestWindowColours : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void looksTheSameOnADarkDesktop_data();
    void looksTheSameOnADarkDesktop();

private:
    QImage grabUnder(const QPalette &palette, Window which);

    QPalette default_;
};

void TestWindowColours::initTestCase() {
    default_ = QApplication::palette();
    // A steady text cursor: both pictures show it alike.
    QApplication::setCursorFlashTime(0);
}

QImage TestWindowColours::grabUnder(const QPalette &palette, Window which) {
    QApplication::setPalette(palette);
    QImage picture = Program().grab(which);
    QApplication::setPalette(default_);
    return picture;
}

void TestWindowColours::looksTheSameOnADarkDesktop_data() {
    QTest::addColumn<Window>("window");
    QTest::addColumn<Desktop>("desktop");
    const struct {
        const char *name;
        Window window;
    } windows[] = {
        {"find", Window::Find},
        {"go to", Window::GoTo},
        {"print", Window::Print},
        {"help", Window::Help},
        {"message box", Window::MessageBox},
        {"about", Window::About},
        {"splash", Window::Splash},
        {"main window", Window::Main},
    };
    for (const auto &w : windows) {
        QTest::addRow("%s, dark", w.name) << w.window << Desktop::Dark;
        QTest::addRow("%s, dark with roles missing", w.name) << w.window << Desktop::DarkPartial;
    }
}

void TestWindowColours::looksTheSameOnADarkDesktop() {
    QFETCH(Window, window);
    QFETCH(Desktop, desktop);
    const QImage light = grabUnder(default_, window);
    const QImage dark = grabUnder(darkPalette(desktop), window);
    QVERIFY(!light.isNull());
    QCOMPARE(dark.size(), light.size());
    if (dark != light) {
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < light.height(); ++y) {
            for (int x = 0; x < light.width(); ++x) {
                if (light.pixel(x, y) == dark.pixel(x, y))
                    continue;
                if (differing++ == 0)
                    first = QPoint(x, y);
            }
        }
        QFAIL(qPrintable(
            QStringLiteral("%1 pixels differ, the first at (%2, %3): %4 on the "
                           "default palette, %5 on the dark one")
                .arg(differing)
                .arg(first.x())
                .arg(first.y())
                .arg(QColor(light.pixel(first)).name(), QColor(dark.pixel(first)).name())));
    }
}

QTEST_MAIN(TestWindowColours)
#include "tst_window_colours.moc"
