/*
 * Checks the renderer by what it puts on a recording surface: a test writes a temporary file,
 * places View.ReadOffset, asks for a page of 256 bytes or a line of 16, and compares the recorded
 * operations and the state left behind. Offsets in the view state count from 1, so the line
 * labelled 000010 is ReadOffset 17, while the cursor and the selection count from 0. A page has 16
 * rows, 15 pixels apart. render() empties the recorded operations before it draws, so the checks
 * after it see the output of that one call.
 */
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "view/renderer.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

using Op = RecordingSurface::Op;

// Qt Test runs init() and cleanup() around each test function, and for a data-driven one around
// each row of its table. A test may therefore leave flags, callbacks and a shrunken file behind
// without disturbing the next one.
class TestRenderer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageRedrawDrawsSixteenRowsFromTheTop();
    void sameOffsetRendersOnce();
    void lineStepForwardScrollsUpAndDrawsTheBottomRow();
    void lineStepBackwardScrollsDownAndDrawsTheTopRow();
    void formatOnlyMode_data();
    void formatOnlyMode();
    void formatOnlyFormatsTheLineRenderedLast();
    void endOfFile();
    void whatRemainsAtTheEnd_data();
    void whatRemainsAtTheEnd();
    void repaintAfterAReportedFailureStaysSilent();
    void hitLineIsRecognisedByItsFullOffset();
    void nestedRenderDrawsNothing();
    void readErrorIsReportedAndTheNextRenderWorks();
    void truncatedFileShowsWhatIsLeft();
    void emptiedFileShowsAnEmptyPage_data();
    void emptiedFileShowsAnEmptyPage();
    void redrawPageRestoresTheTopLine();
    void labelDigitsAreToldBeforeAPageNeedsOthers();
    void cursorChangeRedrawsTheRowsItTouches_data();
    void cursorChangeRedrawsTheRowsItTouches();

private:
    void open(const QByteArray &bytes);
    void openSparse(int64_t length);
    int render(int count);

    // Lives as long as the test object, not one test: a later open() writes its file under the
    // same name in the same folder.
    QTemporaryDir dir_;
    std::unique_ptr<DisplayRig> rig_;
    // Kept so that a test can truncate the file by name while the renderer still holds it open.
    QByteArray path_;
};

void TestRenderer::init() {
    // A new rig means a new view state, so no offset rendered by an earlier test can make this
    // one's first render look like a repeat. The display is measured before a test asks for rows.
    rig_ = std::make_unique<DisplayRig>();
    rig_->renderer.measureDisplay();
}

void TestRenderer::cleanup() {
    rig_.reset();
}

void TestRenderer::open(const QByteArray &bytes) {
    path_ = writeFile(dir_, QStringLiteral("f.bin"), bytes);
    rig_->openViewedFile(path_);
}

void TestRenderer::openSparse(int64_t length) {
    path_ = writeFile(dir_, QStringLiteral("sparse.bin"), {});
    // Lengthening an empty file with truncate leaves a hole that reads as zeros, so a file of 16
    // MiB and more takes neither time nor space to write.
    QVERIFY(::truncate(path_.constData(), length) == 0);
    rig_->openViewedFile(path_);
}

// The result is the count as ReadAndShow leaves it, not the count asked for: 256 for a full page,
// but 1 when the page starts at a file's last byte.
int TestRenderer::render(int count) {
    rig_->surface.ops.clear();
    rig_->renderer.ReadAndShow(count);
    return count;
}

void TestRenderer::pageRedrawDrawsSixteenRowsFromTheTop() {
    open(countingBytes(1000));
    QCOMPARE(render(256), 256);
    QCOMPARE(rig_->surface.ops.front().kind, Op::Clear);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(16));
    // Row i belongs at y = 15 * i, so the 16 rows fill 240 pixels, the last one starting at 225.
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(rows[i].y, i * 15);
        QCOMPARE(rows[i].colour, Colour::Black);
    }
    // The row drawn is a blank followed by the formatted line: label, three blanks, 35 characters
    // of hex in groups of four bytes, four blanks and the characters.
    QCOMPARE(rows[0].text,
             QByteArray(" 000000   00010203 04050607 08090A0B 0C0D0E0F    ................"));
    QCOMPARE(rows[15].text.left(7), QByteArray(" 0000F0"));
    QCOMPARE(rig_->st.View.PageTopOffset, 1);
    // PageBottomOffset is where the last row starts, not where the page ends: row 15 is labelled
    // 0000F0, which is 240, and counted from 1 that gives 241.
    QCOMPARE(rig_->st.View.PageBottomOffset, 241);
}

void TestRenderer::sameOffsetRendersOnce() {
    open(countingBytes(1000));
    render(256);
    // The second call draws nothing because the offset equals the one rendered last, yet the count
    // still comes back as 256, so a caller can't tell the skipped render by it.
    QCOMPARE(render(256), 256);
    QVERIFY(rig_->surface.ops.empty());

    // Redrawing overrides the check for a repeated offset. Without it a repaint of the page on
    // view would leave the display blank.
    rig_->st.Scroll.Redrawing = true;
    render(256);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    rig_->st.Scroll.Redrawing = false;

    // Forgetting the offset rendered last is the other way to have the same page drawn again; -1
    // matches no offset, as they start at 1.
    rig_->st.Render.LastRenderOffset = -1;
    render(256);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
}

void TestRenderer::lineStepForwardScrollsUpAndDrawsTheBottomRow() {
    open(countingBytes(4096));
    render(256);
    rig_->st.Scroll.ArrowHeld = true;
    rig_->st.Scroll.ScrollForward = true;
    // One line past the bottom row: that row starts at 241, and 241 + 16 = 257, labelled 000100.
    rig_->st.View.ReadOffset = 257;
    render(16);
    // The 16 rows of 15 pixels move, not the 3 pixels below them; the new
    // line goes where a page puts its 16th row.
    const auto &ops = rig_->surface.ops;
    QCOMPARE(ops.size(), size_t(3));
    QCOMPARE(ops[0].kind, Op::Scroll);
    QCOMPARE(ops[0].y, -15);
    QCOMPARE(ops[0].h, 240);
    // The order matters: the rows move up first, then the strip they leave at the bottom is
    // painted white, and the text goes on top. Filling before the scroll would move the blank
    // strip up in place of the old last row.
    QCOMPARE(ops[1].kind, Op::Fill);
    QCOMPARE(ops[1].y, 225);
    QCOMPARE(ops[1].h, 15);
    QCOMPARE(ops[1].colour, Colour::White);
    QCOMPARE(ops[2].kind, Op::Text);
    QCOMPARE(ops[2].y, 225);
    QCOMPARE(ops[2].text.left(7), QByteArray(" 000100"));
    QCOMPARE(rig_->st.View.PageBottomOffset, 257);
    // Both ends of the page move by one line, the top from 1 to 17 and the bottom from 241 to 257,
    // so they stay 240 apart.
    QCOMPARE(rig_->st.View.PageTopOffset, 17);
}

void TestRenderer::lineStepBackwardScrollsDownAndDrawsTheTopRow() {
    open(countingBytes(4096));
    rig_->st.View.ReadOffset = 513;
    render(256);
    // Automatic scrolling takes the same path as the held arrow of the test above; ScrollForward
    // alone gives the direction.
    rig_->st.Scroll.AutoScrollOn = true;
    rig_->st.Scroll.ScrollForward = false;
    // Stepping back asks for the line before the top row: 513 - 16 = 497, labelled 0001F0.
    rig_->st.View.ReadOffset = 497;
    render(16);
    const auto &ops = rig_->surface.ops;
    QCOMPARE(ops[0].kind, Op::Scroll);
    QCOMPARE(ops[0].y, 15);
    QCOMPARE(ops[0].h, 240);
    QCOMPARE(ops[1].kind, Op::Fill);
    QCOMPARE(ops[1].y, 0);
    QCOMPARE(ops[2].y, 0);
    QCOMPARE(ops[2].text.left(7), QByteArray(" 0001F0"));
    QCOMPARE(rig_->st.View.PageTopOffset, 497);
    // The old bottom row has left the display, so the bottom follows the new top: 497 + 240 = 737.
    QCOMPARE(rig_->st.View.PageBottomOffset, 737);
}

void TestRenderer::formatOnlyMode_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("small file: the display is still cleared") << 100 << true;
    QTest::newRow("large file: nothing is touched") << 4096 << false;
}

void TestRenderer::formatOnlyMode() {
    QFETCH(int, length);
    QFETCH(bool, cleared);
    open(countingBytes(length));
    // With this flag set the renderer formats into Render.LineText and draws no row. The two
    // lengths in the table lie on either side of one page of 256 bytes.
    rig_->st.Scroll.IgnoreScrollChange = true;
    rig_->st.View.ReadOffset = 17;
    render(16);
    QCOMPARE(rig_->surface.count(Op::Clear), cleared ? 1 : 0);
    QCOMPARE(rig_->surface.count(Op::Text), 0);
    QCOMPARE(rig_->st.Render.LineText.left(9), QByteArray("000010   "));
    // 6 digits, 3 blanks, 35 characters of hex, 4 blanks and 16 characters make 64. The blank in
    // front of a drawn row is not part of LineText.
    QCOMPARE(rig_->st.Render.LineText.size(), 64);
}

/// The page on view starts where a print range or a search hit may start: the
/// format-only read must format that line although it was rendered last, and
/// leave the flag as it found it.
void TestRenderer::formatOnlyFormatsTheLineRenderedLast() {
    open(countingBytes(4096));
    rig_->st.View.ReadOffset = 33;
    render(256);
    QCOMPARE(rig_->st.Render.LastRenderOffset, 33);
    // The page's own last line would leave some text here as well; a marker shows that formatOnly
    // really writes the line anew.
    rig_->st.Render.LineText = "stale";
    rig_->surface.ops.clear();
    int count = 16;
    const QByteArray &line = rig_->renderer.formatOnly(count);
    // Five blanks stand before the exclamation mark: four separate the columns and the fifth is
    // byte 20 itself, shown as a character.
    QCOMPARE(line, QByteArray("000020   20212223 24252627 28292A2B 2C2D2E2F     !\"#$%&'()*+,-./"));
    // The addresses are compared, not the texts: the result refers to the state's own LineText, so
    // the next line formatted changes what the caller sees through it.
    QCOMPARE(&line, &rig_->st.Render.LineText);
    QVERIFY(rig_->surface.ops.empty());
    QVERIFY(!rig_->st.Scroll.IgnoreScrollChange);

    // Inside a caller's own IgnoreScrollChange the flag stays set.
    const IgnoreScrollChanges caller(rig_->st);
    rig_->st.View.ReadOffset = 49;
    rig_->renderer.formatOnly(count);
    QCOMPARE(rig_->st.Render.LineText.left(6), QByteArray("000030"));
    QVERIFY(rig_->st.Scroll.IgnoreScrollChange);
}

void TestRenderer::endOfFile() {
    open(countingBytes(1000));
    // In a file of 1000 bytes offset 1000 is the last byte and 1001 lies just past it; a page
    // asked for there leaves the display untouched.
    rig_->st.View.ReadOffset = 1001;
    render(256);
    QVERIFY(rig_->surface.ops.empty());

    rig_->st.View.ReadOffset = 1000;
    QCOMPARE(render(256), 1);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(1));
    // The label is the offset asked for, not rounded down to a multiple of 16: byte 999 is 0003E7
    // and holds E7. One byte fills 2 of the 35 hex characters, and the other 33 with the 4
    // separating blanks make the 37.
    QCOMPARE(rows[0].text, QByteArray(" 0003E7   E7") + QByteArray(37, ' ') + ".");
}

namespace {
/// What asks for the picture at the file's end.
enum class Caller { Page, PageWhileScrolling, LineForward };
/// How the picture is asked for once the file is empty.
enum class Render { Page, Repaint, Line, Format };
} // namespace
// The test tables carry these enums through Qt's metatype system. The macro has to stand outside
// any namespace, so it follows the closing brace.
Q_DECLARE_METATYPE(Caller)
Q_DECLARE_METATYPE(Render)

void TestRenderer::whatRemainsAtTheEnd_data() {
    QTest::addColumn<int>("remaining");
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QList<QByteArray>>("labels"); // the picture's lines, top to bottom
    // The file is 0x400 + remaining bytes long; the page or line asked for starts at 0x400.
    const QList<QByteArray> before = {"000310", "000320", "000330", "000340", "000350",
                                      "000360", "000370", "000380", "000390", "0003A0",
                                      "0003B0", "0003C0", "0003D0", "0003E0", "0003F0"};
    QList<QByteArray> page17 = {"000400", "000410"};
    QList<QByteArray> page255, page256;
    for (int i = 0; i < 16; ++i) {
        // Labels 000400 to 0004F0. 255 bytes need as many lines as 256 do, the last one being a
        // byte short, so both lengths expect the same 16 labels.
        page255.push_back(QByteArray::number(0x400 + 16 * i, 16).toUpper().rightJustified(6, '0'));
        page256.push_back(page255.back());
    }
    for (const int remaining : {1, 15, 16, 17, 255, 256}) {
        const QByteArray r = QByteArray::number(remaining);
        // The number of labels is the remaining length divided by 16 and rounded up: 1 to 16 bytes
        // give one line, 17 give two, 255 and 256 give sixteen.
        QList<QByteArray> page = remaining <= 16   ? QList<QByteArray>{"000400"}
                                 : remaining == 17 ? page17
                                                   : page256;
        QTest::newRow("page, " + r + " left") << remaining << Caller::Page << page;
        QTest::newRow("page while scrolling, " + r + " left")
            << remaining << Caller::PageWhileScrolling << page;
        // A line step keeps 15 of the old rows and adds one, so 000400 comes last however many
        // bytes follow it.
        QTest::newRow("line forward, " + r + " left")
            << remaining << Caller::LineForward << (before + QList<QByteArray>{"000400"});
    }
}

/// A page asked for shows exactly the file's remaining lines, whatever their
/// number; a line asked for scrolls the picture by one line, never more.
void TestRenderer::whatRemainsAtTheEnd() {
    QFETCH(int, remaining);
    QFETCH(Caller, caller);
    QFETCH(QList<QByteArray>, labels);
    open(countingBytes(0x400 + remaining));
    const bool lineStep = caller == Caller::LineForward;
    if (lineStep) {
        rig_->st.View.ReadOffset = 0x300 + 1;
        render(256);
        rig_->st.Scroll.ArrowHeld = true;
        rig_->st.Scroll.ScrollForward = true;
        // The page at 0x300 has its last row at 0x3F0; one line on is 0x400, the place the page
        // cases ask for directly.
        rig_->st.View.ReadOffset = rig_->st.View.PageBottomOffset + 16;
        render(16);
    } else {
        // A page over the one before, as a repaint or a click on the scroll bar gives.
        rig_->st.View.ReadOffset = 0x300 + 1;
        render(256);
        // Set only after the first page is drawn: a request for 256 bytes must give a whole page
        // even while automatic scrolling is on, not a line step.
        rig_->st.Scroll.AutoScrollOn = caller == Caller::PageWhileScrolling;
        rig_->st.View.ReadOffset = 0x400 + 1;
        render(256);
    }
    QList<QByteArray> shown;
    for (const QByteArray &line : rig_->surface.shownLines())
        shown.push_back(line.left(6));
    QCOMPARE(shown, labels);
    // The last line holds the file's last bytes and nothing after them.
    const int lastBytes =
        lineStep || remaining % 16 == 0 ? std::min(remaining, 16) : remaining % 16;
    // A shown line has 48 characters before its character column and then one for each byte. With
    // 17 bytes left a page ends in a line of 49; a line step shows the full line at 000400
    // instead, 64 characters.
    QCOMPARE(rig_->surface.shownLines().back().size(), 48 + lastBytes);
}

void TestRenderer::repaintAfterAReportedFailureStaysSilent() {
    open(countingBytes(4096));
    // The wrapper takes over the open file and then stands in its place in the state, which owns
    // it. The plain pointer serves to switch failures on and off and is good only while FileNumber
    // keeps that object.
    auto failing = std::make_unique<FailingFile>(std::move(rig_->st.View.FileNumber));
    FailingFile *file = failing.get();
    rig_->st.View.FileNumber = std::move(failing);
    render(256);
    const QList<QByteArray> picture = rig_->surface.picture();

    // The box's own repaint comes while it is open: no second box.
    rig_->messages.onShow = [&] { rig_->renderer.repaintPage(); };
    file->failReadsWith = EIO;
    // Makes the page count as not yet rendered, so that the redraw has to read and meets the
    // failure.
    rig_->st.Render.LastRenderOffset = -1;
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
    QVERIFY(rig_->renderer.readFailed());
    // Closing the box uncovers the display: nothing new to say, the picture stays.
    rig_->messages.onShow = nullptr;
    // A repaint that fails while readFailed() holds is kept quiet. Otherwise closing a message box
    // would uncover the display, cause a repaint and open the next box, without end.
    rig_->renderer.repaintPage();
    rig_->renderer.repaintPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
    QCOMPARE(rig_->surface.picture(), picture);
    // A new action that fails again is told again.
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(2));
    // Once the page reads again, a later failure of a repaint is told once.
    file->failReadsWith = 0;
    // A successful read ends the silence. The failure after it is news again, and even a repaint
    // reports it, which makes the third box.
    rig_->renderer.repaintPage();
    QVERIFY(!rig_->renderer.readFailed());
    file->failReadsWith = EIO;
    rig_->renderer.repaintPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(3));
}

void TestRenderer::hitLineIsRecognisedByItsFullOffset() {
    // Just past 16 MiB, where labels need a seventh digit, so two lines can agree in their last
    // six digits.
    openSparse(0x1000000 + 4096);
    rig_->st.Search.SearchFound = true;
    rig_->st.Hit.HitLineOffset = 17; // the line labelled 0000010
    rig_->st.Hit.HitLineLabel = "0000010";
    render(256);
    QCOMPARE(rig_->surface.textOps()[1].colour, Colour::Red);
    QCOMPARE(rig_->surface.textOps()[0].colour, Colour::Black);

    // 16 MiB further on the low six digits are the same, but it is not the hit.
    rig_->st.View.ReadOffset = 0x1000000 + 1;
    render(256);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows[0].text.left(8), QByteArray(" 1000000"));
    QCOMPARE(rows[1].text.left(8), QByteArray(" 1000010"));
    // Offset 0x1000010 ends in the same digits as the hit at 0x10. Comparing whole offsets keeps
    // it black; comparing six digits would turn it red.
    QCOMPARE(rows[1].colour, Colour::Black);
    QCOMPARE(rig_->st.View.PageTopOffset, 0x1000000 + 1);
}

void TestRenderer::nestedRenderDrawsNothing() {
    open(countingBytes(4096));
    int nested = 0;
    rig_->surface.onDrawText = [&] {
        // Only the first row drawn starts a nested render. Without the counter, a renderer that
        // let it through would call back here again and again.
        if (nested++ == 0) {
            // A repaint arriving while the page is drawn.
            rig_->st.Scroll.Redrawing = true;
            // Redrawing is on, so the nested call is not refused as a repeated offset; what stops
            // it is the render already in progress. Had it drawn too, there would be more than 16
            // rows.
            int count = 256;
            rig_->renderer.RenderLines(count);
            rig_->st.Scroll.Redrawing = false;
        }
    };
    render(256);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QVERIFY(!rig_->renderer.renderBusy());
}

void TestRenderer::readErrorIsReportedAndTheNextRenderWorks() {
    open(countingBytes(4096));
    auto failing = std::make_unique<FailingFile>(std::move(rig_->st.View.FileNumber));
    FailingFile *file = failing.get();
    rig_->st.View.FileNumber = std::move(failing);
    render(256);
    file->failReadsWith = EIO;
    rig_->st.View.ReadOffset = 257;
    render(256);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    // The failed page stays the one asked for, while nothing is drawn and the busy mark is taken
    // back. A mark left set would make later renders return without drawing.
    QCOMPARE(rig_->st.View.ReadOffset, 257);
    QVERIFY(!rig_->renderer.renderBusy());
    QVERIFY(rig_->surface.textOps().empty());

    file->failReadsWith = 0;
    // The same offset again, and it is drawn: a render that failed doesn't count as the one
    // rendered last.
    render(256);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QCOMPARE(rig_->st.View.PageTopOffset, 257);
}

void TestRenderer::truncatedFileShowsWhatIsLeft() {
    open(countingBytes(4096));
    render(256);
    QVERIFY(::truncate(path_.constData(), 100) == 0);
    // The file now ends at 100, so 257 is past its end. That is no read error: the old picture
    // stays and no box appears.
    rig_->st.View.ReadOffset = 257;
    render(256);
    QVERIFY(rig_->surface.ops.empty());
    rig_->st.View.ReadOffset = 1;
    rig_->st.Render.LastRenderOffset = -1;
    // 100 bytes are six lines of 16 and one of 4, hence seven rows.
    QCOMPARE(render(256), 100);
    QCOMPARE(rig_->surface.textOps().size(), size_t(7));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestRenderer::emptiedFileShowsAnEmptyPage_data() {
    QTest::addColumn<Render>("render");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("a page") << Render::Page << true;
    QTest::newRow("a repaint") << Render::Repaint << true;
    QTest::newRow("a line step leaves it to the page that follows") << Render::Line << false;
    QTest::newRow("the format-only mode draws nothing") << Render::Format << false;
}

void TestRenderer::emptiedFileShowsAnEmptyPage() {
    QFETCH(Render, render);
    QFETCH(bool, cleared);
    open(countingBytes(4096));
    QList<int64_t> told;
    rig_->renderer.setLengthHandler([&](int64_t length) { told.append(length); });
    rig_->st.View.ReadOffset = 0x101;
    // The fetched column named render hides the member function, which is therefore called through
    // this.
    this->render(256);
    QCOMPARE(told, QList<int64_t>{4096});
    QVERIFY(::truncate(path_.constData(), 0) == 0);
    rig_->surface.ops.clear();
    int count = render == Render::Line ? 16 : 256;
    if (render == Render::Repaint) {
        rig_->renderer.repaintPage();
    } else if (render == Render::Format) {
        rig_->renderer.formatOnly(count);
    } else {
        // ReadOffset 1 is past the end of an empty file too, yet a page asked for here clears the
        // display, unlike a page past the end of a file that still has bytes.
        rig_->st.View.ReadOffset = 1;
        rig_->renderer.ReadAndShow(count);
    }
    QCOMPARE(rig_->surface.count(RecordingSurface::Op::Clear), cleared ? 1 : 0);
    QVERIFY(rig_->surface.textOps().empty());
    // The length is told with a page or a repaint, not with a line step or a formatted line, so
    // the second entry appears exactly where the display is cleared.
    QCOMPARE(told, cleared ? QList<int64_t>({4096, 0}) : QList<int64_t>({4096}));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestRenderer::redrawPageRestoresTheTopLine() {
    open(countingBytes(4096));
    rig_->st.View.ReadOffset = 33;
    render(256);
    rig_->st.View.ReadOffset = 999; // moved meanwhile, e.g. by a held arrow
    rig_->surface.ops.clear();
    rig_->renderer.RedrawPage();
    // The redraw takes its place from PageTopOffset, not from ReadOffset, and sets ReadOffset back
    // to it.
    QCOMPARE(rig_->st.View.ReadOffset, 33);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QVERIFY(!rig_->st.Scroll.Redrawing);

    rig_->st.Scroll.IgnoreScrollChange = true;
    rig_->surface.ops.clear();
    // IgnoreScrollChange also holds back a redraw, so code that moves ReadOffset under this flag
    // causes no drawing.
    rig_->renderer.RedrawPage();
    QVERIFY(rig_->surface.ops.empty());
}

/// The display hears of a new label width before the page that needs it is
/// drawn: at the first page, and when the file grew past 16 MiB; not for a
/// page of the same width, a line step or a line formatted for the search.
void TestRenderer::labelDigitsAreToldBeforeAPageNeedsOthers() {
    QList<int> told;
    int rowsDrawnWhenTold = -1;
    rig_->renderer.setLabelDigitsHandler([&](int digits) {
        told.append(digits);
        rowsDrawnWhenTold = rig_->surface.count(Op::Text);
    });
    // The last byte of 16 MiB is FFFFFF, still six digits. One byte more makes it 1000000, and
    // from then on seven are needed.
    openSparse(16 * 1024 * 1024);
    render(256);
    QCOMPARE(told, QList<int>({6}));
    QCOMPARE(rowsDrawnWhenTold, 0);
    rig_->renderer.RedrawPage();
    QCOMPARE(told.size(), 1);

    QVERIFY(::truncate(path_.constData(), 16 * 1024 * 1024 + 1) == 0);
    rig_->st.Scroll.ScrollForward = true;
    rig_->st.View.ReadOffset = 257;
    render(16); // a line step
    QCOMPARE(rig_->surface.count(Op::Text), 1);
    // The line is already formatted with seven digits although the display has not been told; that
    // waits for the next whole page.
    QCOMPARE(rig_->st.Render.LineText.left(8), QByteArray("0000100 ")); // seven digits now
    rig_->st.View.ReadOffset = 273;
    int count = 16;
    rig_->renderer.formatOnly(count);
    QCOMPARE(told.size(), 1);
    // The line step above left a text operation behind, which would be counted in
    // rowsDrawnWhenTold.
    rig_->surface.ops.clear();
    rig_->renderer.RedrawPage();
    QCOMPARE(told, QList<int>({6, 7}));
    QCOMPARE(rowsDrawnWhenTold, 0);
}

using Rows = QList<int>;
using Selection = std::optional<ByteRange>;

void TestRenderer::cursorChangeRedrawsTheRowsItTouches_data() {
    QTest::addColumn<int>("steps"); // line steps toward the end after the first page
    QTest::addColumn<bool>("formatOnly");
    QTest::addColumn<qint64>("cursorBefore");
    QTest::addColumn<Selection>("selectionBefore");
    QTest::addColumn<qint64>("cursorAfter");
    QTest::addColumn<Selection>("selectionAfter");
    QTest::addColumn<Rows>("drawnAt"); // the y of every row drawn again
    // Byte b lies in row b / 16 while the first page is on view. A selection names its first and
    // last byte, both included.
    const Selection none;
    // A 4096-byte file, its first page on view: rows 15 pixels apart.
    QTest::newRow("one byte right")
        << 0 << false << qint64(5) << none << qint64(6) << none << Rows{0};
    QTest::newRow("right over a line's end")
        << 0 << false << qint64(15) << none << qint64(16) << none << Rows{0, 15};
    QTest::newRow("down a line") << 0 << false << qint64(20) << none << qint64(36) << none
                                 << Rows{15, 30};
    QTest::newRow("selection grows by a byte") << 0 << false << qint64(5) << Selection({3, 5})
                                               << qint64(6) << Selection({3, 6}) << Rows{0};
    QTest::newRow("selection grows into the next row")
        << 0 << false << qint64(5) << Selection({3, 5}) << qint64(21) << Selection({3, 21})
        << Rows{0, 15};
    // Only byte 41 changes its look, and 41 / 16 = 2 puts it at y = 30. Rows 0 and 1 are selected
    // before and after and stay untouched.
    QTest::newRow("a long selection grows by a byte: its last row alone")
        << 0 << false << qint64(40) << Selection({3, 40}) << qint64(41) << Selection({3, 41})
        << Rows{30};
    QTest::newRow("a long selection loses its first byte: its first row alone")
        << 0 << false << qint64(3) << Selection({3, 40}) << qint64(4) << Selection({4, 40})
        << Rows{0};
    QTest::newRow("selection cleared")
        << 0 << false << qint64(40) << Selection({3, 40}) << qint64(41) << none << Rows{0, 15, 30};
    // The bytes between the two ranges belong to neither, so rows 1 to 5 are left out; byte 100 is
    // in row 6, at y = 90.
    QTest::newRow("selection moved apart") << 0 << false << qint64(0) << Selection({0, 1})
                                           << qint64(0) << Selection({100, 101}) << Rows{0, 90};
    QTest::newRow("whole file selected")
        << 0 << false << qint64(0) << none << qint64(0) << Selection({0, 4095})
        << Rows{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 225};
    QTest::newRow("nothing changed")
        << 0 << false << qint64(7) << Selection({3, 7}) << qint64(7) << Selection({3, 7}) << Rows{};
    QTest::newRow("off the page") << 0 << false << qint64(300) << none << qint64(301) << none
                                  << Rows{};
    // Byte 250 is in row 15, which loses the cursor; byte 266 would be in row 16, below the page.
    QTest::newRow("cursor leaves the page")
        << 0 << false << qint64(250) << none << qint64(266) << none << Rows{225};
    // After one step the top row starts at byte 16, so y = 0 now belongs to bytes 16 to 31.
    QTest::newRow("after a line step the byte's row has moved")
        << 1 << false << qint64(16) << none << qint64(17) << none << Rows{0};
    QTest::newRow("a row pushed out by a line step is not drawn")
        << 1 << false << qint64(5) << none << qint64(6) << none << Rows{};
    QTest::newRow("format-only mode draws nothing")
        << 0 << true << qint64(5) << none << qint64(6) << none << Rows{};
}

/// A change of the cursor or the selection draws again the rows on the
/// picture whose bytes it touches, once each, in their places, and reads
/// nothing; rows off the picture are left alone.
void TestRenderer::cursorChangeRedrawsTheRowsItTouches() {
    QFETCH(int, steps);
    QFETCH(bool, formatOnly);
    QFETCH(qint64, cursorBefore);
    QFETCH(Selection, selectionBefore);
    QFETCH(qint64, cursorAfter);
    QFETCH(Selection, selectionAfter);
    QFETCH(Rows, drawnAt);
    open(countingBytes(4096));
    rig_->st.Cursor = {cursorBefore, selectionBefore};
    render(256);
    rig_->st.Scroll.ArrowHeld = true;
    rig_->st.Scroll.ScrollForward = true;
    for (int i = 0; i < steps; ++i) {
        rig_->st.View.ReadOffset = rig_->st.View.PageBottomOffset + 16;
        render(16);
    }
    rig_->st.Scroll.ArrowHeld = false;
    const QList<QByteArray> picture = rig_->surface.picture();
    // With the file emptied, a read would find no bytes. The picture can stay as it is only if the
    // rows are drawn from what the renderer kept.
    QVERIFY(::truncate(path_.constData(), 0) == 0);

    rig_->surface.ops.clear();
    rig_->st.Cursor = {cursorAfter, selectionAfter};
    {
        // The optional lets one scope serve both modes: the guard is made only for the format-only
        // row and gives the flag back at the closing brace.
        std::optional<IgnoreScrollChanges> ignore;
        if (formatOnly)
            ignore.emplace(rig_->st);
        // The new cursor is already in the state and the old one is passed in; the rows to draw
        // follow from the difference between the two.
        rig_->renderer.showCursorChange({cursorBefore, selectionBefore});
    }
    Rows drawn;
    for (const Op &op : rig_->surface.ops) {
        // Text alone is allowed: a clear or a fill would make the display flicker on each move of
        // the cursor.
        QCOMPARE(op.kind, Op::Text);
        drawn.push_back(op.y);
    }
    QCOMPARE(drawn, drawnAt);
    QCOMPARE(rig_->surface.picture(), picture);
    QVERIFY(rig_->messages.boxes.empty());
}

QTEST_APPLESS_MAIN(TestRenderer)
#include "tst_renderer.moc"
