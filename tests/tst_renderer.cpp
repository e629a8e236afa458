#include "app/colours.h"
#include "app/viewed_file.h"
#include "support/display_rig.h"
#include "support/message_checks.h"
#include "view/renderer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

using Op = RecordingSurface::Op;

class TestRenderer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageRedrawDrawsSixteenRowsFromTheTop();
    void sameOffsetRendersOnce();
    void lineStepForwardScrollsUpAndDrawsTheBottomRow();
    void lineStepBackwardScrollsDownAndDrawsTheTopRow();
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
    void inksAreDrawnUnderTheCursorAndTheSelection();
    void rowsAndLinesOfTheViewport();
    void charactersAcrossLinesAreDrawnWhereTheyBegin();

private:
    void open(const QByteArray &bytes);
    /// open, through a file whose reads fail on demand.
    FailingFile *openFailing(const QByteArray &bytes);
    void openSparse(int64_t length);
    /// ReadAndShow from the 0-based offset at (the viewport's read offset
    /// as it stands when none), on a cleared record of the surface.
    int render(int count, std::optional<int64_t> at = std::nullopt,
               Renderer::LineStep step = Renderer::LineStep::TowardEnd);
    /// One line step from the page on view, as a tick of a held arrow takes it.
    void lineStep(Renderer::LineStep step);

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

FailingFile *TestRenderer::openFailing(const QByteArray &bytes) {
    path_ = writeFile(dir_, QStringLiteral("f.bin"), bytes);
    auto failing = std::make_unique<FailingFile>(PosixFileSystem().openReadOnly(path_));
    FailingFile *file = failing.get();
    rig_->openDocument(std::move(failing), path_);
    return file;
}

void TestRenderer::openSparse(int64_t length) {
    path_ = writeFile(dir_, QStringLiteral("sparse.bin"), {});
    // Lengthening an empty file with truncate leaves a hole that reads as zeros, so a file of 16
    // MiB and more takes neither time nor space to write.
    QVERIFY(::truncate(path_.constData(), length) == 0);
    rig_->openViewedFile(path_);
}

int TestRenderer::render(int count, std::optional<int64_t> at, Renderer::LineStep step) {
    if (at)
        rig_->viewport.setReadOffset(*at);
    rig_->surface.ops.clear();
    rig_->renderer.ReadAndShow(count, step);
    return count;
}

void TestRenderer::lineStep(Renderer::LineStep step) {
    const Viewport &view = rig_->viewport;
    render(16, step == Renderer::LineStep::TowardEnd ? view.bottom() + 16 : view.top() - 16, step);
}

void TestRenderer::pageRedrawDrawsSixteenRowsFromTheTop() {
    open(countingBytes(1000));
    QCOMPARE(render(256), 256);
    QCOMPARE(rig_->surface.ops.front().kind, Op::Clear);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(16));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(rows[i].y, i * 15);
        QCOMPARE(rows[i].colour, Colour::Black);
    }
    QCOMPARE(rows[0].text,
             QByteArray(" 000000   00010203 04050607 08090A0B 0C0D0E0F    ................"));
    QCOMPARE(rows[15].text.left(7), QByteArray(" 0000F0"));
    QCOMPARE(rig_->viewport.top(), qint64(0));
    QCOMPARE(rig_->viewport.bottom(), qint64(0xF0));
}

void TestRenderer::sameOffsetRendersOnce() {
    open(countingBytes(1000));
    render(256);
    QCOMPARE(render(256), 256);
    QVERIFY(rig_->surface.ops.empty());

    // A redraw draws the page again.
    rig_->surface.ops.clear();
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QVERIFY(!rig_->renderer.redrawing());
    render(256);
    QVERIFY(rig_->surface.ops.empty());

    rig_->renderer.forgetLastRender();
    render(256);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
}

void TestRenderer::lineStepForwardScrollsUpAndDrawsTheBottomRow() {
    open(countingBytes(4096));
    render(256);
    render(16, 256, Renderer::LineStep::TowardEnd);
    // The 16 rows of 15 pixels move, not the 3 pixels below them; the new
    // line goes where a page puts its 16th row.
    const auto &ops = rig_->surface.ops;
    QCOMPARE(ops.size(), size_t(3));
    QCOMPARE(ops[0].kind, Op::Scroll);
    QCOMPARE(ops[0].y, -15);
    QCOMPARE(ops[0].h, 240);
    QCOMPARE(ops[1].kind, Op::Fill);
    QCOMPARE(ops[1].y, 225);
    QCOMPARE(ops[1].h, 15);
    QCOMPARE(ops[1].colour, Colour::White);
    QCOMPARE(ops[2].kind, Op::Text);
    QCOMPARE(ops[2].y, 225);
    QCOMPARE(ops[2].text.left(7), QByteArray(" 000100"));
    QCOMPARE(rig_->viewport.bottom(), qint64(0x100));
    QCOMPARE(rig_->viewport.top(), qint64(0x10));
}

void TestRenderer::lineStepBackwardScrollsDownAndDrawsTheTopRow() {
    open(countingBytes(4096));
    render(256, 0x200);
    render(16, 0x1F0, Renderer::LineStep::TowardStart);
    const auto &ops = rig_->surface.ops;
    QCOMPARE(ops[0].kind, Op::Scroll);
    QCOMPARE(ops[0].y, 15);
    QCOMPARE(ops[0].h, 240);
    QCOMPARE(ops[1].kind, Op::Fill);
    QCOMPARE(ops[1].y, 0);
    QCOMPARE(ops[2].y, 0);
    QCOMPARE(ops[2].text.left(7), QByteArray(" 0001F0"));
    QCOMPARE(rig_->viewport.top(), qint64(0x1F0));
    QCOMPARE(rig_->viewport.bottom(), qint64(0x2E0));
}

void TestRenderer::endOfFile() {
    open(countingBytes(1000));
    render(256, 1000);
    QVERIFY(rig_->surface.ops.empty());

    QCOMPARE(render(256, 999), 1);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].text, QByteArray(" 0003E7   E7") + QByteArray(37, ' ') + ".");
}

namespace {
/// What asks for the picture at the file's end.
enum class Caller { Page, PageWhileScrollingUp, LineForward };
/// How the picture is asked for once the file is empty.
enum class Render { Page, Repaint, Line };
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
        page255.push_back(QByteArray::number(0x400 + 16 * i, 16).toUpper().rightJustified(6, '0'));
        page256.push_back(page255.back());
    }
    for (const int remaining : {1, 15, 16, 17, 255, 256}) {
        const QByteArray r = QByteArray::number(remaining);
        QList<QByteArray> page = remaining <= 16   ? QList<QByteArray>{"000400"}
                                 : remaining == 17 ? page17
                                                   : page256;
        QTest::newRow("page, " + r + " left") << remaining << Caller::Page << page;
        QTest::newRow("page while scrolling up, " + r + " left")
            << remaining << Caller::PageWhileScrollingUp << page;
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
    render(256, 0x300);
    if (lineStep) {
        this->lineStep(Renderer::LineStep::TowardEnd);
    } else {
        // A page over the one before, as a repaint or a click on the scroll bar gives;
        // the direction of the line steps going on meanwhile makes no line of it.
        render(256, 0x400,
               caller == Caller::PageWhileScrollingUp ? Renderer::LineStep::TowardStart
                                                      : Renderer::LineStep::TowardEnd);
    }
    QList<QByteArray> shown;
    for (const QByteArray &line : rig_->surface.shownLines())
        shown.push_back(line.left(6));
    QCOMPARE(shown, labels);
    // The last line holds the file's last bytes and nothing after them.
    const int lastBytes =
        lineStep || remaining % 16 == 0 ? std::min(remaining, 16) : remaining % 16;
    QCOMPARE(rig_->surface.shownLines().back().size(), 48 + lastBytes);
}

void TestRenderer::repaintAfterAReportedFailureStaysSilent() {
    FailingFile *file = openFailing(countingBytes(4096));
    render(256);
    const QList<QByteArray> picture = rig_->surface.picture();

    // The box's own repaint comes while it is open: no second box.
    rig_->messages.onShow = [&] { rig_->renderer.repaintPage(); };
    file->failReadsWith = EIO;
    rig_->renderer.forgetLastRender();
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
    QVERIFY(rig_->renderer.readFailed());
    // Closing the box uncovers the display: nothing new to say, the picture stays.
    rig_->messages.onShow = nullptr;
    rig_->renderer.repaintPage();
    rig_->renderer.repaintPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(1));
    QCOMPARE(rig_->surface.picture(), picture);
    // A new action that fails again is told again.
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(2));
    // Once the page reads again, a later failure of a repaint is told once.
    file->failReadsWith = 0;
    rig_->renderer.repaintPage();
    QVERIFY(!rig_->renderer.readFailed());
    file->failReadsWith = EIO;
    rig_->renderer.repaintPage();
    QCOMPARE(rig_->messages.boxes.size(), size_t(3));
}

void TestRenderer::hitLineIsRecognisedByItsFullOffset() {
    openSparse(0x1000000 + 4096);
    rig_->renderer.setHitLine(0x10); // the line labelled 0000010
    render(256);
    QCOMPARE(rig_->surface.textOps()[1].colour, Colour::Red);
    QCOMPARE(rig_->surface.textOps()[0].colour, Colour::Black);

    // 16 MiB further on the low six digits are the same, but it is not the hit.
    render(256, 0x1000000);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows[0].text.left(8), QByteArray(" 1000000"));
    QCOMPARE(rows[1].text.left(8), QByteArray(" 1000010"));
    QCOMPARE(rows[1].colour, Colour::Black);
    QCOMPARE(rig_->viewport.top(), qint64(0x1000000));
}

void TestRenderer::nestedRenderDrawsNothing() {
    open(countingBytes(4096));
    int nested = 0;
    rig_->surface.onDrawText = [&] {
        if (nested++ == 0)
            rig_->renderer.repaintPage(); // a repaint arriving while the page is drawn
    };
    render(256);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QVERIFY(!rig_->renderer.renderBusy());
}

void TestRenderer::readErrorIsReportedAndTheNextRenderWorks() {
    FailingFile *file = openFailing(countingBytes(4096));
    render(256);
    file->failReadsWith = EIO;
    render(256, 0x100);
    QVERIFY_ONE_BOX(rig_->messages,
                    QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)),
                    48, QStringLiteral("Error!"));
    QCOMPARE(rig_->viewport.readOffset(), qint64(0x100));
    QVERIFY(!rig_->renderer.renderBusy());
    QVERIFY(rig_->surface.textOps().empty());

    file->failReadsWith = 0;
    render(256);
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QCOMPARE(rig_->viewport.top(), qint64(0x100));
}

void TestRenderer::truncatedFileShowsWhatIsLeft() {
    open(countingBytes(4096));
    render(256);
    QVERIFY(::truncate(path_.constData(), 100) == 0);
    render(256, 0x100);
    QVERIFY(rig_->surface.ops.empty());
    rig_->renderer.forgetLastRender();
    QCOMPARE(render(256, 0), 100);
    QCOMPARE(rig_->surface.textOps().size(), size_t(7));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestRenderer::emptiedFileShowsAnEmptyPage_data() {
    QTest::addColumn<Render>("render");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("a page") << Render::Page << true;
    QTest::newRow("a repaint") << Render::Repaint << true;
    QTest::newRow("a line step leaves it to the page that follows") << Render::Line << false;
}

void TestRenderer::emptiedFileShowsAnEmptyPage() {
    QFETCH(Render, render);
    QFETCH(bool, cleared);
    open(countingBytes(4096));
    QSignalSpy told(&rig_->doc(), &ViewedDocument::lengthChanged);
    this->render(256, 0x100);
    QCOMPARE(told.count(), 0); // the length known at the open
    QVERIFY(::truncate(path_.constData(), 0) == 0);
    rig_->surface.ops.clear();
    int count = render == Render::Line ? 16 : 256;
    if (render == Render::Repaint) {
        rig_->renderer.repaintPage();
    } else {
        rig_->viewport.setReadOffset(0);
        rig_->renderer.ReadAndShow(count);
    }
    QCOMPARE(rig_->surface.count(RecordingSurface::Op::Clear), cleared ? 1 : 0);
    QVERIFY(rig_->surface.textOps().empty());
    // A line step tells no length: the page that follows it does.
    QCOMPARE(told.count(), cleared ? 1 : 0);
    if (cleared)
        QCOMPARE(told.front().front().toLongLong(), qint64(0));
    QVERIFY(rig_->messages.boxes.empty());
}

void TestRenderer::redrawPageRestoresTheTopLine() {
    open(countingBytes(4096));
    render(256, 0x20);
    rig_->viewport.setReadOffset(998); // moved meanwhile, e.g. by a held arrow
    rig_->surface.ops.clear();
    rig_->renderer.RedrawPage();
    QCOMPARE(rig_->viewport.readOffset(), qint64(0x20));
    QCOMPARE(rig_->surface.textOps().size(), size_t(16));
    QCOMPARE(rig_->surface.textOps().front().text.left(7), QByteArray(" 000020"));
    QVERIFY(!rig_->renderer.redrawing());

    // A dialog over the display holds the repaints back.
    const Renderer::HeldRepaints held(rig_->renderer);
    rig_->surface.ops.clear();
    rig_->renderer.RedrawPage();
    rig_->renderer.repaintPage();
    QVERIFY(rig_->surface.ops.empty());
}

/// The display hears of a new label width before the page that needs it is
/// drawn: at the first page, and when the file grew past 16 MiB; not for a
/// page of the same width or a line step.
void TestRenderer::labelDigitsAreToldBeforeAPageNeedsOthers() {
    QList<int> told;
    int rowsDrawnWhenTold = -1;
    QObject::connect(&rig_->renderer, &Renderer::labelDigitsChanged, [&](int digits) {
        told.append(digits);
        rowsDrawnWhenTold = rig_->surface.count(Op::Text);
    });
    openSparse(16 * 1024 * 1024);
    render(256);
    QCOMPARE(told, QList<int>({6}));
    QCOMPARE(rowsDrawnWhenTold, 0);
    rig_->renderer.RedrawPage();
    QCOMPARE(told.size(), 1);

    QVERIFY(::truncate(path_.constData(), 16 * 1024 * 1024 + 1) == 0);
    lineStep(Renderer::LineStep::TowardEnd);
    QCOMPARE(rig_->surface.count(Op::Text), 1);
    // Seven digits now, already in the line the step draws.
    QCOMPARE(rig_->surface.textOps().front().text.left(9), QByteArray(" 0000100 "));
    QCOMPARE(told.size(), 1);
    rig_->surface.ops.clear();
    rig_->renderer.RedrawPage();
    QCOMPARE(told, QList<int>({6, 7}));
    QCOMPARE(rowsDrawnWhenTold, 0);
}

using Rows = QList<int>;
using Selection = std::optional<ByteRange>;

void TestRenderer::cursorChangeRedrawsTheRowsItTouches_data() {
    QTest::addColumn<int>("steps"); // line steps toward the end after the first page
    QTest::addColumn<bool>("held"); // repaints held back meanwhile
    QTest::addColumn<qint64>("cursorBefore");
    QTest::addColumn<Selection>("selectionBefore");
    QTest::addColumn<qint64>("cursorAfter");
    QTest::addColumn<Selection>("selectionAfter");
    QTest::addColumn<Rows>("drawnAt"); // the y of every row drawn again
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
    QTest::newRow("a long selection grows by a byte: its last row alone")
        << 0 << false << qint64(40) << Selection({3, 40}) << qint64(41) << Selection({3, 41})
        << Rows{30};
    QTest::newRow("a long selection loses its first byte: its first row alone")
        << 0 << false << qint64(3) << Selection({3, 40}) << qint64(4) << Selection({4, 40})
        << Rows{0};
    QTest::newRow("selection cleared")
        << 0 << false << qint64(40) << Selection({3, 40}) << qint64(41) << none << Rows{0, 15, 30};
    QTest::newRow("selection moved apart") << 0 << false << qint64(0) << Selection({0, 1})
                                           << qint64(0) << Selection({100, 101}) << Rows{0, 90};
    QTest::newRow("whole file selected")
        << 0 << false << qint64(0) << none << qint64(0) << Selection({0, 4095})
        << Rows{0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 180, 195, 210, 225};
    QTest::newRow("nothing changed")
        << 0 << false << qint64(7) << Selection({3, 7}) << qint64(7) << Selection({3, 7}) << Rows{};
    QTest::newRow("off the page") << 0 << false << qint64(300) << none << qint64(301) << none
                                  << Rows{};
    QTest::newRow("cursor leaves the page")
        << 0 << false << qint64(250) << none << qint64(266) << none << Rows{225};
    QTest::newRow("after a line step the byte's row has moved")
        << 1 << false << qint64(16) << none << qint64(17) << none << Rows{0};
    QTest::newRow("a row pushed out by a line step is not drawn")
        << 1 << false << qint64(5) << none << qint64(6) << none << Rows{};
    QTest::newRow("held repaints draw no marks")
        << 0 << true << qint64(5) << none << qint64(6) << none << Rows{};
}

/// A change of the cursor or the selection draws again the rows on the
/// picture whose bytes it touches, once each, in their places, and reads
/// nothing; rows off the picture are left alone.
void TestRenderer::cursorChangeRedrawsTheRowsItTouches() {
    QFETCH(int, steps);
    QFETCH(bool, held);
    QFETCH(qint64, cursorBefore);
    QFETCH(Selection, selectionBefore);
    QFETCH(qint64, cursorAfter);
    QFETCH(Selection, selectionAfter);
    QFETCH(Rows, drawnAt);
    open(countingBytes(4096));
    rig_->renderer.setMarks({cursorBefore, selectionBefore}, Renderer::MarksDrawn::WithTheNextPage);
    render(256);
    for (int i = 0; i < steps; ++i)
        lineStep(Renderer::LineStep::TowardEnd);
    const QList<QByteArray> picture = rig_->surface.picture();
    QVERIFY(::truncate(path_.constData(), 0) == 0);

    rig_->surface.ops.clear();
    {
        std::optional<Renderer::HeldRepaints> holding;
        if (held)
            holding.emplace(rig_->renderer);
        rig_->renderer.setMarks({cursorAfter, selectionAfter});
    }
    Rows drawn;
    for (const Op &op : rig_->surface.ops) {
        QCOMPARE(op.kind, Op::Text);
        drawn.push_back(op.y);
    }
    QCOMPARE(drawn, drawnAt);
    QCOMPARE(rig_->surface.picture(), picture);
    QVERIFY(rig_->messages.boxes.empty());
}

/// Bytes given an ink of their own are drawn in it, their hex digits and their
/// characters, under the selection and the cursor; the rows whose inks change
/// are drawn again from what they showed, and a new file has none.
void TestRenderer::inksAreDrawnUnderTheCursorAndTheSelection() {
    open(countingBytes(4096));
    render(256);
    QVERIFY(::truncate(path_.constData(), 0) == 0); // nothing is read again
    rig_->surface.ops.clear();
    constexpr uint32_t Pink = 0xFF8080;
    // Bytes 0x13 to 0x15 of row 1, and byte 0x31 of row 3.
    rig_->renderer.setInks(Renderer::InkLayer::OtherHits,
                           {{ByteRange{0x13, 0x15}, Pink}, {ByteRange{0x31, 0x31}, Pink}});
    std::vector<int> rows;
    for (const Op &op : rig_->surface.ops)
        rows.push_back(op.y / 15);
    QCOMPARE(rows, std::vector<int>({1, 3}));
    // A row is a blank, six label digits, three blanks: byte i's digits at
    // 10 + 2i + i / 4, its character at 49 + i.
    const Op &row1 = rig_->surface.ops[0];
    QCOMPARE(row1.marks.size(), size_t(2)); // the cursor's row is row 0: not this one
    QCOMPARE(row1.marks[0].kind, TextMark::Ink);
    QCOMPARE(row1.marks[0].column, 10 + 6 + 0);
    QCOMPARE(row1.marks[0].columns, 6 + 1); // 13 14 | 15: the group's blank between
    QCOMPARE(row1.marks[1].column, 49 + 3);
    QCOMPARE(row1.marks[1].columns, 3);
    QCOMPARE(row1.marks[1].colour, Pink);

    // The selection over an ink is drawn after it; the cursor after both.
    rig_->surface.ops.clear();
    rig_->renderer.setMarks({0x31, ByteRange{0x30, 0x32}, 0x30});
    QCOMPARE(rig_->surface.ops.size(), size_t(2)); // rows 0 (the old cursor) and 3
    const std::vector<TextMark> &row3 = rig_->surface.ops[1].marks;
    QCOMPARE(row3.size(), size_t(6));
    QCOMPARE(row3[0].kind, TextMark::Ink);
    QCOMPARE(row3[2].kind, TextMark::Selected);
    QCOMPARE(row3[4].kind, TextMark::Cursor);

    rig_->surface.ops.clear();
    rig_->renderer.setInks(Renderer::InkLayer::OtherHits, {{ByteRange{0x31, 0x31}, Pink}});
    QCOMPARE(rig_->surface.ops.size(), size_t(1)); // row 1 loses its ink; row 3 keeps it
    QCOMPARE(rig_->surface.ops[0].y / 15, 1);

    // Another layer's inks leave these alone and are drawn over them.
    rig_->surface.ops.clear();
    constexpr uint32_t Red = 0xFF0000;
    rig_->renderer.setInks(Renderer::InkLayer::ChangedOnDisk, {{ByteRange{0x31, 0x31}, Red}});
    QCOMPARE(rig_->surface.ops.size(), size_t(1));
    const std::vector<TextMark> &both = rig_->surface.ops[0].marks;
    QCOMPARE(both.size(), size_t(8));
    QCOMPARE(both[0].colour, Pink);
    QCOMPARE(both[2].colour, Red);
    QCOMPARE(rig_->renderer.inks(Renderer::InkLayer::OtherHits).size(), size_t(1));
    QVERIFY(rig_->messages.boxes.empty());

    open(countingBytes(64));
    QVERIFY(rig_->renderer.inks(Renderer::InkLayer::OtherHits).empty());
    QVERIFY(rig_->renderer.inks(Renderer::InkLayer::ChangedOnDisk).empty());
}

/// The renderer draws as many rows as the viewport has, of its line width: a
/// page of 14 rows of 8 bytes, a line step that draws the 15th line in the
/// 14th row; a change of the layout measures the display again.
void TestRenderer::rowsAndLinesOfTheViewport() {
    open(countingBytes(1000));
    rig_->viewport.setLayout(14, LineFormat{8, 1});
    QCOMPARE(render(14 * 8, 0), 14 * 8);
    const auto rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(14));
    QCOMPARE(rows[0].text, QByteArray(" 000000   00 01 02 03 04 05 06 07    ........"));
    QCOMPARE(rows[13].text, QByteArray(" 000068   68 69 6A 6B 6C 6D 6E 6F    hijklmno"));
    QCOMPARE(rows[13].y, 13 * 15);
    QCOMPARE(render(8, 14 * 8, Renderer::LineStep::TowardEnd), 8);
    QCOMPARE(rig_->surface.count(Op::Scroll), 1);
    const auto step = rig_->surface.textOps();
    QCOMPARE(step.size(), size_t(1));
    QCOMPARE(step[0].y, 13 * 15);
    QCOMPARE(step[0].text.left(7), QByteArray(" 000070"));
    QCOMPARE(rig_->viewport.top(), 8);
    QCOMPARE(rig_->surface.shownLines().size(), 14);
}

/// In UTF-8 a character whose bytes cross a line's end is drawn at the end
/// of the line where it begins, its later bytes' faint marks begin the next
/// line: so it is whichever line is on top, and the page's reads take the
/// bytes around it.
void TestRenderer::charactersAcrossLinesAreDrawnWhereTheyBegin() {
    open(QByteArray("0123456\xE2\x82\xAC") + "BCDEFGHIJKLMNOPQRSTUV");
    LineFormat format{8, 4};
    format.characters = CharEncoding::Utf8;
    rig_->viewport.setLayout(2, format);
    render(16, 0);
    auto rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].text, QByteArray(" 000000   30313233 343536E2    0123456\xE2\x82\xAC"));
    QCOMPARE(rows[1].text, QByteArray(" 000008   82AC4243 44454647    \xC2\xB7\xC2\xB7"
                                      "BCDEFG"));
    // The marks of the second row: its first two characters faint.
    QVERIFY(!rows[1].marks.empty());
    const TextMark faint = rows[1].marks.front();
    QCOMPARE(faint.kind, TextMark::Faint);
    QCOMPARE(faint.column, 1 + format.charColumn(0));
    QCOMPARE(faint.columns, 2);
    QVERIFY(std::none_of(rows[0].marks.begin(), rows[0].marks.end(),
                         [](const TextMark &m) { return m.kind == TextMark::Faint; }));
    // The page from the second line: its marks need the bytes before it.
    rig_->renderer.forgetLastRender();
    render(16, 8);
    rows = rig_->surface.textOps();
    QCOMPARE(rows[0].text.right(10), QByteArray("\xC2\xB7\xC2\xB7"
                                                "BCDEFG"));
    // Drawn again from the bytes it was drawn with: a cursor move reads nothing.
    rig_->surface.ops.clear();
    rig_->renderer.setMarks({9, std::nullopt});
    rows = rig_->surface.textOps();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].text.right(10), QByteArray("\xC2\xB7\xC2\xB7"
                                                "BCDEFG"));
}

QTEST_APPLESS_MAIN(TestRenderer)
#include "tst_renderer.moc"
