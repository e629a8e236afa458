#include "app/view_state.h"
#include "app/viewed_file.h"
#include "support/recorders.h"
#include "view/renderer.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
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
    void formatOnlyMode_data();
    void formatOnlyMode();
    void endOfFile();
    void hitLineIsRecognisedByItsFullOffset();
    void nestedRenderDrawsNothing();
    void readErrorIsReportedAndTheNextRenderWorks();
    void truncatedFileShowsWhatIsLeft();
    void redrawPageRestoresTheTopLine();

private:
    void open(const QByteArray &bytes);
    void openSparse(int64_t length);
    int render(int count);

    QTemporaryDir dir_;
    std::unique_ptr<ViewState> st_;
    std::unique_ptr<RecordingSurface> surface_;
    std::unique_ptr<RecordingMessages> messages_;
    std::unique_ptr<Renderer> renderer_;
    QByteArray path_;
};

void TestRenderer::init() {
    st_ = std::make_unique<ViewState>();
    surface_ = std::make_unique<RecordingSurface>(545, 243, 15);
    messages_ = std::make_unique<RecordingMessages>();
    renderer_ = std::make_unique<Renderer>(*st_, *surface_, *messages_);
    renderer_->measureDisplay();
    renderer_->setSeparator(382, 288);
}

void TestRenderer::cleanup() {
    renderer_.reset();
    st_.reset();
}

void TestRenderer::open(const QByteArray &bytes) {
    path_ = writeFile(dir_, QStringLiteral("f.bin"), bytes);
    st_->OpenFileName = path_;
    st_->FileNumber = PosixFileSystem().openReadOnly(path_);
    st_->ReadOffset = 1;
}

void TestRenderer::openSparse(int64_t length) {
    path_ = writeFile(dir_, QStringLiteral("sparse.bin"), {});
    QVERIFY(::truncate(path_.constData(), length) == 0);
    st_->OpenFileName = path_;
    st_->FileNumber = PosixFileSystem().openReadOnly(path_);
    st_->ReadOffset = 1;
}

int TestRenderer::render(int count) {
    surface_->ops.clear();
    renderer_->ReadAndShow(count);
    return count;
}

void TestRenderer::pageRedrawDrawsSixteenRowsFromTheTop() {
    open(countingBytes(1000));
    QCOMPARE(render(256), 256);
    QCOMPARE(surface_->ops.front().kind, Op::Clear);
    const auto rows = surface_->textOps();
    QCOMPARE(rows.size(), size_t(16));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(rows[i].y, i * 15);
        QCOMPARE(rows[i].colour, Colour::Black);
    }
    QCOMPARE(rows[0].text,
             QByteArray(" 000000   00010203 04050607 08090A0B 0C0D0E0F    ................"));
    QCOMPARE(rows[15].text.left(7), QByteArray(" 0000F0"));
    QCOMPARE(st_->PageTopOffset, 1);
    QCOMPARE(st_->PageBottomOffset, 241);
    QCOMPARE(surface_->count(Op::Line), 0); // a page leaves the separator alone
}

void TestRenderer::sameOffsetRendersOnce() {
    open(countingBytes(1000));
    render(256);
    QCOMPARE(render(256), 256);
    QVERIFY(surface_->ops.empty());

    st_->Redrawing = true;
    render(256);
    QCOMPARE(surface_->textOps().size(), size_t(16));
    st_->Redrawing = false;

    st_->LastRenderOffset = -1;
    render(256);
    QCOMPARE(surface_->textOps().size(), size_t(16));
}

void TestRenderer::lineStepForwardScrollsUpAndDrawsTheBottomRow() {
    open(countingBytes(4096));
    render(256);
    st_->ArrowHeld = true;
    st_->ScrollForward = true;
    st_->ReadOffset = 257;
    render(16);
    const auto &ops = surface_->ops;
    QCOMPARE(ops.size(), size_t(4));
    QCOMPARE(ops[0].kind, Op::Scroll);
    QCOMPARE(ops[0].y, -15);
    QCOMPARE(ops[1].kind, Op::Fill);
    QCOMPARE(ops[1].y, 243 - 15);
    QCOMPARE(ops[1].h, 15);
    QCOMPARE(ops[1].colour, Colour::White);
    QCOMPARE(ops[2].kind, Op::Text);
    QCOMPARE(ops[2].y, 243 - 15);
    QCOMPARE(ops[2].text.left(7), QByteArray(" 000100"));
    QCOMPARE(ops[3].kind, Op::Line); // the separator, repaired from the new row down
    QCOMPARE(ops[3].x, 382);
    QCOMPARE(ops[3].y, 228);
    QCOMPARE(st_->PageBottomOffset, 257);
    QCOMPARE(st_->PageTopOffset, 17);
}

void TestRenderer::lineStepBackwardScrollsDownAndDrawsTheTopRow() {
    open(countingBytes(4096));
    st_->ReadOffset = 513;
    render(256);
    st_->AutoScrollOn = true;
    st_->ScrollForward = false;
    st_->ReadOffset = 497;
    render(16);
    const auto &ops = surface_->ops;
    QCOMPARE(ops[0].kind, Op::Scroll);
    QCOMPARE(ops[0].y, 15);
    QCOMPARE(ops[1].kind, Op::Fill);
    QCOMPARE(ops[1].y, 0);
    QCOMPARE(ops[2].y, 0);
    QCOMPARE(ops[2].text.left(7), QByteArray(" 0001F0"));
    QCOMPARE(st_->PageTopOffset, 497);
    QCOMPARE(st_->PageBottomOffset, 737);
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
    st_->IgnoreScrollChange = true;
    st_->ReadOffset = 17;
    render(16);
    QCOMPARE(surface_->count(Op::Clear), cleared ? 1 : 0);
    QCOMPARE(surface_->count(Op::Text), 0);
    QCOMPARE(st_->LineText.left(9), QByteArray("000010   "));
    QCOMPARE(st_->LineText.size(), 64);
}

void TestRenderer::endOfFile() {
    open(countingBytes(1000));
    st_->ReadOffset = 1001;
    render(256);
    QVERIFY(surface_->ops.empty());

    st_->ReadOffset = 1000;
    QCOMPARE(render(256), 1);
    const auto rows = surface_->textOps();
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].text, QByteArray(" 0003E7   E7") + QByteArray(37, ' ') + ".");
}

void TestRenderer::hitLineIsRecognisedByItsFullOffset() {
    openSparse(0x1000000 + 4096);
    st_->SearchFound = true;
    st_->HitLineOffset = 17; // the line labelled 000010
    st_->HitLineLabel = "000010";
    render(256);
    QCOMPARE(surface_->textOps()[1].colour, Colour::Red);
    QCOMPARE(surface_->textOps()[0].colour, Colour::Black);

    // 16 MiB further on a line carries the same six-digit label, but it is not the hit.
    st_->ReadOffset = 0x1000000 + 1;
    render(256);
    const auto rows = surface_->textOps();
    QCOMPARE(rows[1].text.left(7), QByteArray(" 000010"));
    QCOMPARE(rows[1].colour, Colour::Black);
    QCOMPARE(st_->PageTopOffset, 0x1000000 + 1);
}

void TestRenderer::nestedRenderDrawsNothing() {
    open(countingBytes(4096));
    int nested = 0;
    surface_->onDrawText = [&] {
        if (nested++ == 0) {
            // A repaint arriving while the page is drawn.
            st_->Redrawing = true;
            int count = 256;
            renderer_->RenderLines(count);
            st_->Redrawing = false;
        }
    };
    render(256);
    QCOMPARE(surface_->textOps().size(), size_t(16));
    QVERIFY(!renderer_->renderBusy());
}

void TestRenderer::readErrorIsReportedAndTheNextRenderWorks() {
    open(countingBytes(4096));
    auto failing = std::make_unique<FailingFile>(std::move(st_->FileNumber));
    FailingFile *file = failing.get();
    st_->FileNumber = std::move(failing);
    render(256);
    file->failReadsWith = EIO;
    st_->ReadOffset = 257;
    render(256);
    QCOMPARE(messages_->boxes.size(), size_t(1));
    const auto &box = messages_->boxes.front();
    QCOMPARE(box.text,
             QStringLiteral("File I/O Error\r\n") + QString::fromLocal8Bit(strerror(EIO)));
    QCOMPARE(box.style, 48);
    QCOMPARE(box.title, QStringLiteral("Error!"));
    QCOMPARE(box.beepsBefore, 1);
    QCOMPARE(st_->ReadOffset, 257);
    QVERIFY(!renderer_->renderBusy());
    QVERIFY(surface_->textOps().empty());

    file->failReadsWith = 0;
    render(256);
    QCOMPARE(surface_->textOps().size(), size_t(16));
    QCOMPARE(st_->PageTopOffset, 257);
}

void TestRenderer::truncatedFileShowsWhatIsLeft() {
    open(countingBytes(4096));
    render(256);
    QVERIFY(::truncate(path_.constData(), 100) == 0);
    st_->ReadOffset = 257;
    render(256);
    QVERIFY(surface_->ops.empty());
    st_->ReadOffset = 1;
    st_->LastRenderOffset = -1;
    QCOMPARE(render(256), 100);
    QCOMPARE(surface_->textOps().size(), size_t(7));
    QVERIFY(messages_->boxes.empty());
}

void TestRenderer::redrawPageRestoresTheTopLine() {
    open(countingBytes(4096));
    st_->ReadOffset = 33;
    render(256);
    st_->ReadOffset = 999; // moved meanwhile, e.g. by a held arrow
    surface_->ops.clear();
    renderer_->RedrawPage();
    QCOMPARE(st_->ReadOffset, 33);
    QCOMPARE(surface_->textOps().size(), size_t(16));
    QVERIFY(!st_->Redrawing);

    st_->IgnoreScrollChange = true;
    surface_->ops.clear();
    renderer_->RedrawPage();
    QVERIFY(surface_->ops.empty());
}

QTEST_APPLESS_MAIN(TestRenderer)
#include "tst_renderer.moc"
