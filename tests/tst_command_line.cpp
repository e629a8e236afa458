/*
 * Checks how an argument list becomes a CommandLine: an action, an exit status, a path as raw
 * bytes, the offset's text, and what goes to standard output and standard error. The tests call
 * parseCommandLine directly and compare its result, so no viewer is started. A table drives
 * parse(), which checks the path and offset of runs and the messages of failures; the two tests
 * after it cover what the table leaves out, the null path and the help and version texts.
 */
#include "app/command_line.h"

#include <QTest>

using Action = CommandLine::Action;
// QTest keeps table cells as QVariants, so the enum has to be known to the meta-type system before
// addColumn and QFETCH can use it. The macro must stand at global scope.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// The first line of the usage text. It is compared with startsWith, so the option list below it
// can change without touching this constant.
const char *const Usage = "Usage: nibbler [--offset OFFSET] [--] [FILE]\n";

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void anEmptyOperandIsAPath();
    void helpAndVersionText();
};

void TestCommandLine::parse_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("error"); // the first line of standard error

    using Args = QList<QByteArray>;
    // The typed parameters turn the literals into the columns' types. A bare literal streamed into
    // newRow is stored as a QString, which does not match a QByteArray column.
    const auto row = [](const char *name, const Args &args, Action action, const QByteArray &file,
                        const QString &offset, int status, const QByteArray &error) {
        QTest::newRow(name) << args << action << file << offset << status << error;
    };
    // Without options: the operands as one path, as the viewer has always had it.
    row("nothing", {}, Action::Run, "", "", 0, "");
    row("one file", {"a.bin"}, Action::Run, "a.bin", "", 0, "");
    // Operands are joined by one blank: "my" and "file.bin" give "my file.bin". The blank at the
    // end of "a.bin " in the next row is not trimmed.
    row("unquoted blanks", {"my", "file.bin"}, Action::Run, "my file.bin", "", 0, "");
    row("trailing blank kept for the viewer", {"a.bin "}, Action::Run, "a.bin ", "", 0, "");
    // The byte 0xFF cannot occur in UTF-8, so this row fails if the path passes through a QString
    // on its way.
    row("not UTF-8", {"\xFF\xFE.bin"}, Action::Run, "\xFF\xFE.bin", "", 0, "");
    row("lone dash is a file", {"-"}, Action::Run, "-", "", 0, "");
    // Options.
    row("--help", {"--help"}, Action::ShowHelp, "", "", 0, "");
    row("--help after a file", {"a.bin", "--help"}, Action::ShowHelp, "", "", 0, "");
    row("--version", {"--version"}, Action::ShowVersion, "", "", 0, "");
    // Parsing stops at the first option that settles the action. In the -V row below, the --offset
    // that lacks its value is therefore not reported, while an error that comes before --help, as
    // in "-x --help", wins over it.
    row("first of help and version", {"--version", "--help"}, Action::ShowVersion, "", "", 0, "");
    row("-h", {"a.bin", "-h"}, Action::ShowHelp, "", "", 0, "");
    row("-V", {"-V", "--offset"}, Action::ShowVersion, "", "", 0, "");
    row("-- then -h is a file", {"--", "-h"}, Action::Run, "-h", "", 0, "");
    row("--offset", {"--offset", "1F00", "a.bin"}, Action::Run, "a.bin", "1F00", 0, "");
    row("--offset=", {"--offset=#4096", "a.bin"}, Action::Run, "a.bin", "#4096", 0, "");
    row("--offset after the file", {"a.bin", "--offset", "50%"}, Action::Run, "a.bin", "50%", 0,
        "");
    // The argument after --offset is its value whatever it looks like: "-10" is taken here, and
    // "--" further down is taken too and then refused as an offset instead of ending the options.
    row("--offset takes a dash value", {"--offset", "-10", "a.bin"}, Action::Run, "a.bin", "-10", 0,
        "");
    row("last --offset wins", {"--offset", "10", "--offset=20", "a.bin"}, Action::Run, "a.bin",
        "20", 0, "");
    row("-- ends the options", {"--", "-x"}, Action::Run, "-x", "", 0, "");
    row("-- then --help is a file", {"--offset", "0", "--", "--help"}, Action::Run, "--help", "0",
        0, "");
    // The first "--" ends the options and is dropped. The second is an operand like the rest,
    // hence the path "-- a".
    row("-- twice", {"--", "--", "a"}, Action::Run, "-- a", "", 0, "");
    // Errors: one line, then the usage, status 2.
    row("unknown short", {"-x"}, Action::Fail, "", "", 2, "nibbler: unknown option '-x'");
    row("unknown long", {"a.bin", "--verbose"}, Action::Fail, "", "", 2,
        "nibbler: unknown option '--verbose'");
    row("Qt's own option", {"-platform", "xcb"}, Action::Fail, "", "", 2,
        "nibbler: unknown option '-platform'");
    row("triple dash", {"---"}, Action::Fail, "", "", 2, "nibbler: unknown option '---'");
    row("prefix of an option", {"--off", "10", "a"}, Action::Fail, "", "", 2,
        "nibbler: unknown option '--off'");
    row("--offset without a value", {"a.bin", "--offset"}, Action::Fail, "", "", 2,
        "nibbler: option '--offset' needs a value");
    // "--offset=" does give a value, an empty one, so the message differs from that of an --offset
    // which ends the list.
    row("--offset= empty", {"--offset=", "a.bin"}, Action::Fail, "", "", 2,
        "nibbler: invalid offset ''");
    row("bad offset letters", {"--offset", "zz", "a.bin"}, Action::Fail, "", "", 2,
        "nibbler: invalid offset 'zz'");
    row("bad offset 0x", {"--offset", "0x", "a.bin"}, Action::Fail, "", "", 2,
        "nibbler: invalid offset '0x'");
    row("bad offset dash", {"--offset", "-", "a.bin"}, Action::Fail, "", "", 2,
        "nibbler: invalid offset '-'");
    row("bad offset 101%", {"--offset=101%", "a.bin"}, Action::Fail, "", "", 2,
        "nibbler: invalid offset '101%'");
    row("bad offset 12.5%", {"--offset", "12.5%", "a.bin"}, Action::Fail, "", "", 2,
        "nibbler: invalid offset '12.5%'");
    row("--offset eats --", {"--offset", "--", "a.bin"}, Action::Fail, "", "", 2,
        "nibbler: invalid offset '--'");
    row("--offset without a file", {"--offset", "10"}, Action::Fail, "", "", 2,
        "nibbler: option '--offset' needs a FILE to open");
    // A path of blanks alone does not count as a FILE once an offset is given.
    row("--offset with a blank file", {"--offset", "10", "  "}, Action::Fail, "", "", 2,
        "nibbler: option '--offset' needs a FILE to open");
    row("--help with a value", {"--help=all"}, Action::Fail, "", "", 2,
        "nibbler: option '--help' takes no value");
    row("error before --help", {"-x", "--help"}, Action::Fail, "", "", 2,
        "nibbler: unknown option '-x'");
    row("-v is not -V", {"-v"}, Action::Fail, "", "", 2, "nibbler: unknown option '-v'");
    row("-H is not -h", {"-H"}, Action::Fail, "", "", 2, "nibbler: unknown option '-H'");
    row("short options do not combine", {"-hV"}, Action::Fail, "", "", 2,
        "nibbler: unknown option '-hV'");
}

void TestCommandLine::parse() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(Action, action);
    QFETCH(QByteArray, file);
    QFETCH(QString, offset);
    QFETCH(int, status);
    QFETCH(QByteArray, error);

    const CommandLine got = parseCommandLine(arguments);
    QCOMPARE(got.action, action);
    QCOMPARE(got.exitStatus, status);
    // For help and version the file and offset columns are not compared, which is why the row
    // "a.bin --help" can leave its file empty.
    if (action == Action::Run) {
        QCOMPARE(got.file, file);
        QCOMPARE(got.offset, offset);
        QVERIFY(got.output.isEmpty());
        QVERIFY(got.errors.isEmpty());
    }
    if (action == Action::Fail) {
        QVERIFY(got.output.isEmpty());
        // One line of error, then the usage.
        QCOMPARE(got.errors, error + '\n' + commandLineUsage());
        QVERIFY(commandLineUsage().startsWith(Usage));
    }
}

/// A path that names nothing is opened, and said not to open, as any other:
/// only no operand at all is no path.
void TestCommandLine::anEmptyOperandIsAPath() {
    // QCOMPARE cannot tell a null QByteArray from an empty one, as the two are equal. The
    // difference between no operand and an empty operand has to be asked of isNull().
    QVERIFY(parseCommandLine({}).file.isNull());
    const CommandLine empty = parseCommandLine({""});
    QCOMPARE(empty.action, Action::Run);
    QVERIFY(empty.file.isEmpty());
    QVERIFY(!empty.file.isNull());
    QVERIFY(!parseCommandLine({"--", ""}).file.isNull());
}

void TestCommandLine::helpAndVersionText() {
    const CommandLine version = parseCommandLine({"--version"});
    QCOMPARE(version.output, QByteArray("Nibbler 1.3\n"));
    QVERIFY(version.errors.isEmpty());

    const CommandLine help = parseCommandLine({"--help"});
    QVERIFY(help.errors.isEmpty());
    QCOMPARE(help.output, commandLineUsage());
    QVERIFY(help.output.startsWith(Usage));
    // The two blanks after the last "--" matter: without them the text of "--offset" or "--help"
    // would satisfy the search.
    for (const char *option : {"--offset OFFSET", "-h, --help", "-V, --version", "--  "})
        QVERIFY2(help.output.contains(option), option);

    // The short forms say the same.
    QCOMPARE(parseCommandLine({"-V"}).output, QByteArray("Nibbler 1.3\n"));
    QCOMPARE(parseCommandLine({"-h"}).output, help.output);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
