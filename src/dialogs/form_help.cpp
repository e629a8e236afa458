/*
 * Shows a non-modal help window whose page is laid out from a fixed table of labels. showHelp
 * brings forward a help window already visible under the parent, or else builds one; the
 * constructor makes the scroll area, the page at its designed size, the Close button and then the
 * labels. Later resizes and window state changes centre a normal window again, and a resize also
 * refits the scroll area to it. Closing the window destroys it.
 */
#include "dialogs/form_help.h"

#include "app/form_metrics.h"
#include "dialogs/draw3d_painter.h"
#include "dialogs/icons.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace {

// Item differs from Heading just in the object name its label gets; both are underlined single
// lines, while Text is wrapped.
enum class Kind { Heading, Item, Text };

/// The window's designed size, which is also the size of its page.
constexpr double PageWidth = 9348;
// The last table entry ends at 10485 + 870 = 11355, which leaves 150 below it. Entries added
// further down need a larger height, because the page clips its labels.
constexpr double PageHeight = 11505;

// Places are in twips from the page's top left corner. The text is decoded as Latin-1, so
// characters outside it would come out wrong.
struct HelpLabel {
    Kind kind;
    double left, top, width, height;
    const char *text;
};

// The page, top to bottom. The texts are shown exactly as written here,
// double blanks included.
const HelpLabel Page[] = {
    {Kind::Heading, 105, 255, 990, 210, "File Menu"},
    {Kind::Item, 225, 495, 705, 240, "Open"},
    {Kind::Text, 930, 495, 8070, 465,
     "Displays standard Windows file open dialog box.  This is the file that will be viewed.  "
     "Any type of file may be viewed."},
    {Kind::Item, 225, 945, 705, 240, "Close"},
    {Kind::Text, 930, 945, 8070, 195,
     "Closes the open file.  It is not necessary to close a file before  opening another."},
    {Kind::Item, 225, 1245, 705, 240, "Print"},
    {Kind::Text, 930, 1245, 8070, 480,
     "Displays a print dialog box that allows you to print any portion of the file currently "
     "being viewed.  Duplicate lines are omitted from the printed output."},
    {Kind::Item, 225, 1710, 705, 240, "Exit"},
    {Kind::Text, 930, 1710, 8070, 195, "Ends the current Nibbler session."},
    {Kind::Heading, 105, 2100, 1230, 240, "Search Menu"},
    {Kind::Text, 915, 2325, 8070, 660,
     "Allows you  to search for any characters in the current file in either character or "
     "hexadecimal mode.  After the initial search is successful, you  may press the F3 "
     "function key to find the next occurence."},
    {Kind::Heading, 105, 2970, 1230, 240, "Scroll Menu"},
    {Kind::Text, 900, 3210, 8070, 765,
     "Click on \"Automatic\"  to cause the display to be automatically scrolled forward or "
     "backward.  You can adjust scrolling direction and speed with additional controls that "
     "appear when automatic scrolling is selected. To stop automatic scrolling just click "
     "anywhere on the Nibbler display."},
    {Kind::Heading, 105, 4035, 1230, 240, "Options Menu"},
    {Kind::Text, 885, 4275, 8070, 510,
     "Set program startup options to automatically display a \"File Open\" dialog box and to "
     "start minimized."},
    {Kind::Heading, 105, 4740, 1230, 240, "Scroll Bars"},
    {Kind::Text, 885, 4980, 8070, 1215,
     "There are two scroll buttons with large arrows at the right of the display. Next to these "
     "two buttons is a vertical scrollbar.  The Up and Down buttons allow you to quickly move up "
     "and down through the open file one line at a time.  The vertical scrollbar moves the "
     "display in increments of 256 (100 hex) bytes when the arrow is clicked or 1024 bytes (400 "
     "hex) when the scollbar area is clicked.  Dragging the scrollbar box up and down quickly "
     "positions the file wherever you want it."},
    {Kind::Heading, 105, 6300, 3000, 240, "Keys, Mouse and Command Line"},
    {Kind::Text, 885, 6540, 8070, 870,
     "Go to offset (Search menu, or Ctrl+G) puts the cursor on any byte, its line at the top.  "
     "Type "
     "the offset in hexadecimal (1F00 or 0x1F00), in decimal after a # (#4096), as a distance "
     "from the top of the display (+100 or -100), or as a share of the file (50%)."},
    {Kind::Text, 885, 7455, 8070, 660,
     "Find previous (Shift+F3) finds the occurrence of the search text before the one on "
     "display.  While a long search runs, the red label shows how much of the file has been "
     "searched; press Escape, or click on the display or on the label, to stop the search."},
    {Kind::Text, 885, 8160, 8070, 660,
     "A click on a byte puts the cursor there.  The arrow keys move it a byte or a line, Page "
     "Up and Page Down a page, Home and End to its line's ends, Ctrl+Home and Ctrl+End to "
     "the file's; with Shift, or by a drag, they select.  The wheel moves three lines a notch."},
    {Kind::Text, 885, 8865, 8070, 660,
     "Ctrl+C copies the selection as hex, or the lines on the display as text; Ctrl+A selects "
     "all and Ctrl+I shows the data inspector.  Ctrl+O, Ctrl+W, Ctrl+P and Ctrl+Q open, close, "
     "print and exit, Ctrl+F finds and F1 shows this page.  A dropped file is opened."},
    {Kind::Text, 885, 9570, 8070, 870,
     "nibbler FILE opens FILE at start.  nibbler --offset OFFSET FILE opens it with the cursor "
     "on OFFSET, its line at the top, OFFSET written as for Go to offset.  A -- ends the "
     "options, so that a file whose name starts with - can be opened.  nibbler --help lists the "
     "options, nibbler --version shows the version."},
    {Kind::Text, 885, 10485, 8070, 870,
     "The View menu chooses the bytes a line, their groups and the characters' encoding; "
     "Ctrl++, Ctrl+- and Ctrl+0 zoom.  Ctrl+M shows the map of the whole file beside the scroll "
     "bar: a click on it goes there.  Ctrl+E keeps a growing file's end on view, F5 reloads "
     "the file, and Find all (Ctrl+Shift+F) lists every hit of the search."},
};

// Starts from the application's font, so the family follows the desktop while size and weight are
// fixed.
QFont helpFont(bool underline) {
    QFont font = QApplication::font();
    font.setPointSizeF(7.8);
    font.setBold(true);
    font.setUnderline(underline);
    return font;
}

} // namespace

FormHelp::FormHelp(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormHelp"));
    // A pointer from showHelp must not be used after the window was closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Nibbler Help"));
    setWindowIcon(nibblerIcon());
    useDialogBackground(this);
    // The Text labels set no font of their own and inherit this one through the page.
    setFont(helpFont(false));
    // Qt holds back the resize event of a window not yet shown, so resizeEvent does not run before
    // scroller_ is made.
    resize(tw(PageWidth), tw(PageHeight));

    // The page scrolls where the screen is too small for the whole window.
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("HelpScroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setBackgroundRole(QPalette::Window);
    scroller_->setGeometry(rect());
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("HelpPage"));
    page_->setBackgroundRole(QPalette::Window);
    page_->setAutoFillBackground(true);
    // The scroll area leaves its widget's size alone by default, so the page keeps these measures
    // and scroll bars appear when the window is smaller.
    page_->resize(tw(PageWidth), tw(PageHeight));
    // The scroll area takes ownership of the page here, which was made without a parent.
    scroller_->setWidget(page_);

    // As a child of the page, the button scrolls away with the text.
    close_ = new QPushButton(QStringLiteral("Close"), page_);
    close_->setObjectName(QStringLiteral("Button_OK"));
    // Ends at 345 from the top, above the first text at 495, and at 9150 of the page's 9348
    // across.
    close_->setGeometry(twRect(8325, 75, 825, 270));
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    createLabels();
    // With the focus here, Space or Enter closes the help as soon as it opens.
    close_->setFocus(Qt::OtherFocusReason);
}

// The search for an open window goes through the parent's children, so a call without a parent
// makes a new window each time.
FormHelp *FormHelp::showHelp(QWidget *parent) {
    const QList<FormHelp *> open =
        parent ? parent->findChildren<FormHelp *>() : QList<FormHelp *>();
    for (FormHelp *help : open) {
        if (!help->isVisible())
            continue; // closed, waiting to be destroyed
        // Clears the minimized bit alone, so that a window that was maximized before comes back
        // maximized.
        if (help->isMinimized())
            help->setWindowState(help->windowState() & ~Qt::WindowMinimized);
        help->raise();
        help->activateWindow();
        return help;
    }
    auto *help = new FormHelp(parent);
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

// The labels belong to the page and are destroyed with it.
void FormHelp::createLabels() {
    int index = 0;
    for (const HelpLabel &entry : Page) {
        auto *label = new QLabel(page_);
        // The index runs on across all kinds: the first three labels are Label1_0, Label2_1 and
        // Label1_2. An entry inserted in the table therefore renames those after it.
        label->setObjectName(
            QStringLiteral("Label%1_%2").arg(entry.kind == Kind::Item ? 2 : 1).arg(index++));
        // Plain text keeps the double blanks, which rich text would collapse into one.
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromLatin1(entry.text));
        label->setGeometry(twRect(entry.left, entry.top, entry.width, entry.height));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (entry.kind == Kind::Text)
            label->setWordWrap(true);
        else
            label->setFont(helpFont(true));
    }
}

// A minimized, maximized or full-screen window has its place from the window system and is not
// moved.
void FormHelp::centreIfNormal() {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    centreOnScreen(this);
}

void FormHelp::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Comes before the scroll area is fitted, because centring may change the window's size and
    // rect() must be the final one.
    centreIfNormal();
    scroller_->setGeometry(rect()); // as shrunk to the screen
}

void FormHelp::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // windowState() already holds the new state when this event arrives, so a window returning to
    // normal is centred and one being maximized is left alone.
    if (event->type() == QEvent::WindowStateChange)
        centreIfNormal();
}
