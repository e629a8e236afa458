/*
 * Builds the help window and checks its labels, geometry, focus, closing and placement. Some tests
 * put a FormHelp on the stack; others call FormHelp::showHelp, whose window belongs to parent_ and
 * is destroyed some time after it closes. parent_ lives as long as the test object and is shared
 * by the slots, so cleanup() empties it of help windows after each one. Since showHelp reuses a
 * window that is still open, a leftover would change what the next test sees.
 */
#include "dialogs/form_help.h"

#include "app/form_metrics.h"
#include "support/ui/window_checks.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

namespace {

// Closing only posts a deferred delete, and a test slot runs outside an event loop that would
// carry it out. Naming the event type sends the waiting deletes at once, for every object, as the
// receiver is null.
void processDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void labels_data();
    void labels();
    void firstAndLastLabelInPlace();
    void textsAreNotCutOff();
    void windowAndCloseButton();
    void showingTwiceKeepsOneWindowInFront();
    void enterCloses();
    void closedWindowLoadsAfresh();
    void staysCentredWhenResized();
    void notMovedWhileMaximized();
    void modelessBesideItsParent();

private:
    // A widget needs the QApplication first; QTEST_MAIN creates it before the test object, so this
    // can be a plain member.
    QWidget parent_;
};

void TestHelp::cleanup() {
    // Deleting a window takes it out of parent_'s children, but the loop walks the separate list
    // that findChildren returned. A delete still posted for the window goes with it.
    for (FormHelp *help : parent_.findChildren<FormHelp *>())
        delete help;
}

void TestHelp::labels_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("heading"); // headings are underlined; every label is bold
    QTest::addColumn<QString>("text");
    // Index 0 is a heading on its own. From 1 to 16 headings have odd numbers, and each one's text
    // has the even number after it.
    QTest::newRow("File Menu") << 0 << true << QString("File Menu");
    QTest::newRow("Open") << 1 << true << QString("Open");
    // The pieces of a text join without a blank between them, so the blank that ends a piece is
    // part of the text. Doubled blanks and unusual spellings count as well: a change to one must
    // be made in the form too.
    QTest::newRow("Open: text")
        << 2 << false
        << QString("Displays standard Windows file open dialog box.  This is the file that will be "
                   "viewed.  Any type of file may be viewed.");
    QTest::newRow("Close") << 3 << true << QString("Close");
    QTest::newRow("Close: text") << 4 << false
                                 << QString("Closes the open file.  It is not necessary to close a "
                                            "file before  opening another.");
    QTest::newRow("Print") << 5 << true << QString("Print");
    QTest::newRow("Print: text")
        << 6 << false
        << QString("Displays a print dialog box that allows you to print any portion of the file "
                   "currently being viewed.  Duplicate lines are omitted from the printed output.");
    QTest::newRow("Exit") << 7 << true << QString("Exit");
    QTest::newRow("Exit: text") << 8 << false << QString("Ends the current Nibbler session.");
    QTest::newRow("Search Menu") << 9 << true << QString("Search Menu");
    QTest::newRow("Search Menu: text")
        << 10 << false
        << QString("Allows you  to search for any characters in the current file in either "
                   "character or hexadecimal mode.  After the initial search is successful, you  "
                   "may press the F3 function key to find the next occurence.");
    QTest::newRow("Scroll Menu") << 11 << true << QString("Scroll Menu");
    QTest::newRow("Scroll Menu: text")
        << 12 << false
        << QString("Click on \"Automatic\"  to cause the display to be automatically scrolled "
                   "forward or backward.  You can adjust scrolling direction and speed with "
                   "additional controls that appear when automatic scrolling is selected. To stop "
                   "automatic scrolling just click anywhere on the Nibbler display.");
    QTest::newRow("Options Menu") << 13 << true << QString("Options Menu");
    QTest::newRow("Options Menu: text")
        << 14 << false
        << QString("Set program startup options to automatically display a \"File Open\" dialog "
                   "box and to start minimized.");
    QTest::newRow("Scroll Bars") << 15 << true << QString("Scroll Bars");
    QTest::newRow("Scroll Bars: text")
        << 16 << false
        << QString("There are two scroll buttons with large arrows at the right of the display. "
                   "Next to these two buttons is a vertical scrollbar.  The Up and Down buttons "
                   "allow you to quickly move up and down through the open file one line at a "
                   "time.  The vertical scrollbar moves the display in increments of 256 (100 "
                   "hex) bytes when the arrow is clicked or 1024 bytes (400 hex) when the scollbar "
                   "area is clicked.  Dragging the scrollbar box up and down quickly positions the "
                   "file wherever you want it.");
    // The last heading. The six texts from 18 to 23 all belong to it, so odd and even no longer
    // tell headings from texts.
    QTest::newRow("Keys, Mouse and Command Line")
        << 17 << true << QString("Keys, Mouse and Command Line");
    QTest::newRow("Go to offset")
        << 18 << false
        << QString(
               "Go to offset (Search menu, or Ctrl+G) puts the cursor on any byte, its line "
               "at the top.  Type the offset in hexadecimal (1F00 or 0x1F00), in decimal after a # "
               "(#4096), as a distance from the top of the display (+100 or -100), or as a "
               "share of the file (50%).");
    QTest::newRow("Find previous and a long search")
        << 19 << false
        << QString("Find previous (Shift+F3) finds the occurrence of the search text before the "
                   "one on display.  While a long search runs, the red label shows how much of "
                   "the file has been searched; press Escape, or click on the display or on the "
                   "label, to stop the search.");
    QTest::newRow("Cursor keys, selection and wheel")
        << 20 << false
        << QString("A click on a byte puts the cursor there.  The arrow keys move it a byte or a "
                   "line, Page Up and Page Down a page, Home and End to its line's ends, "
                   "Ctrl+Home and Ctrl+End to the file's; with Shift, or by a drag, they select.  "
                   "The wheel moves three lines a notch.");
    QTest::newRow("Ctrl+C and the desktop's keys")
        << 21 << false
        << QString("Ctrl+C copies the selection as hex, or the lines on the display as text; "
                   "Ctrl+A selects all and Ctrl+I shows the data inspector.  Ctrl+O, Ctrl+W, "
                   "Ctrl+P and Ctrl+Q open, close, print and exit, Ctrl+F finds and F1 shows this "
                   "page.  A dropped file is opened.");
    QTest::newRow("Command line")
        << 22 << false
        << QString("nibbler FILE opens FILE at start.  nibbler --offset OFFSET FILE opens it with "
                   "the cursor on OFFSET, its line at the top, OFFSET written as for Go to "
                   "offset.  A -- ends the options, so that a file whose name starts with - can "
                   "be opened.  nibbler --help lists the options, nibbler --version shows the "
                   "version.");
    QTest::newRow("View menu, map, follow and Find all")
        << 23 << false
        << QString("The View menu chooses the bytes a line, their groups and the characters' "
                   "encoding; Ctrl++, Ctrl+- and Ctrl+0 zoom.  Ctrl+M shows the map of the whole "
                   "file beside the scroll bar: a click on it goes there.  Ctrl+E keeps a growing "
                   "file's end on view, F5 reloads the file, and Find all (Ctrl+Shift+F) lists "
                   "every hit of the search.");
}

/// The labels in their order, each one's text character for character.
void TestHelp::labels() {
    QFETCH(int, index);
    QFETCH(bool, heading);
    QFETCH(QString, text);
    FormHelp help;
    const QList<QLabel *> labels = help.findChildren<QLabel *>();
    // QCOMPARE leaves the function when it fails, so the index below is not used on a shorter
    // list.
    QCOMPARE(labels.size(), qsizetype(24));
    const QLabel *label = labels[index];
    QCOMPARE(label->text(), text);
    // A QLabel starts with Qt::AutoText, which guesses whether its text is markup; plain text
    // shows each character as written.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->font().underline(), heading);
    QVERIFY(label->font().bold());
}

void TestHelp::firstAndLastLabelInPlace() {
    FormHelp help;
    const QList<QLabel *> labels = help.findChildren<QLabel *>();
    // The text under Scroll Bars, the last label before the added section at 17. It ends at 4980 +
    // 1215 = 6195, and that section starts at 6300.
    const QLabel *scrollBars = labels[16];
    QCOMPARE(scrollBars->geometry(), twRect(885, 4980, 8070, 1215));
    QVERIFY(scrollBars->wordWrap());
    QCOMPARE(labels.front()->geometry(), twRect(105, 255, 990, 210));
    // The section added after the designed page starts below it and ends inside the window.
    QCOMPARE(labels[17]->geometry(), twRect(105, 6300, 3000, 240));
    QVERIFY(labels.back()->wordWrap());
    QVERIFY(labels.back()->geometry().bottom() < help.height());
    // Starts at 18 so that each text is measured against the label before it, the heading at 17
    // first. Sharing even one row of pixels fails.
    for (int i = 18; i < labels.size(); ++i)
        QVERIFY(labels[i]->geometry().top() > labels[i - 1]->geometry().bottom());
}

void TestHelp::textsAreNotCutOff() {
    FormHelp help;
    for (const QLabel *label : help.findChildren<QLabel *>()) {
        // A label that doesn't wrap is measured as one line, so a long text shows in the width. A
        // wrapped one is broken at the label's width, and the 10000 leaves its height free to
        // grow.
        const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                               flags, label->text());
        QVERIFY2(needed.width() <= label->width(), qPrintable(label->text()));
        // The text may overrun by the font's descent at most. With a descent of 3, a label 42 high
        // passes a text that needs 45 and fails one that needs 46.
        QVERIFY2(needed.height() <= label->height() + label->fontMetrics().descent(),
                 qPrintable(label->text()));
    }
}

void TestHelp::windowAndCloseButton() {
    FormHelp help;
    QCOMPARE(help.windowTitle(), QStringLiteral("Nibbler Help"));
    QVERIFY(!help.windowIcon().isNull());
    QVERIFY(!help.isModal());
    QVERIFY(help.windowFlags() & Qt::WindowMinMaxButtonsHint);
    QCOMPARE(help.size(), QSize(tw(9348), tw(11505)));
    QPushButton *close = help.closeButton();
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->geometry(), twRect(8325, 75, 825, 270));
    QVERIFY(close->isDefault());
    help.show();
    // focusWidget() names the window's focus child even while another window is active, so the
    // check doesn't hang on the platform activating this one.
    QCOMPARE(help.focusWidget(), close);
}

void TestHelp::showingTwiceKeepsOneWindowInFront() {
    parent_.show();
    FormHelp *first = FormHelp::showHelp(&parent_);
    QVERIFY(first->isVisible());
    first->showMinimized();
    FormHelp *second = FormHelp::showHelp(&parent_);
    QCOMPARE(second, first);
    QCOMPARE(parent_.findChildren<FormHelp *>().size(), 1);
    QVERIFY(!second->isMinimized());
    // A minimized window counts as visible in Qt, so this doesn't replace the check above.
    QVERIFY(second->isVisible());
}

void TestHelp::enterCloses() {
    QPointer<FormHelp> help = FormHelp::showHelp(&parent_);
    QTest::keyClick(help->focusWidget(), Qt::Key_Return);
    // Gone or merely hidden are both fine at this point; only after processDeletes() must the
    // object be gone.
    QVERIFY(!help || !help->isVisible());
    processDeletes();
    QVERIFY(help.isNull());
}

void TestHelp::closedWindowLoadsAfresh() {
    QPointer<FormHelp> first = FormHelp::showHelp(&parent_);
    first->closeButton()->click();
    // Closed but not yet destroyed: a new window all the same.
    FormHelp *second = FormHelp::showHelp(&parent_);
    // The first window is still allocated here, so the second can't have been given the same
    // address by chance.
    QVERIFY(second != first.data());
    QVERIFY(second->isVisible());
    processDeletes();
    QVERIFY(first.isNull());
    QCOMPARE(parent_.findChildren<FormHelp *>().size(), 1);
}

void TestHelp::staysCentredWhenResized() {
    FormHelp *help = FormHelp::showHelp(&parent_);
    QVERIFY(centredOnScreen(*help));
    const QRect label = help->findChildren<QLabel *>().front()->geometry();
    help->resize(help->width() + 200, help->height() + 100);
    QVERIFY(centredOnScreen(*help));
    QCOMPARE(help->findChildren<QLabel *>().front()->geometry(), label);
    // Moves the window off centre first, so that only the minimize and restore can bring it back.
    help->move(3, 3);
    help->showMinimized();
    help->showNormal();
    QVERIFY(centredOnScreen(*help));
}

void TestHelp::notMovedWhileMaximized() {
    FormHelp help;
    help.show();
    help.move(7, 9);
    help.setWindowState(Qt::WindowMaximized);
    QVERIFY(help.isMaximized());
    const QPoint maximizedAt = help.pos();
    // If the maximized window happened to be centred, recentring it would change nothing and the
    // last check would prove nothing.
    QVERIFY(!centredOnScreen(help));
    // The window system resizes the maximized window (e.g. a new screen size).
    QResizeEvent resize(QSize(300, 200), help.size());
    QCoreApplication::sendEvent(&help, &resize);
    QCOMPARE(help.pos(), maximizedAt);
}

void TestHelp::modelessBesideItsParent() {
    FormHelp *help = FormHelp::showHelp(&parent_);
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowModality(), Qt::NonModal);
    // A widget with a parent is drawn inside it unless it has a window flag; this one must be a
    // window of its own that parent_ still owns.
    QVERIFY(help->isWindow());
    QVERIFY(help->testAttribute(Qt::WA_DeleteOnClose));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
