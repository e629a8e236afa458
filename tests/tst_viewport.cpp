#include "app/viewed_document.h"
#include "support/recorders.h"
#include "view/renderer.h"
#include "view/scroller.h"
#include "view/viewport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/// Two views of one document: the main view (the scroller's viewport and
/// renderer) and a second viewport with a renderer of its own, each on its
/// own surface. Either moves without the other.
class TestViewport : public QObject {
    Q_OBJECT
private slots:
    void bottomOfAPage_data();
    void bottomOfAPage();
    void movedTellsEveryMoveOfTheTopOnce();
    void secondViewMovesOnItsOwn();
    void bothViewsFollowOneDocumentsLength();
};

namespace {
/// The label of a row the surface shows, as the display draws it.
QByteArray label(const QList<QByteArray> &rows, qsizetype row) {
    return rows.value(row).left(6);
}
} // namespace

void TestViewport::bottomOfAPage_data() {
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("bottom");
    QTest::newRow("the first page") << qint64(0) << qint64(0xF0);
    QTest::newRow("a page on a line") << qint64(0x1230) << qint64(0x1320);
    QTest::newRow("the last line a file may hold") << qint64(INT64_MAX - 0xF0) << qint64(INT64_MAX);
    QTest::newRow("past it: the largest offset") << qint64(INT64_MAX - 0x10) << qint64(INT64_MAX);
}

void TestViewport::bottomOfAPage() {
    QFETCH(qint64, top);
    QFETCH(qint64, bottom);
    Viewport view;
    view.showTop(top);
    QCOMPARE(view.top(), top);
    QCOMPARE(view.bottom(), bottom);
    QCOMPARE(view.pageBytes(), 256);
    QVERIFY(view.onPage(top));
    QVERIFY(!view.onPage(top - 1));
}

void TestViewport::movedTellsEveryMoveOfTheTopOnce() {
    Viewport view;
    QSignalSpy moved(&view, &Viewport::moved);
    view.showTop(0x100);
    view.showTop(0x100);
    view.setReadOffset(0x1F0); // where a read starts is no move
    view.showTop(0x110);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(moved.at(1).at(0).toLongLong(), 0x110);
    view.reset();
    QCOMPARE(view.top(), 0);
    QCOMPARE(view.readOffset(), 0);
    QCOMPARE(moved.count(), 3);
}

void TestViewport::secondViewMovesOnItsOwn() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("two.bin"), countingBytes(64 * 1024));
    std::unique_ptr<ViewedFile> file = PosixFileSystem().openReadOnly(path);
    ViewedDocument document(path, std::move(file), 64 * 1024);

    RecordingMessages messages;
    RecordingSurface mainSurface;
    FakeViewerUi ui;
    Scroller scroller(mainSurface, messages, ui);
    ui.onScrollChange = [&scroller](int value) { scroller.scrollBarChanged(value); };
    scroller.renderer().measureDisplay();
    scroller.showOpenedFile(document);

    RecordingSurface secondSurface;
    Viewport second;
    Renderer renderer(second, secondSurface, messages);
    renderer.measureDisplay();
    renderer.setDocument(&document);
    QSignalSpy secondMoved(&second, &Viewport::moved);

    // The second view goes to 0x8000 and draws its page.
    second.setReadOffset(0x8000);
    int count = static_cast<int>(second.pageBytes());
    renderer.ReadAndShow(count);
    QCOMPARE(second.top(), 0x8000);
    QCOMPARE(label(secondSurface.shownLines(), 0), QByteArray("008000"));

    // The main view pages and steps; the second stays where it is.
    ui.setScrollValue(3);
    QCOMPARE(scroller.viewport().top(), 0x300);
    scroller.viewKey(ViewKey::LineDown);
    QCOMPARE(scroller.viewport().top(), 0x310);
    QCOMPARE(label(mainSurface.shownLines(), 0), QByteArray("000310"));
    QCOMPARE(second.top(), 0x8000);
    QCOMPARE(secondMoved.count(), 1);
    QCOMPARE(label(secondSurface.shownLines(), 0), QByteArray("008000"));

    // The second steps a line back; the main view does not move.
    second.setReadOffset(second.top() - 16);
    count = 16;
    renderer.ReadAndShow(count, Renderer::LineStep::TowardStart);
    QCOMPARE(second.top(), 0x7FF0);
    QCOMPARE(label(secondSurface.shownLines(), 0), QByteArray("007FF0"));
    QCOMPARE(label(secondSurface.shownLines(), 15), QByteArray("0080E0"));
    QCOMPARE(scroller.viewport().top(), 0x310);
    QCOMPARE(label(mainSurface.shownLines(), 0), QByteArray("000310"));
    QVERIFY(messages.boxes.empty());
    scroller.closeFile();
    renderer.setDocument(nullptr);
}

void TestViewport::bothViewsFollowOneDocumentsLength() {
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, QStringLiteral("grow.bin"), countingBytes(1000));
    ViewedDocument document(path, PosixFileSystem().openReadOnly(path), 1000);
    QSignalSpy told(&document, &ViewedDocument::lengthChanged);
    QCOMPARE(document.refreshLength(), 1000);
    QCOMPARE(told.count(), 0);

    QFile grown(QFile::decodeName(path));
    QVERIFY(grown.open(QIODevice::Append));
    QVERIFY(grown.write(QByteArray(4000, 'x')) == 4000);
    grown.close();
    QCOMPARE(document.length(), 5000); // asked afresh, nobody told yet
    QCOMPARE(told.count(), 0);
    QCOMPARE(document.knownLength(), 1000);

    // A view that shows the length learns it as it draws, and tells once.
    RecordingMessages messages;
    RecordingSurface surface;
    Viewport view;
    Renderer renderer(view, surface, messages);
    renderer.measureDisplay();
    renderer.setDocument(&document);
    int count = static_cast<int>(view.pageBytes());
    renderer.ReadAndShow(count);
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toLongLong(), 5000);
    QCOMPARE(document.knownLength(), 5000);
    view.setReadOffset(0x100);
    count = static_cast<int>(view.pageBytes());
    renderer.ReadAndShow(count);
    QCOMPARE(told.count(), 1);
    renderer.setDocument(nullptr);
}

QTEST_GUILESS_MAIN(TestViewport)
#include "tst_viewport.moc"
