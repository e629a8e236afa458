// The open file followed while another program changes it: the real program
// (its window offscreen) on real files in a temporary folder, changed the way
// a writer, a truncate, a rename and an unlink change them, and the views as
// the user sees them afterwards: the display's picture, the labels, the
// status line, the selection, the inspector and the clipboard.
#include "app/nibbler_app.h"
#include "app/viewed_document.h"
#include "search/search_controller.h"
#include "support/eio_mount.h"
#include "support/loop_device.h"
#include "support/message_checks.h"
#include "support/recorders.h"
#include "view/byte_cursor.h"
#include "view/disk_change_inks.h"
#include "view/file_controller.h"
#include "view/form_inspector.h"
#include "view/form_main.h"
#include "view/image_surface.h"
#include "view/inspector_controller.h"
#include "view/scroller.h"
#include "view/status_line.h"
#include "view/tbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Kernel events come within milliseconds; the bound only stops a broken test.
constexpr int EventBoundMs = 5000;

/// How the program learns of a change: from the file system's events, or at
/// the user's next key (no event has been handled yet).
enum class Noticed { ByEvents, ByTheNextKey };

/// What another program does to the open file.
enum class Change { Append, Rewrite, Truncate, RenameOver, Unlink };

} // namespace

Q_DECLARE_METATYPE(Noticed)
Q_DECLARE_METATYPE(Change)

class TestFollowFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aCutFileIsShownTruthfully_data();
    void aCutFileIsShownTruthfully();
    void theInspectorCopiesWhatTheFileHolds();
    void appendsAreFollowed();
    void followEnd();
    void followEndIsTurnedOffByAMoveAway_data();
    void followEndIsTurnedOffByAMoveAway();
    void bytesWrittenInPlaceAreMarked();
    void changedBytes_data();
    void changedBytes();
    void replacedOrDeletedIsSaidOnce_data();
    void replacedOrDeletedIsSaidOnce();
    void reloadAfterEachChange_data();
    void reloadAfterEachChange();
    void reloadKeepsTheSearch();
    void aFileOnFuseIsPolled();
    void aBlockDeviceIsPolled();

private:
    void build(const QString &iniName = QStringLiteral("nibbler.INI"));
    template <typename Control> Control *control(const char *name) const;
    QByteArray file(const QString &name, int64_t length);
    void openFile(const QByteArray &path);
    ViewedDocument *document() const { return app_->files().document(); }
    int64_t topOnView() const { return app_->scroller().viewport().top(); }
    const CursorState &cursorState() const { return app_->cursor().state(); }
    QString lengthLabel() const { return control<QLabel>("Label5")->text(); }
    /// The status line as the user sees it: empty while it is hidden.
    QString statusLine() const;
    /// How many of the display's rows show text, counted from the top.
    int rowsShown() const;
    /// The pixels drawn in the hit colour over the hex digits of a byte of a row.
    int redPixelsOn(int row, int byte) const;
    QPoint hexPoint(int row, int byte) const;
    void click(QPoint at);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /// What another program does, through the writer's descriptor where it writes.
    void change(Change what, const QByteArray &path, int writer);
    QString iniText() const;

    QTemporaryDir dir_;
    std::unique_ptr<NibblerApp> app_;
    RecordingMessages *messages_ = nullptr;
};

void TestFollowFile::init() {
    // Each test starts from no settings file.
    QFile::remove(dir_.filePath(QStringLiteral("nibbler.INI")));
    build();
}

void TestFollowFile::cleanup() {
    app_.reset();
}

void TestFollowFile::build(const QString &iniName) {
    app_.reset();
    auto messages = std::make_unique<RecordingMessages>();
    messages_ = messages.get();
    app_ = std::make_unique<NibblerApp>(std::move(messages), std::make_unique<FaultyFileSystem>(),
                                        QByteArray());
    app_->settings().IniFilePath = dir_.filePath(iniName);
    app_->mainWindow()->handOverTick();
}

template <typename Control> Control *TestFollowFile::control(const char *name) const {
    FormMain *form = app_->mainWindow();
    if (auto *found = form->findChild<Control *>(QString::fromLatin1(name)))
        return found;
    if constexpr (std::is_same_v<Control, QAction>) {
        QList<QAction *> pending = form->menuBar()->actions();
        while (!pending.isEmpty()) {
            QAction *action = pending.takeFirst();
            if (action->objectName() == QLatin1String(name))
                return action;
            if (QMenu *menu = action->menu())
                pending += menu->actions();
        }
    }
    qFatal("the main window has no control %s", name);
}

QByteArray TestFollowFile::file(const QString &name, int64_t length) {
    return writeFile(dir_, name, countingBytes(length));
}

void TestFollowFile::openFile(const QByteArray &path) {
    app_->files().setCommandLine(path);
    control<QAction>("Menu_Open")->trigger();
    QVERIFY(document());
}

QString TestFollowFile::statusLine() const {
    const QLabel *status = control<QLabel>("CursorLabel");
    return status->isHidden() ? QString() : status->text();
}

int TestFollowFile::rowsShown() const {
    const QImage &image = app_->surface().image();
    const int h = app_->scroller().renderer().lineHeight();
    int rows = 0;
    for (int row = 0; row < 16; ++row) {
        bool ink = false;
        for (int y = row * h; y < (row + 1) * h && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 128;
        if (ink)
            rows = row + 1;
    }
    return rows;
}

int TestFollowFile::redPixelsOn(int row, int byte) const {
    const QImage &image = app_->surface().image();
    const int w = QFontMetrics(app_->surface().font()).horizontalAdvance(QLatin1Char('0'));
    const int h = app_->scroller().renderer().lineHeight();
    const int column = 10 + byte / 4 * 9 + byte % 4 * 2;
    int red = 0;
    for (int y = row * h; y < (row + 1) * h; ++y)
        for (int x = column * w; x < (column + 2) * w; ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel) > 180 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
        }
    return red;
}

QPoint TestFollowFile::hexPoint(int row, int byte) const {
    const int w = QFontMetrics(app_->surface().font()).horizontalAdvance(QLatin1Char('0'));
    const int h = app_->scroller().renderer().lineHeight();
    const int column = 10 + byte / 4 * 9 + byte % 4 * 2;
    return QPoint(column * w + w, row * h + h / 2);
}

void TestFollowFile::click(QPoint at) {
    Tbox *tbox = control<Tbox>("Tbox");
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress
                                          ? Qt::MouseButtons(Qt::LeftButton)
                                          : Qt::MouseButtons(Qt::NoButton);
        QMouseEvent event(type, at, tbox->mapToGlobal(at), Qt::LeftButton, held, {});
        QCoreApplication::sendEvent(tbox, &event);
    }
}

void TestFollowFile::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(control<Tbox>("Tbox"), key, modifiers);
}

void TestFollowFile::change(Change what, const QByteArray &path, int writer) {
    switch (what) {
    case Change::Append:
        QVERIFY(::lseek(writer, 0, SEEK_END) >= 0);
        QCOMPARE(::write(writer, QByteArray(300, 'A').constData(), 300), ssize_t(300));
        return;
    case Change::Rewrite:
        QCOMPARE(::pwrite(writer, "XYZ", 3, 0x21), ssize_t(3));
        return;
    case Change::Truncate:
        QVERIFY(::ftruncate(writer, 0x180) == 0);
        return;
    case Change::RenameOver: {
        const QByteArray fresh = writeFile(dir_, QStringLiteral("fresh.tmp"), QByteArray(100, 'n'));
        QVERIFY(::rename(fresh.constData(), path.constData()) == 0);
        return;
    }
    case Change::Unlink:
        QVERIFY(::unlink(path.constData()) == 0);
        return;
    }
}

QString TestFollowFile::iniText() const {
    QFile ini(app_->settings().IniFilePath);
    return ini.open(QIODevice::ReadOnly) ? QString::fromLatin1(ini.readAll()) : QString();
}

void TestFollowFile::aCutFileIsShownTruthfully_data() {
    QTest::addColumn<Noticed>("noticed");
    QTest::addColumn<qint64>("selectFrom"); // -1: the cursor on byte C0, nothing selected
    QTest::addColumn<qint64>("cutTo");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("status");     // once followed
    QTest::addColumn<int>("rowsLeft");       // after Left
    QTest::addColumn<QString>("statusLeft"); // after Left
    QTest::addColumn<int>("copiedLines");    // Edit > Copy after Left: the page; 0: nothing
    QTest::addColumn<QString>("copiedFirst");
    // A 4,160-byte file, the cursor on byte C0 of the first page, or bytes
    // 100-1FF selected on the page from 100.
    const QString first =
        QStringLiteral("000000   00010203 04050607 08090A0B 0C0D0E0F    ................\n");
    for (const Noticed noticed : {Noticed::ByEvents, Noticed::ByTheNextKey}) {
        const char *how = noticed == Noticed::ByEvents ? "events" : "next key";
        QTest::addRow("cut to 64 under the cursor, %s", how)
            << noticed << qint64(-1) << qint64(64) << "64 bytes" << 4 << "Offset 00003F" << 4
            << "Offset 00003E" << 4 << first;
        QTest::addRow("cut inside the selection, %s", how)
            << noticed << qint64(0x100) << qint64(0x180) << "384 bytes" << 8
            << QString::fromUtf8("Offset 000100   Selected 0x80 (128) bytes: 000100–00017F") << 9
            << "Offset 0000FF" << 9
            << "0000F0   F0F1F2F3 F4F5F6F7 F8F9FAFB FCFDFEFF    ................\n";
        QTest::addRow("emptied, %s", how) << noticed << qint64(0x100) << qint64(0) << "0 bytes" << 0
                                          << QString() << 0 << QString() << 0 << QString();
    }
}

/// The three ways a viewer shown a cut file used to go wrong: rows, the
/// length and a cursor or selection the file no longer holds stayed on
/// screen, and the copies took bytes from elsewhere or failed. Each view
/// follows the cut as soon as the file system tells it, or at the next key.
void TestFollowFile::aCutFileIsShownTruthfully() {
    QFETCH(Noticed, noticed);
    QFETCH(qint64, selectFrom);
    QFETCH(qint64, cutTo);
    QFETCH(QString, label);
    QFETCH(int, rows);
    QFETCH(QString, status);
    QFETCH(int, rowsLeft);
    QFETCH(QString, statusLeft);
    QFETCH(int, copiedLines);
    QFETCH(QString, copiedFirst);
    const QByteArray path = file(QStringLiteral("cut.bin"), 4160);
    openFile(path);
    if (selectFrom < 0)
        click(hexPoint(12, 0));
    else
        app_->cursor().selectRange(ByteRange{selectFrom, selectFrom + 0xFF});
    QCOMPARE(rowsShown(), 16);
    QCOMPARE(lengthLabel(), QStringLiteral("4,160 bytes"));

    QCOMPARE(::truncate(path.constData(), cutTo), 0);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (noticed == Noticed::ByEvents) {
        QTRY_COMPARE_WITH_TIMEOUT(lengthLabel(), label, EventBoundMs);
        QCOMPARE(rowsShown(), rows);
        QCOMPARE(statusLine(), status);
        if (selectFrom >= 0 && cutTo > 0) {
            // What is left of the selection is copied, nothing past the end.
            control<QAction>("Menu_Copy")->trigger();
            QCOMPARE(clipboard->text().size(), 0x80 * 3 - 1);
            QVERIFY(clipboard->text().startsWith(QStringLiteral("00 01 02 ")));
            QVERIFY(clipboard->text().endsWith(QStringLiteral(" 7E 7F")));
        }
    }
    key(Qt::Key_Left);
    QCOMPARE(lengthLabel(), label);
    QCOMPARE(rowsShown(), rowsLeft);
    QCOMPARE(statusLine(), statusLeft);
    QVERIFY(cutTo == 0 ? cursorState() == CursorState{} : cursorState().CursorOffset < cutTo);

    clipboard->setText(QStringLiteral("kept"));
    control<QAction>("Menu_Copy")->trigger();
    const QString copied = clipboard->text();
    if (copiedLines == 0) {
        QCOMPARE(copied, QStringLiteral("kept"));
    } else {
        QCOMPARE(copied.count(QLatin1Char('\n')), copiedLines);
        QVERIFY2(copied.startsWith(copiedFirst), qPrintable(copied));
    }
    QVERIFY(messages_->boxes.empty());
}

void TestFollowFile::theInspectorCopiesWhatTheFileHolds() {
    const QByteArray path = file(QStringLiteral("inspected.bin"), 4096);
    openFile(path);
    control<QAction>("Menu_Inspector")->trigger();
    FormInspector *inspector = app_->inspector().form();
    QVERIFY(inspector && inspector->isVisible());
    auto *copy = inspector->findChild<QPushButton *>(QStringLiteral("Button_Copy"));
    click(hexPoint(9, 0)); // byte 90
    QVERIFY(inspector->copyText().startsWith(QStringLiteral("binary: 10010000\nint8: -112\n")));

    // Written over at the cursor: the rows follow.
    const int writer = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QCOMPARE(::pwrite(writer, "\x01", 1, 0x90), ssize_t(1));
    ::close(writer);
    QTRY_VERIFY_WITH_TIMEOUT(
        inspector->copyText().startsWith(QStringLiteral("binary: 00000001\nint8: 1\n")),
        EventBoundMs);

    // Cut below the cursor and copied before any event is handled: the
    // cursor keeps to the file's last byte, whose values are copied.
    QCOMPARE(::truncate(path.constData(), 0x80), 0);
    copy->click();
    QCOMPARE(cursorState().CursorOffset, 0x7F);
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(
        QStringLiteral("binary: 01111111\nint8: 127\n")));
    QVERIFY(messages_->boxes.empty());
}

void TestFollowFile::appendsAreFollowed() {
    const QByteArray path = file(QStringLiteral("growing.bin"), 1000);
    openFile(path);
    QScrollBar *bar = control<QScrollBar>("VScroll2");
    key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(topOnView(), 0x300);
    QCOMPARE(rowsShown(), 15);
    QCOMPARE(bar->maximum(), 3);

    const int writer = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
    // Onto the page on view: drawn where it stands.
    QCOMPARE(::write(writer, QByteArray(20, 'a').constData(), 20), ssize_t(20));
    QTRY_COMPARE_WITH_TIMEOUT(lengthLabel(), QStringLiteral("1,020 bytes"), EventBoundMs);
    QCOMPARE(rowsShown(), 16);
    QCOMPARE(topOnView(), 0x300);
    // Past it: the bar's range grows, the page stays.
    QCOMPARE(::write(writer, QByteArray(100, 'b').constData(), 100), ssize_t(100));
    QTRY_COMPARE_WITH_TIMEOUT(lengthLabel(), QStringLiteral("1,120 bytes"), EventBoundMs);
    QCOMPARE(bar->maximum(), 4);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(topOnView(), 0x300);
    // Up to a length whose offsets need seven digits: the page is drawn again
    // with labels of seven.
    QVERIFY(::ftruncate(writer, 17 << 20) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(lengthLabel(), QStringLiteral("17,825,792 bytes"), EventBoundMs);
    QCOMPARE(app_->scroller().renderer().labelDigits(), 7);
    QCOMPARE(topOnView(), 0x300);
    QVERIFY(messages_->boxes.empty());
}

/// View > Follow end: the file's last line stays on the display's last row as
/// the file grows; remembered, it shows the end of the next file opened.
void TestFollowFile::followEnd() {
    QAction *item = control<QAction>("Menu_Follow_End");
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QVERIFY(item->isCheckable() && !item->isChecked() && item->isEnabled());
    const QByteArray path = file(QStringLiteral("log.bin"), 1000);
    openFile(path);
    QCOMPARE(topOnView(), 0);

    item->trigger();
    QCOMPARE(iniText(), QStringLiteral("[Nibbler]\nFollowEnd=YES\n"));
    QCOMPARE(topOnView(), 0x2F0); // the last line, 3E0, on the last row
    QCOMPARE(rowsShown(), 16);
    const int writer = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
    QScrollBar *bar = control<QScrollBar>("VScroll2");
    struct Step {
        int appended;
        const char *label;
        int64_t top;
    };
    for (const Step &step : {Step{100, "1,100 bytes", 0x350}, Step{1, "1,101 bytes", 0x350},
                             Step{4000, "5,101 bytes", 0x12F0}}) {
        QCOMPARE(::write(writer, QByteArray(step.appended, 'x').constData(), step.appended),
                 ssize_t(step.appended));
        QTRY_COMPARE_WITH_TIMEOUT(lengthLabel(), QString::fromLatin1(step.label), EventBoundMs);
        QCOMPARE(topOnView(), step.top);
        QCOMPARE(rowsShown(), 16);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(item->isChecked());
    }
    // Moves that keep the end on view leave it on.
    click(hexPoint(8, 8));
    key(Qt::Key_Left);
    key(Qt::Key_End, Qt::ControlModifier);
    QVERIFY(item->isChecked());

    // Remembered: the next start follows the end of the file it opens.
    build();
    QVERIFY(control<QAction>("Menu_Follow_End")->isChecked());
    openFile(file(QStringLiteral("other.bin"), 4096));
    QCOMPARE(topOnView(), 0xF00);
    QVERIFY(messages_->boxes.empty());
}

void TestFollowFile::followEndIsTurnedOffByAMoveAway_data() {
    QTest::addColumn<int>("keyCode");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<qint64>("top");
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << qint64(0x1F0);
    QTest::newRow("Up on the first row: a line step")
        << int(Qt::Key_Up) << int(Qt::NoModifier) << qint64(0x2E0);
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << qint64(0);
}

void TestFollowFile::followEndIsTurnedOffByAMoveAway() {
    QFETCH(int, keyCode);
    QFETCH(int, modifiers);
    QFETCH(qint64, top);
    const QByteArray path = file(QStringLiteral("moved.bin"), 1000);
    openFile(path);
    control<QAction>("Menu_Follow_End")->trigger();
    QCOMPARE(topOnView(), 0x2F0);
    click(hexPoint(0, 4));
    key(Qt::Key(keyCode), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(topOnView(), top);
    QVERIFY(!control<QAction>("Menu_Follow_End")->isChecked());
    QCOMPARE(iniText(), QStringLiteral("[Nibbler]\nFollowEnd=NO\n"));

    // The file grows on: the page stays where the user took it.
    const int writer = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QCOMPARE(::write(writer, QByteArray(500, 'x').constData(), 500), ssize_t(500));
    ::close(writer);
    QTRY_COMPARE_WITH_TIMEOUT(lengthLabel(), QStringLiteral("1,500 bytes"), EventBoundMs);
    QCOMPARE(topOnView(), top);
}

void TestFollowFile::bytesWrittenInPlaceAreMarked() {
    const QByteArray path = file(QStringLiteral("rewritten.bin"), 4096);
    openFile(path);
    const int writer = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const auto closeWriter = qScopeGuard([writer] { ::close(writer); });
    QCOMPARE(redPixelsOn(2, 1), 0);

    QCOMPARE(::pwrite(writer, "XYZ", 3, 0x21), ssize_t(3));
    QTRY_VERIFY_WITH_TIMEOUT(redPixelsOn(2, 1) > 0, EventBoundMs);
    QCOMPARE(app_->diskChanges().changed(), (std::vector<ByteRange>{{0x21, 0x23}}));
    QVERIFY(redPixelsOn(2, 3) > 0);
    QCOMPARE(redPixelsOn(2, 0), 0);
    QCOMPARE(redPixelsOn(2, 4), 0);
    // The page was read again: its copy holds the new bytes.
    control<QAction>("Menu_Copy")->trigger();
    QVERIFY(QGuiApplication::clipboard()->text().contains(
        QStringLiteral("\n000020   2058595A 24252627 ")));

    // A second write adds its bytes; one that writes the same bytes marks none.
    QCOMPARE(::pwrite(writer, "\xFF", 1, 0x50), ssize_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(redPixelsOn(5, 0) > 0, EventBoundMs);
    QVERIFY(redPixelsOn(2, 1) > 0);
    QCOMPARE(app_->diskChanges().changed(), (std::vector<ByteRange>{{0x21, 0x23}, {0x50, 0x50}}));

    // Until the next movement.
    key(Qt::Key_PageDown);
    key(Qt::Key_PageUp);
    QCOMPARE(topOnView(), 0);
    QVERIFY(app_->diskChanges().changed().empty());
    QCOMPARE(redPixelsOn(2, 1), 0);
    QCOMPARE(redPixelsOn(5, 0), 0);
    QVERIFY(messages_->boxes.empty());
}

void TestFollowFile::changedBytes_data() {
    using Rows = std::vector<Renderer::ShownBytes>;
    QTest::addColumn<Rows>("before");
    QTest::addColumn<Rows>("after");
    QTest::addColumn<std::vector<ByteRange>>("changed");
    const Rows two{{0, "abcdefgh"}, {8, "ijklmnop"}};
    QTest::newRow("nothing changed") << two << two << std::vector<ByteRange>{};
    QTest::newRow("a run across two rows")
        << two << Rows{{0, "abcdefXY"}, {8, "Zjklmnop"}} << std::vector<ByteRange>{{6, 8}};
    QTest::newRow("two runs in a row") << two << Rows{{0, "Abcdefgh"}, {8, "ijklmnoP"}}
                                       << std::vector<ByteRange>{{0, 0}, {15, 15}};
    // Bytes that only one of the pictures shows did not change on the page.
    QTest::newRow("a longer last row")
        << two << Rows{{0, "abcdefgh"}, {8, "ijklmnopqr"}} << std::vector<ByteRange>{};
    QTest::newRow("another page") << two << Rows{{16, "abcdefgh"}} << std::vector<ByteRange>{};
}

void TestFollowFile::changedBytes() {
    using Rows = std::vector<Renderer::ShownBytes>;
    QFETCH(Rows, before);
    QFETCH(Rows, after);
    QFETCH(std::vector<ByteRange>, changed);
    QCOMPARE(::changedBytes(before, after), changed);
}

void TestFollowFile::replacedOrDeletedIsSaidOnce_data() {
    QTest::addColumn<Change>("what");
    QTest::addColumn<QString>("said");
    QTest::newRow("renamed over") << Change::RenameOver
                                  << QStringLiteral("File replaced on disk: F5 reloads it");
    QTest::newRow("unlinked") << Change::Unlink << QStringLiteral("File deleted on disk");
}

/// The file the path named before stays on view, readable through the
/// descriptor; the status line says what became of the path until the user
/// acts, and does not say it again.
void TestFollowFile::replacedOrDeletedIsSaidOnce() {
    QFETCH(Change, what);
    QFETCH(QString, said);
    const QByteArray path = file(QStringLiteral("watched.bin"), 4096);
    openFile(path);
    key(Qt::Key_PageDown);
    change(what, path, -1);
    QTRY_COMPARE_WITH_TIMEOUT(statusLine(), said, EventBoundMs);
    QCOMPARE(lengthLabel(), QStringLiteral("4,096 bytes"));
    QCOMPARE(rowsShown(), 16);
    QCOMPARE(topOnView(), 0x100);
    QCOMPARE(app_->files().document()->path(), path);

    key(Qt::Key_Right);
    QCOMPARE(statusLine(), QStringLiteral("Offset 000101"));
    document()->checkOnDisk();
    QCOMPARE(statusLine(), QStringLiteral("Offset 000101"));
    // The file open is read still, through its descriptor.
    key(Qt::Key_PageDown);
    QCOMPARE(topOnView(), 0x200);
    QCOMPARE(rowsShown(), 16);
    QVERIFY(messages_->boxes.empty());
    QCOMPARE(messages_->beeps, 0);
}

void TestFollowFile::reloadAfterEachChange_data() {
    QTest::addColumn<Change>("what");
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("cursor");
    QTest::addColumn<QString>("error"); // the box, empty for none
    // The file: 4,096 bytes, the page at 100 on view, the cursor on 1A5.
    QTest::newRow("appended") << Change::Append << "4,396 bytes" << qint64(0x100) << qint64(0x1A5)
                              << QString();
    QTest::newRow("rewritten") << Change::Rewrite << "4,096 bytes" << qint64(0x100) << qint64(0x1A5)
                               << QString();
    QTest::newRow("cut under the cursor")
        << Change::Truncate << "384 bytes" << qint64(0x100) << qint64(0x17F) << QString();
    QTest::newRow("renamed over: the new file")
        << Change::RenameOver << "100 bytes" << qint64(0) << qint64(0x63) << QString();
    QTest::newRow("unlinked: the old file stays")
        << Change::Unlink << "4,096 bytes" << qint64(0x100) << qint64(0x1A5)
        << QStringLiteral("Cannot open %1\r\n\r\n") + QString::fromLocal8Bit(strerror(ENOENT));
}

/// File > Reload (F5) opens the path again and keeps the place where the
/// file still holds it; a path that no longer opens keeps the file on view.
void TestFollowFile::reloadAfterEachChange() {
    QFETCH(Change, what);
    QFETCH(QString, label);
    QFETCH(qint64, top);
    QFETCH(qint64, cursor);
    QFETCH(QString, error);
    QAction *reload = control<QAction>("Menu_Reload");
    QCOMPARE(reload->shortcut(), QKeySequence(Qt::Key_F5));
    QVERIFY(!reload->isEnabled());
    QCOMPARE(control<QMenu>("Menu_File")->actions().indexOf(reload), 1); // after Open
    const QByteArray path = file(QStringLiteral("reloaded.bin"), 4096);
    openFile(path);
    QVERIFY(reload->isEnabled());
    key(Qt::Key_PageDown);
    click(hexPoint(10, 5));
    QCOMPARE(cursorState().CursorOffset, 0x1A5);

    const int writer = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    change(what, path, writer);
    ::close(writer);
    const ViewedDocument *before = document();
    reload->trigger();
    QCOMPARE(lengthLabel(), label);
    QCOMPARE(topOnView(), top);
    QCOMPARE(cursorState().CursorOffset, cursor);
    if (error.isEmpty()) {
        QVERIFY(messages_->boxes.empty());
        QVERIFY(document() != before);
        QVERIFY(document()->watchedByEvents());
        QCOMPARE(statusLine(), QStringLiteral("Offset ") +
                                   QString::number(cursor, 16).toUpper().rightJustified(6, '0'));
    } else {
        QVERIFY_ONE_BOX(*messages_, error.arg(QString::fromUtf8(path)), 48,
                        QStringLiteral("Error!"));
        QCOMPARE(document(), before);
        QCOMPARE(rowsShown(), 16);
    }
}

void TestFollowFile::reloadKeepsTheSearch() {
    const QByteArray path =
        writeFile(dir_, QStringLiteral("hits.bin"),
                  QByteArray(600, '.') + "needle" + QByteArray(600, '.') + "needle");
    openFile(path);
    QCOMPARE(app_->search().begin(QStringLiteral("needle"), SearchController::Mode::Character,
                                  CompareMode::Exact),
             SearchController::Outcome::Found);
    QCOMPARE(cursorState().CursorOffset, 600);
    control<QAction>("Menu_Reload")->trigger();
    QCOMPARE(cursorState().CursorOffset, 600);
    QAction *findNext = control<QAction>("Menu_Find_Next");
    QVERIFY(findNext->isEnabled());
    findNext->trigger();
    QCOMPARE(cursorState().CursorOffset, 1206);
    QVERIFY(messages_->boxes.empty());
}

/// Where the file system tells nothing, the length and the times are looked
/// at once a second (the test calls that check itself).
void TestFollowFile::aFileOnFuseIsPolled() {
    EioMount fuse;
    if (!fuse.mount(4096, 0, 0))
        QSKIP(qPrintable(fuse.skipReason()));
    const QByteArray path = fuse.filePath();
    openFile(path);
    QVERIFY(document()->watchedOnDisk());
    QVERIFY(!document()->watchedByEvents());
    key(Qt::Key_End, Qt::ControlModifier);

    QVERIFY(::truncate(path.constData(), 100) == 0);
    document()->checkOnDisk();
    QCOMPARE(lengthLabel(), QStringLiteral("100 bytes"));
    QCOMPARE(rowsShown(), 7);
    QCOMPARE(cursorState().CursorOffset, 99);
    QVERIFY(::truncate(path.constData(), 8192) == 0);
    document()->checkOnDisk();
    QCOMPARE(lengthLabel(), QStringLiteral("8,192 bytes"));
    QCOMPARE(rowsShown(), 16);

    control<QAction>("Menu_Reload")->trigger();
    QCOMPARE(lengthLabel(), QStringLiteral("8,192 bytes"));
    QVERIFY(!document()->watchedByEvents());
    QVERIFY(messages_->boxes.empty());
}

void TestFollowFile::aBlockDeviceIsPolled() {
    const QByteArray image = writeFile(dir_, QStringLiteral("disk.img"), diskBytes());
    LoopDevice disk;
    if (!disk.attach(image))
        QSKIP(qPrintable(disk.skipReason()));
    openFile(disk.path());
    QVERIFY(document()->watchedOnDisk());
    QVERIFY(!document()->watchedByEvents());
    QCOMPARE(lengthLabel(), QStringLiteral("1,049,088 bytes"));

    // The disk grows: its image is extended and the loop device told so.
    QVERIFY(::truncate(image.constData(), 2 * 1024 * 1024) == 0);
    QCOMPARE(QProcess::execute(QStringLiteral("losetup"),
                               {QStringLiteral("-c"), QFile::decodeName(disk.path())}),
             0);
    document()->checkOnDisk();
    QCOMPARE(lengthLabel(), QStringLiteral("2,097,152 bytes"));
    QCOMPARE(control<QScrollBar>("VScroll2")->maximum(), 8192);

    control<QAction>("Menu_Reload")->trigger();
    QCOMPARE(lengthLabel(), QStringLiteral("2,097,152 bytes"));
    QVERIFY(messages_->boxes.empty());
}

QTEST_MAIN(TestFollowFile)
#include "tst_follow_file.moc"
