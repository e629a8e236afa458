#include "app/form_metrics.h"
#include "app/nibbler_app.h"
#include "app/viewed_document.h"
#include "map/map_controller.h"
#include "map/map_strip.h"
#include "map/strip_marks.h"
#include "search/search_controller.h"
#include "support/eio_mount.h"
#include "support/recorders.h"
#include "support/ui/window_checks.h"
#include "view/file_controller.h"
#include "view/form_main.h"
#include "view/scroller.h"
#include "view/tbox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <cstring>
#include <memory>

namespace {
constexpr int WaitMs = 60000;
constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

/// The strip's rows at the design's size and 96 dpi: as high as the display.
constexpr int StripRows = 243;
/// A file of StripRows rows of 64 KiB: a row's offsets are round numbers.
constexpr int64_t RowBytes = 64 * KiB;
constexpr int64_t QuartersLength = StripRows * RowBytes;

const QByteArray Sentence = "The quick brown fox jumps over the lazy dog.\r\n\tPack my box.\n";

QByteArray text(int64_t n) {
    QByteArray bytes;
    while (bytes.size() < n)
        bytes += Sentence;
    return bytes.left(n);
}

QByteArray randomBytes(int64_t n) {
    QByteArray bytes(n, Qt::Uninitialized);
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (int64_t i = 0; i + 8 <= n; i += 8) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        std::memcpy(bytes.data() + i, &seed, 8);
    }
    return bytes;
}

/// What the files of the endless kind share with their duplicates.
struct EndlessState {
    std::atomic<int64_t> length = 0;
    std::atomic<int> blockReads = 0; ///< reads larger than a page
};

/// A file of as many bytes of 'A' as its state says, that duplicates itself:
/// long enough that a pass over it runs while the test looks.
class EndlessFile final : public ViewedFile {
public:
    explicit EndlessFile(std::shared_ptr<EndlessState> state)
        : state_(std::move(state)) {}
    int64_t length() override { return state_->length; }
    int64_t readAt(int64_t pos, char *buf, int64_t n) override {
        if (n > 4096)
            ++state_->blockReads;
        n = std::max<int64_t>(0, std::min(n, state_->length - pos));
        std::memset(buf, 'A', static_cast<size_t>(n));
        return n;
    }
    std::unique_ptr<ViewedFile> duplicate() override {
        return std::make_unique<EndlessFile>(state_);
    }

private:
    std::shared_ptr<EndlessState> state_;
};

/// The real file system, but for one path, whose file is an EndlessFile.
class TestFiles final : public FileSystem {
public:
    PathInfo pathInfo(const QByteArray &path) override { return real_.pathInfo(path); }
    std::unique_ptr<ViewedFile> openReadOnly(const QByteArray &path) override {
        if (path == endlessPath)
            return std::make_unique<EndlessFile>(endless);
        return real_.openReadOnly(path);
    }

    QByteArray endlessPath;
    std::shared_ptr<EndlessState> endless = std::make_shared<EndlessState>();

private:
    PosixFileSystem real_;
};

QRgb rgb(uint32_t colour) {
    return 0xFF000000U | colour;
}
} // namespace

class TestMapStrip : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void menuItemShowsTheStripBesideTheScrollBar();
    void theStripIsRememberedForTheNextStart();
    void classesAndTooltipsOfASparseFile();
    void clickAndDragGoToTheRowsStart();
    void frameFollowsThePage();
    void wheelOverTheStripStepsLines();
    void hitTicksFromAHandMadeMask();
    void countAndFindAllTickTheRowsOfTheirHits();
    void theSameOnADarkDesktop();
    void readErrorsAreUnreadableRowsAndNoBox();
    void passStopsWhenTheFileClosesOrTheStripHides();
    void followsTheFileAppendedAndTruncated();

private:
    /// The program on recorded messages, its window initialised and shown.
    void start();
    QAction *action(const char *name) const;
    void openFile(const QByteArray &path);
    /// Shows the strip by its menu item.
    void showStrip();
    /// Waits for the map's pass to end and has the strip draw it.
    void mapDone();
    MapStrip &strip() const { return *app_->map().strip(); }
    int64_t topOnView() const { return app_->scroller().viewport().top(); }
    /// A left-button mouse event at the strip's height y.
    void mouse(QEvent::Type type, double y);
    /// The colour of a row in the middle of the strip's band of colours.
    QRgb band(int row) const;
    /// The quarters' file: text, zeros, random bytes, then a hole, each
    /// about a quarter of the strip's rows (60, 60, 60 and 63). Skips the
    /// test where the file system does not tell holes.
    QByteArray quartersFile();

    QTemporaryDir dir_;
    std::unique_ptr<NibblerApp> app_;
    RecordingMessages *messages_ = nullptr;
    TestFiles *files_ = nullptr;
    FormMain *form_ = nullptr;
};

void TestMapStrip::init() {
    start();
}

void TestMapStrip::cleanup() {
    app_.reset();
    QFile::remove(dir_.filePath(QStringLiteral("nibbler.INI")));
}

void TestMapStrip::start() {
    app_.reset();
    auto messages = std::make_unique<RecordingMessages>();
    messages_ = messages.get();
    auto files = std::make_unique<TestFiles>();
    files_ = files.get();
    app_ = std::make_unique<NibblerApp>(std::move(messages), std::move(files), QByteArray());
    app_->settings().IniFilePath = dir_.filePath(QStringLiteral("nibbler.INI"));
    form_ = app_->mainWindow();
    form_->handOverTick();
    QVERIFY(form_->isVisible());
}

QAction *TestMapStrip::action(const char *name) const {
    QList<QAction *> pending = form_->menuBar()->actions();
    while (!pending.isEmpty()) {
        QAction *item = pending.takeFirst();
        if (item->objectName() == QLatin1String(name))
            return item;
        if (QMenu *menu = item->menu())
            pending += menu->actions();
    }
    qFatal("the menus have no item %s", name);
}

void TestMapStrip::openFile(const QByteArray &path) {
    app_->files().setCommandLine(path);
    action("Menu_Open")->trigger();
    QVERIFY(app_->files().document());
}

void TestMapStrip::showStrip() {
    QAction *item = action("Menu_File_Map");
    if (!item->isChecked())
        item->trigger();
    QVERIFY(strip().isVisible());
}

void TestMapStrip::mapDone() {
    QVERIFY(app_->map().map().waitForIdle(WaitMs));
    app_->map().refresh();
}

void TestMapStrip::mouse(QEvent::Type type, double y) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const QPointF at(strip().width() / 2.0, y);
    QMouseEvent event(type, at, strip().mapToGlobal(at), button, held, {});
    QCoreApplication::sendEvent(&strip(), &event);
}

QRgb TestMapStrip::band(int row) const {
    return strip().picture().pixel(strip().picture().width() - 3, row);
}

QByteArray TestMapStrip::quartersFile() {
    const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("quarters.bin")));
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(QuartersLength))
        qFatal("cannot make the quarters' file");
    file.write(text(60 * RowBytes));
    file.write(QByteArray(60 * RowBytes, '\0'));
    file.write(randomBytes(60 * RowBytes));
    file.close();
    if (PosixFileSystem().openReadOnly(path)->nextDataAt(180 * RowBytes) != QuartersLength)
        QTest::qSkip("the file system here does not tell where a file's holes are", __FILE__,
                     __LINE__);
    return path;
}

/// View > File map (Ctrl+M) shows the strip right of the scroll bar, as high
/// as the display; the window grows by its width and nothing else moves. The
/// item is checkable and remembered.
void TestMapStrip::menuItemShowsTheStripBesideTheScrollBar() {
    QAction *item = action("Menu_File_Map");
    QCOMPARE(item->text(), QStringLiteral("File &map"));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());
    QVERIFY(item->isEnabled()); // without a file too: the strip is empty then
    auto *view = form_->findChild<QMenu *>(QStringLiteral("Menu_View"));
    QVERIFY(view);
    QCOMPARE(view->title(), QStringLiteral("&View"));
    QVERIFY(view->actions().contains(item));

    QVERIFY(!strip().isVisible());
    const QSize before = form_->size();
    const QRect display = form_->findChild<Tbox *>(QStringLiteral("Tbox"))->geometry();
    const QRect bar = form_->findChild<QScrollBar *>(QStringLiteral("VScroll2"))->geometry();
    item->trigger();
    QVERIFY(strip().isVisible());
    // A gap of 60 twips right of the scroll bar, 375 twips wide.
    const QRect beside(bar.right() + 1 + tw(60), bar.top(), tw(375), bar.height());
    QCOMPARE(strip().geometry(), beside);
    QCOMPARE(strip().geometry().top(), display.top());
    QCOMPARE(strip().height(), display.height());
    QCOMPARE(form_->size(), before + QSize(tw(60) + tw(375), 0));
    QCOMPARE(form_->findChild<Tbox *>(QStringLiteral("Tbox"))->geometry(), display);
    QCOMPARE(form_->findChild<QScrollBar *>(QStringLiteral("VScroll2"))->geometry(), bar);
    QFile ini(app_->settings().IniFilePath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("FileMap=YES"));
    ini.close();

    item->trigger();
    QVERIFY(!strip().isVisible());
    QCOMPARE(form_->size(), before);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("FileMap=NO"));
}

void TestMapStrip::theStripIsRememberedForTheNextStart() {
    const int narrow = form_->width();
    showStrip();
    const int wide = narrow + tw(60) + tw(375);
    QCOMPARE(form_->width(), wide);
    start();
    QVERIFY(action("Menu_File_Map")->isChecked());
    QVERIFY(strip().isVisible());
    QCOMPARE(form_->width(), wide);
    // Centred at the width it shows with (at the narrow one it would stand
    // 14 pixels right of the centre); the frame may move it by its width.
    const int centre = form_->screen()->geometry().center().x();
    QVERIFY(qAbs(form_->geometry().center().x() - centre) <= 3);

    action("Menu_File_Map")->trigger();
    start();
    QVERIFY(!action("Menu_File_Map")->isChecked());
    QVERIFY(!strip().isVisible());
}

/// Each row in the colour of its class, holes hatched; the tooltips give
/// the row's offsets, class and entropy.
void TestMapStrip::classesAndTooltipsOfASparseFile() {
    const QByteArray path = quartersFile();
    showStrip();
    openFile(path);
    mapDone();
    QVERIFY(app_->map().map().snapshot().complete());
    QCOMPARE(strip().rows().count, StripRows);
    QCOMPARE(strip().rows().start(1), RowBytes);
    QCOMPARE(band(0), rgb(MapColour::Text));
    QCOMPARE(band(59), rgb(MapColour::Text));
    QCOMPARE(band(60), rgb(MapColour::Zeros));
    QCOMPARE(band(119), rgb(MapColour::Zeros));
    QCOMPARE(band(120), rgb(MapColour::HighEntropy));
    QCOMPARE(band(179), rgb(MapColour::HighEntropy));
    // A hole's row: lines of the hatch on its ground, continued on the next row.
    const QImage &picture = strip().picture();
    int hatch = 0, ground = 0;
    for (int x = MapStrip::TickLane; x < picture.width(); ++x) {
        hatch += picture.pixel(x, 200) == rgb(MapColour::HoleHatch) ? 1 : 0;
        ground += picture.pixel(x, 200) == rgb(MapColour::HoleGround) ? 1 : 0;
        if (x > MapStrip::TickLane && picture.pixel(x, 200) == rgb(MapColour::HoleHatch))
            QCOMPARE(picture.pixel(x - 1, 201), rgb(MapColour::HoleHatch));
    }
    QCOMPARE(hatch + ground, picture.width() - MapStrip::TickLane);
    QVERIFY(hatch >= 4 && ground >= 12);
    // The lane of the ticks stays empty without hits.
    QCOMPARE(picture.pixel(0, 30), rgb(MapColour::Empty));

    QCOMPARE(strip().toolTipAt(0.5), QStringLiteral("000000–00FFFF  text, 4.7 bits/byte"));
    QCOMPARE(strip().toolTipAt(60.5), QStringLiteral("3C0000–3CFFFF  zeros, 0.0 bits/byte"));
    QCOMPARE(strip().toolTipAt(150.5),
             QStringLiteral("960000–96FFFF  high entropy, 8.0 bits/byte"));
    QCOMPARE(strip().toolTipAt(242.5), QStringLiteral("F20000–F2FFFF  hole"));
    QCOMPARE(strip().toolTipAt(243.5), QString());
}

/// A press goes to the row's first byte as Go to offset does (its line at
/// the top), a drag follows the pointer and stays within the rows, and the
/// release ends it.
void TestMapStrip::clickAndDragGoToTheRowsStart() {
    const QByteArray path = quartersFile();
    showStrip();
    openFile(path);
    mapDone();
    mouse(QEvent::MouseButtonPress, 150.5);
    QCOMPARE(topOnView(), 150 * RowBytes);
    mouse(QEvent::MouseMove, 150.9);
    QCOMPARE(topOnView(), 150 * RowBytes);
    mouse(QEvent::MouseMove, 30.2);
    QCOMPARE(topOnView(), 30 * RowBytes);
    mouse(QEvent::MouseMove, -40);
    QCOMPARE(topOnView(), 0);
    mouse(QEvent::MouseMove, 400);
    QCOMPARE(topOnView(), 242 * RowBytes);
    mouse(QEvent::MouseMove, 100.5);
    QCOMPARE(topOnView(), 100 * RowBytes);
    mouse(QEvent::MouseButtonRelease, 100.5);
    mouse(QEvent::MouseMove, 10.5);
    QCOMPARE(topOnView(), 100 * RowBytes);
    // The page on view is framed where the press went.
    QCOMPARE(strip().pageFrame(), (PageRows{100, 100}));
    QVERIFY(messages_->boxes.empty());
}

/// The frame goes round the page's rows after every move of the main view,
/// and is drawn: a dark line outside a light one, the rows inside as they are.
void TestMapStrip::frameFollowsThePage() {
    const QByteArray path = quartersFile();
    showStrip();
    openFile(path);
    mapDone();
    QCOMPARE(strip().pageFrame(), (PageRows{0, 0}));
    auto *bar = form_->findChild<QScrollBar *>(QStringLiteral("VScroll2"));
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(strip().pageFrame(), (PageRows{242, 242}));
    app_->scroller().goToOffset(150 * RowBytes + 100);
    QCOMPARE(strip().pageFrame(), (PageRows{150, 150}));

    const QImage drawn = strip().grab().toImage();
    const int x = drawn.width() - 6;
    QCOMPARE(drawn.pixel(x, 147), rgb(MapColour::HighEntropy));
    QCOMPARE(drawn.pixel(x, 148), rgb(MapColour::FrameOuter));
    QCOMPARE(drawn.pixel(x, 149), rgb(MapColour::FrameInner));
    QCOMPARE(drawn.pixel(x, 150), rgb(MapColour::HighEntropy));
    QCOMPARE(drawn.pixel(x, 151), rgb(MapColour::FrameInner));
    QCOMPARE(drawn.pixel(x, 152), rgb(MapColour::FrameOuter));
    QCOMPARE(drawn.pixel(x, 153), rgb(MapColour::HighEntropy));
    QCOMPARE(drawn.pixel(drawn.width() - 1, 150), rgb(MapColour::FrameOuter));
    QCOMPARE(drawn.pixel(MapStrip::TickLane, 150), rgb(MapColour::FrameOuter));
    QCOMPARE(drawn.pixel(MapStrip::TickLane + 1, 150), rgb(MapColour::FrameInner));

    // A small file: a row a line, the page's sixteen rows framed.
    openFile(writeFile(dir_, QStringLiteral("small.bin"), randomBytes(1600)));
    mapDone();
    QCOMPARE(strip().rows().count, 100);
    QCOMPARE(strip().pageFrame(), (PageRows{0, 15}));
    app_->scroller().wheelLines(2);
    QCOMPARE(strip().pageFrame(), (PageRows{2, 17}));
    // A press on the last row: the last page, as Go to offset shows it.
    mouse(QEvent::MouseButtonPress, 99.5);
    mouse(QEvent::MouseButtonRelease, 99.5);
    QCOMPARE(topOnView(), 1536);
    QCOMPARE(strip().pageFrame(), (PageRows{96, 99}));
    // Below the rows of a short file a press chooses nothing.
    mouse(QEvent::MouseButtonPress, 150.5);
    QCOMPARE(topOnView(), 1536);

    // A page of another size from the same top: 16 rows of 8 bytes, then
    // more rows in a taller window.
    app_->scroller().goToOffset(0);
    action("Menu_Bytes_8")->trigger();
    QCOMPARE(strip().pageFrame(), (PageRows{0, 7}));
    action("Menu_Bytes_16")->trigger();
    QCOMPARE(strip().pageFrame(), (PageRows{0, 15}));
    const int rows = app_->scroller().viewport().rows();
    form_->resize(form_->width(), form_->height() + 10 * app_->scroller().renderer().lineHeight());
    QTRY_VERIFY(app_->scroller().viewport().rows() > rows);
    QCOMPARE(strip().pageFrame(), (PageRows{0, app_->scroller().viewport().rows() - 1}));
}

/// The wheel over the strip steps lines as over the display: three a notch.
void TestMapStrip::wheelOverTheStripStepsLines() {
    const QByteArray path = quartersFile();
    showStrip();
    openFile(path);
    const auto turn = [this](int angle) {
        const QPointF at(strip().width() / 2.0, 100.0);
        QWheelEvent wheel(at, strip().mapToGlobal(at), {}, QPoint(0, angle), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&strip(), &wheel);
    };
    turn(-120);
    QCOMPARE(topOnView(), 48);
    turn(-40);
    QCOMPARE(topOnView(), 64);
    turn(120);
    QCOMPARE(topOnView(), 16);
    QCOMPARE(strip().pageFrame(), (PageRows{0, 0}));
}

/// Rows that share a byte with a marked stretch get a tick at the left edge;
/// a new file takes them away.
void TestMapStrip::hitTicksFromAHandMadeMask() {
    const QByteArray path = quartersFile();
    showStrip();
    openFile(path);
    mapDone();
    // Stretches of 1 MiB, 16 rows each: the third and the last (which the
    // file ends inside) hold hits.
    std::vector<bool> hit(16, false);
    hit[2] = hit[15] = true;
    strip().setHitStretches(MiB, hit);
    const QImage &picture = strip().picture();
    QCOMPARE(picture.pixel(0, 31), rgb(MapColour::Empty));
    QCOMPARE(picture.pixel(0, 32), rgb(MapColour::Tick));
    QCOMPARE(picture.pixel(0, 47), rgb(MapColour::Tick));
    QCOMPARE(picture.pixel(0, 49), rgb(MapColour::Empty));
    QCOMPARE(picture.pixel(0, 240), rgb(MapColour::Tick));
    QCOMPARE(picture.pixel(0, 242), rgb(MapColour::Tick));
    QCOMPARE(picture.pixel(MapStrip::TickLane - 1, 32), rgb(MapColour::Empty)); // a gap
    QCOMPARE(band(32), rgb(MapColour::Text));                                   // untouched

    openFile(path);
    QCOMPARE(strip().picture().pixel(0, 32), rgb(MapColour::Empty));
}

/// Search > Count and Find all tick the rows their hits lie in, from the
/// stretches the search fills; a new Find takes the ticks away, and so does
/// another file.
void TestMapStrip::countAndFindAllTickTheRowsOfTheirHits() {
    QByteArray data(QuartersLength, '.');
    // Inside rows 10 and 200 (64 KiB each), away from their edges.
    data.replace(10 * RowBytes + 30000, 6, "NEEDLE");
    data.replace(200 * RowBytes + 40000, 6, "NEEDLE");
    const QString path = dir_.filePath(QStringLiteral("needles.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), qint64(data.size()));
    file.close();
    showStrip();
    openFile(QFile::encodeName(path));
    mapDone();
    const auto ticked = [this] {
        std::vector<int> rows;
        for (int row = 0; row < StripRows; ++row)
            if (strip().picture().pixel(0, row) == rgb(MapColour::Tick))
                rows.push_back(row);
        return rows;
    };
    SearchController &search = app_->search();
    search.startNewSearch();
    QCOMPARE(search.begin(QStringLiteral("NEEDLE"), SearchController::Mode::Character,
                          CompareMode::Exact),
             SearchController::Outcome::Found);
    QVERIFY(ticked().empty()); // Find next alone ticks nothing
    action("Menu_Count")->trigger();
    // A tick is two pixels high, from its row down.
    QCOMPARE(ticked(), (std::vector<int>{10, 11, 200, 201}));

    search.startNewSearch();
    QVERIFY(ticked().empty());
    QCOMPARE(search.begin(QStringLiteral("NEEDLE"), SearchController::Mode::Character,
                          CompareMode::Exact),
             SearchController::Outcome::Found);
    action("Menu_Find_All")->trigger();
    QTRY_COMPARE(ticked(), (std::vector<int>{10, 11, 200, 201}));

    openFile(QFile::encodeName(path));
    QVERIFY(ticked().empty());
}

/// A dark desktop palette changes nothing on the strip.
void TestMapStrip::theSameOnADarkDesktop() {
    const QByteArray path = quartersFile();
    showStrip();
    openFile(path);
    mapDone();
    std::vector<bool> hit(16, false);
    hit[1] = true;
    strip().setHitStretches(MiB, hit);
    const QImage light = strip().grab().toImage();
    const QPalette desktop = QApplication::palette();
    QPalette dark(QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    const QImage darkPicture = strip().grab().toImage();
    QApplication::setPalette(desktop);
    QCOMPARE(darkPicture, light);
}

/// A disk that fails in its middle: the rows of the failing bytes are
/// black, and the pass says nothing; the display's own page reads well.
void TestMapStrip::readErrorsAreUnreadableRowsAndNoBox() {
    EioMount disk;
    if (!disk.mount(MiB, 384 * KiB, 640 * KiB))
        QSKIP(qPrintable(disk.skipReason()));
    showStrip();
    openFile(disk.filePath());
    mapDone();
    QVERIFY(app_->map().map().snapshot().complete());
    QCOMPARE(band(20), rgb(MapColour::HighEntropy));
    QCOMPARE(band(100), rgb(MapColour::Unreadable));
    QCOMPARE(band(140), rgb(MapColour::Unreadable));
    QCOMPARE(band(200), rgb(MapColour::HighEntropy));
    QCOMPARE(strip().toolTipAt(100.5), QStringLiteral("069590–06A66F  unreadable"));
    QVERIFY(messages_->boxes.empty());
    QCOMPARE(messages_->beeps, 0);
}

/// The pass ends with the file's close (the map and the strip empty, the
/// file let go of) and with the strip hidden; shown again, it goes on. A
/// file opened over another takes the place of the other in the map.
void TestMapStrip::passStopsWhenTheFileClosesOrTheStripHides() {
    const QByteArray path = writeFile(dir_, QStringLiteral("endless.bin"), "A");
    files_->endlessPath = path;
    files_->endless->length = int64_t{64} << 30;
    showStrip();
    openFile(path);
    const FileMap &map = app_->map().map();
    QVERIFY(map.running());
    QTRY_VERIFY_WITH_TIMEOUT(files_->endless->blockReads >= 10, WaitMs);
    action("Menu_Close")->trigger();
    QVERIFY(!map.running());
    QCOMPARE(files_->endless.use_count(), 1); // no descriptor of the closed file
    QCOMPARE(map.snapshot().length(), 0);
    QCOMPARE(strip().rows().count, 0);
    QCOMPARE(strip().pageFrame(), std::nullopt);
    const int reads = files_->endless->blockReads;
    QCoreApplication::processEvents();
    QCOMPARE(files_->endless->blockReads.load(), reads);

    openFile(path);
    QVERIFY(map.running());
    action("Menu_File_Map")->trigger(); // hidden
    QVERIFY(map.waitForIdle(WaitMs));
    QVERIFY(!map.snapshot().complete());
    const int hiddenReads = files_->endless->blockReads;
    QCoreApplication::processEvents();
    QVERIFY(!map.running());
    QCOMPARE(files_->endless->blockReads.load(), hiddenReads);
    action("Menu_File_Map")->trigger(); // shown: the pass goes on
    QVERIFY(map.running());
    QTRY_VERIFY_WITH_TIMEOUT(files_->endless->blockReads > hiddenReads, WaitMs);
    QCOMPARE(map.snapshot().length(), int64_t{64} << 30);

    // Hidden, then another file opened over it: the map lets go of the first.
    action("Menu_File_Map")->trigger();
    openFile(writeFile(dir_, QStringLiteral("next.bin"), text(4096)));
    QVERIFY(!map.running());
    QCOMPARE(files_->endless.use_count(), 1);
    QCOMPARE(map.snapshot().length(), 0);
}

/// The file grows and shrinks while open: once a view tells the new length,
/// the map re-buckets and maps the new bytes.
void TestMapStrip::followsTheFileAppendedAndTruncated() {
    const QByteArray path = writeFile(dir_, QStringLiteral("grows.bin"), text(8 * MiB));
    showStrip();
    openFile(path);
    mapDone();
    QCOMPARE(strip().toolTipAt(242.5), QStringLiteral("7F7920–7FFFFF  text, 4.7 bits/byte"));
    {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(randomBytes(8 * MiB)), 8 * MiB);
    }
    QCOMPARE(app_->files().document()->refreshLength(), 16 * MiB);
    mapDone();
    QVERIFY(app_->map().map().snapshot().complete());
    QCOMPARE(strip().rows().length, 16 * MiB);
    QCOMPARE(band(100), rgb(MapColour::Text));
    QCOMPARE(band(200), rgb(MapColour::HighEntropy));
    QCOMPARE(strip().toolTipAt(242.5),
             QStringLiteral("FEF240–FFFFFF  high entropy, 8.0 bits/byte"));

    QVERIFY(QFile::resize(QFile::decodeName(path), 2 * MiB));
    QCOMPARE(app_->files().document()->refreshLength(), 2 * MiB);
    mapDone();
    QVERIFY(app_->map().map().snapshot().complete());
    QCOMPARE(strip().rows().length, 2 * MiB);
    QCOMPARE(band(242), rgb(MapColour::Text));
    QCOMPARE(strip().toolTipAt(242.5), QStringLiteral("1FDE40–1FFFFF  text, 4.7 bits/byte"));
}

QTEST_MAIN(TestMapStrip)
#include "tst_map_strip.moc"
