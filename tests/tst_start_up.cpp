/*
 * Checks how the settings file and the command line together decide the way start-up ends. Each
 * row's INI text goes through ReadStartUpOptions, and the resulting options, with the command-line
 * flag, go on to startUpEnd. The rows fix a precedence: minimized beats a path, and a path beats
 * the dialog option.
 */
#include "app/start_up.h"
#include "support/recorders.h"

#include "app/options.h"

#include <QTemporaryDir>
#include <QTest>

// Lets QTest carry the enum as a column type; it must stand at global scope, ahead of the
// addColumn and QFETCH uses.
Q_DECLARE_METATYPE(StartUpEnd)

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void optionsAndCommandLine_data();
    void optionsAndCommandLine();
};

void TestStartUp::optionsAndCommandLine_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("fileOpenTicked");
    QTest::addColumn<bool>("minimizedTicked");
    QTest::addColumn<StartUpEnd>("end");

    const QByteArray none;
    const QByteArray dialog("[Nibbler]\nFileOpen=YES\n");
    const QByteArray minimized("[Nibbler]\nMinimized=YES\n");
    // Section and key names in another case, and a bare "y", must still tick both options.
    const QByteArray both("[nibbler]\nfileopen=y\nMINIMIZED=yes\n");
    QTest::newRow("no settings file") << none << false << false << false << StartUpEnd::Show;
    QTest::newRow("no settings file, a path")
        << none << true << false << false << StartUpEnd::ShowThenOpenPending;
    QTest::newRow("dialog option")
        << dialog << false << true << false << StartUpEnd::ShowThenOpenWithDialog;
    QTest::newRow("dialog option, a path: no dialog")
        << dialog << true << true << false << StartUpEnd::ShowThenOpenPending;
    QTest::newRow("minimized") << minimized << false << false << true << StartUpEnd::ShowMinimized;
    QTest::newRow("minimized, a path: nothing opens")
        << minimized << true << false << true << StartUpEnd::ShowMinimized;
    QTest::newRow("both options, a path")
        << both << true << true << true << StartUpEnd::ShowMinimized;
    QTest::newRow("NO and other values read as no")
        << QByteArray("[Nibbler]\nFileOpen=NO\nMinimized=1\n") << false << false << false
        << StartUpEnd::Show;
}

void TestStartUp::optionsAndCommandLine() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, commandLine);
    QFETCH(bool, fileOpenTicked);
    QFETCH(bool, minimizedTicked);
    QFETCH(StartUpEnd, end);

    // A fresh folder for each row, so no settings carry over from the row before.
    QTemporaryDir dir;
    const SettingsAccess settings{dir.filePath(QStringLiteral("nibbler.INI"))};
    // Empty text writes no file, so the read meets a missing path and both options must come back
    // false.
    if (!ini.isEmpty())
        writeFile(dir, QStringLiteral("nibbler.INI"), ini);
    const StartUpOptions options = ReadStartUpOptions(settings);
    QCOMPARE(options.fileOpen, fileOpenTicked);
    QCOMPARE(options.minimized, minimizedTicked);

    // Reached only if both options matched, since a failed QCOMPARE returns from the function.
    QCOMPARE(startUpEnd(options, commandLine), end);
}

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_start_up.moc"
