/*
 * Drives the find dialog through its own controls and checks the outcome in the search engine, the
 * recorded beeps and message boxes, and the painted pixels. A test builds a fixture with an open
 * sample file, puts a FormSearch on the fixture's engine, then clicks or types and reads the state
 * straight afterwards. The engine outlives a dialog, so several tests ask it for the shown hit, or
 * call FindNext, after the dialog has closed. Test functions share no state: the fixture is local
 * to the function, so beep and box counts start afresh.
 */
#include "search/form_search.h"
#include "support/ui/search_fixture.h"
#include "support/ui/window_checks.h"

#include "app/form_metrics.h"
#include "view/display_surface.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {
/// The find dialog over a fixture whose file is open, shown (not exec'd),
/// after a search that Find next could go on with (a hit at 0x5000, the
/// thumb on another page than the "Hello" at 0x4000's).
struct Dialog {
    // The order matters: the file must be open before newSearch, and the form comes after that
    // search because building a FormSearch ends it. The controls are looked up by object name, so
    // renaming one in the form leaves a null pointer here and the first use of it crashes.
    Dialog() {
        f.open(sampleFile());
        f.newSearch(QByteArray("\x04\x14", 2), 0);
        form = std::make_unique<FormSearch>(f.engine);
        form->show();
        text = form->findChild<QLineEdit *>(QStringLiteral("Inp_Search_Text"));
        begin = form->findChild<QPushButton *>(QStringLiteral("Search_Button_OK"));
        cancel = form->findChild<QPushButton *>(QStringLiteral("Search_Button_Cancel"));
        hex = form->findChild<QRadioButton *>(QStringLiteral("Option_Hex"));
        character = form->findChild<QRadioButton *>(QStringLiteral("Option_Char"));
        ignoreCase = form->findChild<QCheckBox *>(QStringLiteral("Check_Case"));
    }
    // setText replaces whatever was in the box, and click() runs the connected slots before it
    // returns, so callers can check the result on the next line.
    void search(const QString &typed) {
        text->setText(typed);
        begin->click();
    }

    // Must stay declared before form: members are destroyed in reverse order, so the form goes
    // while the engine it was built on still exists.
    SearchFixture f;
    std::unique_ptr<FormSearch> form;
    // These point at child widgets that belong to form. They are not deleted here and hold as long
    // as form does, closed or not.
    QLineEdit *text = nullptr;
    QPushButton *begin = nullptr;
    QPushButton *cancel = nullptr;
    QRadioButton *hex = nullptr;
    QRadioButton *character = nullptr;
    QCheckBox *ignoreCase = nullptr;
};
} // namespace

// Qt Test runs the private slots as tests; one ending in _data fills the table for its namesake,
// which then runs once per row.
class TestFormSearch : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void freshDialogResetsSearch();
    void tabOrderAndButtons();
    void modesAndIgnoreCase_data();
    void modesAndIgnoreCase();
    void textToCorrectKeepsDialogOpen_data();
    void textToCorrectKeepsDialogOpen();
    void hitClosesDialogBeforeThumbMoves();
    void noHitSaysSoAndCloses();
    void enterPressesBeginButIsNotTyped();
    void escapeAndCancelEndTheSearch();
    void cancelAfterHitEndsFindNextAndRed();
    void closingByFrameHasNoEffect();
    void paintsInsetEdgeAndIsCentred();
    void ignoreCaseCaptionReads_data();
    void ignoreCaseCaptionReads();
};

void TestFormSearch::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Compared with geometry(), so the position is relative to the control's parent widget, not to
    // the screen.
    QTest::addColumn<QRect>("place");

    QTest::newRow("label") << "Label_Enter_Search"
                           << "Enter search text..." << twRect(240, 180, 4035, 255);
    QTest::newRow("text box") << "Inp_Search_Text"
                              << "" << twRect(240, 540, 4035, 360);
    QTest::newRow("Begin") << "Search_Button_OK"
                           << "Begin" << twRect(1110, 1170, 975, 375);
    QTest::newRow("Cancel") << "Search_Button_Cancel"
                            << "Cancel" << twRect(2400, 1170, 975, 375);
    QTest::newRow("Hexadecimal") << "Option_Hex"
                                 << "Hexadecimal" << twRect(4500, 585, 1440, 315);
    QTest::newRow("Character") << "Option_Char"
                               << "Character" << twRect(4500, 135, 1440, 315);
    QTest::newRow("Ignore Case") << "Check_Case"
                                 << "Ignore Case" << twRect(4500, 1065, 1440, 315);
}

void TestFormSearch::layout() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, place);

    Dialog d;
    QCOMPARE(d.form->windowTitle(), QStringLiteral("Nibbler Find"));
    QCOMPARE(d.form->size(), QSize(tw(6072), tw(1656)));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(d.form->minimumSize(), d.form->maximumSize());
    QVERIFY(!(d.form->windowFlags() & Qt::WindowMinMaxButtonsHint));
    auto *control = d.form->findChild<QWidget *>(name);
    // A failed QVERIFY returns from the function, so the lines below never use a null control.
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    QCOMPARE(control->property("tag").toString(), QStringLiteral("NO3D"));
    QVERIFY(!control->accessibleName().isEmpty());
    // QLabel, QAbstractButton and QLineEdit have no common text() accessor, hence the casts. The
    // QAbstractButton branch serves push buttons, radio buttons and the check box alike. For the
    // text box the expected caption is empty, which checks that it starts without text.
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        shown = edit->text();
    QCOMPARE(shown, caption);
}

/// A new dialog ends the search before it: no red line, Find next disabled
/// and only a beep; character mode, ignoring case, an empty text.
void TestFormSearch::freshDialogResetsSearch() {
    // Uses the bare fixture instead of Dialog, because the search has to be seen alive before the
    // form exists. The form is never shown here, so it is the constructor that must do the
    // resetting.
    SearchFixture f;
    f.open(sampleFile());
    QCOMPARE(f.newSearch("Hello", 0), SearchController::Outcome::Found);
    QVERIFY(f.findNextEnabled());
    FormSearch form(f.engine);
    QVERIFY(!f.engine.shownHit());
    QVERIFY(!f.findNextEnabled());
    auto *ignoreCase = form.findChild<QCheckBox *>(QStringLiteral("Check_Case"));
    QVERIFY(ignoreCase->isChecked() && ignoreCase->isEnabled());
    QVERIFY(form.findChild<QRadioButton *>(QStringLiteral("Option_Char"))->isChecked());
    QVERIFY(!form.findChild<QRadioButton *>(QStringLiteral("Option_Hex"))->isChecked());
    QVERIFY(form.findChild<QLineEdit *>(QStringLiteral("Inp_Search_Text"))->text().isEmpty());
    QVERIFY(f.messages.boxes.empty());
    // Dropping the earlier drawing leaves the operations of this one redraw. The count of 16
    // proves that the page was drawn; without it, an empty redRows() could also mean that nothing
    // was painted.
    f.surface.ops.clear();
    f.renderer.RedrawPage();
    QCOMPARE(f.surface.textOps().size(), size_t(16));
    QVERIFY(f.redRows().empty());
    f.engine.FindNext();
    QCOMPARE(f.messages.beeps, 1);
    QVERIFY(f.messages.boxes.empty());
}

void TestFormSearch::tabOrderAndButtons() {
    Dialog d;
    // focusWidget() names the child that would have the focus within the window, so the check
    // doesn't depend on the test window being active.
    QCOMPARE(d.form->focusWidget(), d.text);
    const QStringList expected = {"Inp_Search_Text", "Search_Button_OK", "Search_Button_Cancel",
                                  "Option_Hex",      "Option_Char",      "Check_Case"};
    QStringList chain;
    QWidget *w = d.text;
    // Walks the focus chain from the text box for as many steps as there are names, so an extra
    // widget in between shifts the rest and fails the comparison.
    for (int i = 0; i < expected.size(); ++i, w = w->nextInFocusChain())
        chain << w->objectName();
    QCOMPARE(chain, expected);
    QVERIFY(d.begin->isDefault());
    QVERIFY(!d.cancel->isDefault());
    const QFont font = d.text->font();
    QVERIFY(font.bold());
    // QCOMPARE compares floating-point values with a tolerance, so 9.6 need not be matched bit for
    // bit.
    QCOMPARE(font.pointSizeF(), 9.6);
    QCOMPARE(d.text->palette().color(QPalette::Base), QColor(192, 192, 192));
    QCOMPARE(d.form->palette().color(QPalette::Window), QColor(192, 192, 192));
}

void TestFormSearch::modesAndIgnoreCase_data() {
    QTest::addColumn<QStringList>("clicks"); // the controls clicked, in turn
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found"); // "hello" found in the file's "Hello"
    QTest::newRow("fresh: ignoring case") << QStringList{} << true << true << "hello" << true;
    QTest::newRow("cleared: exact")
        << QStringList{"Check_Case"} << false << true << "hello" << false;
    QTest::newRow("ticked again") << QStringList{"Check_Case", "Check_Case"} << true << true
                                  << "hello" << true;
    // A hexadecimal search compares bytes exactly: 68 is "h", not "H".
    QTest::newRow("Hexadecimal: cleared, disabled")
        << QStringList{"Option_Hex"} << false << false << "68656c6c6f" << false;
    // 48 65 6c 6c 6f are the bytes of "Hello" as the file has it, so the exact comparison succeeds
    // where the row above, starting with 68, fails.
    QTest::newRow("Hexadecimal, the same bytes")
        << QStringList{"Option_Hex"} << false << false << "48656c6c6f" << true;
    QTest::newRow("back to Character: ticked, enabled")
        << QStringList{"Option_Hex", "Option_Char"} << true << true << "hello" << true;
    // Three clicks: the first clears the box, the second disables it, and the third must tick it
    // again instead of bringing back the cleared state. "hello" then matches "Hello".
    QTest::newRow("ticked on Character even after the user cleared it")
        << QStringList{"Check_Case", "Option_Hex", "Option_Char"} << true << true << "hello"
        << true;
}

/// The mode buttons and Ignore Case as they show, and the search Begin then
/// starts: exact or ignoring case as the box says.
void TestFormSearch::modesAndIgnoreCase() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, ticked);
    QFETCH(bool, enabled);
    QFETCH(QString, typed);
    QFETCH(bool, found);
    Dialog d;
    // The names are taken as QAbstractButton, which fits radio buttons and the check box; click()
    // toggles them as a user would, so the form's own slots run.
    for (const QString &name : clicks)
        d.form->findChild<QAbstractButton *>(name)->click();
    QCOMPARE(d.ignoreCase->isChecked(), ticked);
    QCOMPARE(d.ignoreCase->isEnabled(), enabled);
    // The enabled column doubles as the expected mode, since Ignore Case is available in Character
    // mode and disabled in Hexadecimal.
    QCOMPARE(d.hex->isChecked(), !enabled);
    QCOMPARE(d.character->isChecked(), enabled);
    d.search(typed);
    // A hit is five bytes at 0x4000. In the rows without one, nullopt also shows that no earlier
    // hit is left over, and the single message box below is the report of the failure.
    QCOMPARE(d.f.engine.shownHit(),
             found ? std::optional<SearchHit>(SearchHit{0x4000, 5}) : std::nullopt);
    QCOMPARE(d.f.messages.boxes.size(), size_t(found ? 0 : 1));
    QVERIFY(!d.form->isVisible());
}

void TestFormSearch::textToCorrectKeepsDialogOpen_data() {
    QTest::addColumn<bool>("hexMode");
    QTest::addColumn<QString>("typed");
    // An empty string here means that no message box is expected, just the beep.
    QTest::addColumn<QString>("box");
    QTest::newRow("blanks only: a beep") << false << "   "
                                         << "";
    QTest::newRow("invalid hex: a blank inside a pair") << true << "4 1 42"
                                                        << "Hex value invalid";
}

void TestFormSearch::textToCorrectKeepsDialogOpen() {
    QFETCH(bool, hexMode);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    Dialog d;
    if (hexMode)
        d.hex->click();
    d.search(typed);
    // Both rows beep once; the invalid hex row shows its message box as well.
    QCOMPARE(d.f.messages.beeps, 1);
    QCOMPARE(d.f.messages.boxes.size(), size_t(box.isEmpty() ? 0 : 1));
    if (!box.isEmpty())
        QCOMPARE(d.f.messages.boxes[0].text, box);
    QVERIFY(d.form->isVisible());
    // The rejected text must stay as typed and have the focus again, so that the user can correct
    // it in place.
    QCOMPARE(d.text->text(), typed);
    QCOMPARE(d.form->focusWidget(), d.text);
}

void TestFormSearch::hitClosesDialogBeforeThumbMoves() {
    Dialog d;
    // Starts as true so that the test also fails if the thumb never moves and the callback below
    // doesn't run.
    bool visibleAtThumbMove = true;
    // The fixture's own handler is copied first and called from the replacement, so scrolling
    // works as usual while the dialog's visibility is recorded.
    const std::function<void(int)> scroller = d.f.ui.onScrollChange;
    d.f.ui.onScrollChange = [&](int value) {
        visibleAtThumbMove = d.form->isVisible();
        scroller(value);
    };
    d.search(QStringLiteral("hello"));

    QVERIFY(!visibleAtThumbMove);
    // The result code tells the two endings apart: Accepted after a hit, Rejected after a search
    // without one or a cancel.
    QCOMPARE(d.form->result(), int(QDialog::Accepted));
    QVERIFY(d.f.findNextEnabled());
}

void TestFormSearch::noHitSaysSoAndCloses() {
    Dialog d;
    d.search(QStringLiteral("absent"));
    QCOMPARE(d.f.messages.boxes.size(), size_t(1));
    QCOMPARE(d.f.messages.boxes[0].text, QStringLiteral("Search Unsuccessful"));
    QVERIFY(!d.form->isVisible());
    QCOMPARE(d.form->result(), int(QDialog::Rejected));
}

void TestFormSearch::enterPressesBeginButIsNotTyped() {
    Dialog d;
    d.text->setText(QStringLiteral("Hello"));
    // The key goes to the text box, not to Begin. QLineEdit lets Return pass on to the dialog,
    // which presses its default button, so this depends on Begin being the default.
    QTest::keyClick(d.text, Qt::Key_Return);
    QCOMPARE(d.text->text(), QStringLiteral("Hello"));
    QCOMPARE(d.f.engine.shownHit(), std::optional<SearchHit>(SearchHit{0x4000, 5}));
    QVERIFY(!d.form->isVisible());
    QVERIFY(d.f.messages.boxes.empty());
    QCOMPARE(d.f.messages.beeps, 0);
}

/// Escape and Cancel close the dialog and end the search there is: here one
/// made while the dialog is shown, for the test.
void TestFormSearch::escapeAndCancelEndTheSearch() {
    for (const bool escape : {true, false}) {
        Dialog d;
        // Building the dialog has already ended the fixture's first search. Without a new one, the
        // checks after closing would pass even if Escape and Cancel did nothing.
        QCOMPARE(d.f.newSearch("Hello", 0), SearchController::Outcome::Found);
        QVERIFY(d.f.findNextEnabled());
        if (escape)
            QTest::keyClick(d.text, Qt::Key_Escape);
        else
            d.cancel->click();
        QVERIFY(!d.form->isVisible());
        QCOMPARE(d.form->result(), int(QDialog::Rejected));
        QVERIFY(!d.f.engine.shownHit());
        QVERIFY(!d.f.findNextEnabled());
        d.f.engine.FindNext();
        QCOMPARE(d.f.messages.beeps, 1);
        QVERIFY(d.f.messages.boxes.empty());
    }
}

void TestFormSearch::cancelAfterHitEndsFindNextAndRed() {
    Dialog d;
    d.search(QStringLiteral("Hello"));
    QVERIFY(d.f.findNextEnabled());

    // A second dialog on the same engine, after the first closed with a hit. Neither opening nor
    // cancelling it may beep, as the count of 1 below belongs to FindNext.
    FormSearch again(d.f.engine);
    again.show();
    again.findChild<QPushButton *>(QStringLiteral("Search_Button_Cancel"))->click();
    d.f.engine.FindNext();
    QCOMPARE(d.f.messages.beeps, 1);
    QVERIFY(d.f.messages.boxes.empty());

    d.f.surface.ops.clear();
    d.f.renderer.RedrawPage();
    QCOMPARE(d.f.surface.textOps().size(), size_t(16));
    QVERIFY(d.f.redRows().empty());
}

void TestFormSearch::closingByFrameHasNoEffect() {
    Dialog d;
    d.text->setText(QStringLiteral("Hello"));
    // close() stands in for the button on the window frame; the typed text is left behind without
    // Begin being pressed.
    d.form->close();
    QVERIFY(!d.form->isVisible());
    QVERIFY(d.f.messages.boxes.empty());
    QCOMPARE(d.f.messages.beeps, 0);
    // No search was started from the text: none goes on.
    QVERIFY(!d.f.engine.shownHit());
    QVERIFY(!d.f.findNextEnabled());
    d.f.engine.FindNext();
    QCOMPARE(d.f.messages.beeps, 1);
    QVERIFY(d.f.messages.boxes.empty());
}

void TestFormSearch::paintsInsetEdgeAndIsCentred() {
    Dialog d;
    const QImage image = d.form->grab().toImage();
    const int w = image.width(), h = image.height();
    // The mask drops the alpha byte, leaving the RGB value to compare.
    QCOMPARE(image.pixel(0, 0) & 0xFFFFFF, 0x000000u);
    // The edge is sampled at the middle of the sides, away from the corners. Grey at the top and
    // left with white at the bottom and right makes the surface look sunken; the black pixels lie
    // on the outermost line.
    QCOMPARE(image.pixel(w / 2, 2) & 0xFFFFFF, 0x808080u);
    QCOMPARE(image.pixel(2, h / 2) & 0xFFFFFF, 0x808080u);
    QCOMPARE(image.pixel(w / 2, h - 2) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(image.pixel(w - 2, h / 2) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(image.pixel(w - 1, h / 2) & 0xFFFFFF, 0x000000u);
    // No bevel around the controls: the label keeps the grey dialog background.
    QCOMPARE(image.pixel(tw(240) - 2, tw(180) + 3) & 0xFFFFFF, 0xC0C0C0u);

    QVERIFY(centredOnScreen(*d.form));
}

void TestFormSearch::ignoreCaseCaptionReads_data() {
    QTest::addColumn<bool>("hex");
    // The lowest grey level expected in the caption, from 0x00 for black to 0xFF for white.
    QTest::addColumn<int>("darkest");
    QTest::addColumn<bool>("engraved");
    QTest::newRow("Character: enabled, black") << false << 0x00 << false;
    QTest::newRow("Hexadecimal: disabled, engraved") << true << 0x80 << true;
}

void TestFormSearch::ignoreCaseCaptionReads() {
    QFETCH(bool, hex);
    QFETCH(int, darkest);
    QFETCH(bool, engraved);
    Dialog d;
    if (hex)
        d.hex->click();
    QCOMPARE(d.ignoreCase->isEnabled(), !hex);

    // The caption alone, without the tick box, in a picture of the whole dialog.
    QStyleOptionButton option;
    // The style works out the caption's place from these options. Its rectangle is relative to the
    // check box, so it is moved by the box's position to fit the picture of the dialog.
    option.initFrom(d.ignoreCase);
    option.text = d.ignoreCase->text();
    const QRect caption = d.ignoreCase->style()
                              ->subElementRect(QStyle::SE_CheckBoxContents, &option, d.ignoreCase)
                              .translated(d.ignoreCase->pos());
    const QImage image = d.form->grab().toImage().copy(caption);

    // On the 0xC0 grey: the text's strokes are dark, an engraving's copy light.
    int lowest = 255;
    // Both start as null rectangles. Uniting a null rectangle with a pixel gives that pixel, so
    // they grow into the bounding boxes of the dark and light pixels.
    QRect dark, light;
    int strokes = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            lowest = qMin(lowest, grey);
            if (grey <= 0xA0) {
                dark |= QRect(x, y, 1, 1);
                ++strokes;
            }
            if (grey >= 0xE0)
                light |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(lowest, darkest);
    // The darkest value alone could come from one stray pixel; a minimum number of dark ones shows
    // that there is a caption to read.
    QVERIFY2(strokes >= 40, qPrintable(QString::number(strokes) + " dark pixels"));
    QCOMPARE(!light.isEmpty(), engraved);
    if (engraved) {
        // The light copy shows below and to the right of the text, about a pixel
        // out (where the two overlap, the text's soft edges blend with it).
        QVERIFY(light.left() >= dark.left() && light.top() >= dark.top());
        // With the text's last dark column at 50, the light copy must end at column 51 or 52. The
        // same holds for rows in the next check.
        QVERIFY(light.right() > dark.right() && light.right() <= dark.right() + 2);
        QVERIFY(light.bottom() > dark.bottom() && light.bottom() <= dark.bottom() + 2);
    }
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestFormSearch)
#include "tst_form_search.moc"
