/*
 * Checks how options are looked up in and written to an INI file, and which path that file gets
 * for a given executable. A fresh temporary folder stands behind each test function or data row,
 * and settings_ points into it, so tests pass state to one another only through files made within
 * the same run. The parsing and path rules are checked as plain functions on byte arrays and
 * strings; the rest goes through real files and compares bytes, inode, mode, owner and the
 * folder's listing. Where root would ignore permission bits, the write is tried in a child process
 * running as user 65534, whose exit status carries the result back.
 */
#include "app/ini_file.h"
#include "app/options.h"
#include "app/window_place.h"
#include "support/as_nobody.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a text of its own, so a failed comparison tells a missing
// file from an empty one.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns nothing because QVERIFY and QCOMPARE leave the function with a bare return. A failed
// check here therefore ends this helper, not its caller: the test is marked as failed but runs on.
void write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Makes the enum usable as a column of test data, which is stored and fetched by meta type. The
// macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ExecutablePlace)

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, and again before each data row, so a row does
    // not see the files of the row before it.
    void init();

    // A function named like another plus _data fills the table for it, and Qt Test then runs the
    // other once per row. Renaming one of a pair means renaming both.
    void lookup_data();
    void lookup();
    void writeKeepsTheRest_data();
    void writeKeepsTheRest();

    void noFileBothOptionsOff();
    void valuesReadAsYes_data();
    void valuesReadAsYes();
    void atMost80CharactersSeen();
    void tickingWritesAndReadsBack();
    void togglingTwiceLeavesNo();
    void inspectorIsAThirdOptionOfTheSection();
    void windowPlace_data();
    void windowPlace();
    void otherSectionsAndCommentsKept();
    void writeCreatesTheSettingsFolder();
    void writeKeepsTheFile_data();
    void writeKeepsTheFile();
    void ownerAndGroupKept();
    void readOnlyFileUntouched();
    void linkedSettingsFileStaysLinked();
    void linkFollowedOnlyWhenItsOwn_data();
    void linkFollowedOnlyWhenItsOwn();
    void failedWritesAreSilent();
    void hugeFileIsNeitherReadWholeNorRewritten();
    void fifoDoesNotBlock();
    void crashLeftoversRemovedAtTheNextWrite();
    void unwritableConfigFolderIsQuiet();

    void settingsPathRule_data();
    void settingsPathRule();
    void executablePlace_data();
    void executablePlace();
    void readOnlyCopyKeepsItsSettingsElsewhere();
    void settingsPathOfThisProgram();

private:
    // The usual settings file of a test. Tests that move settings_ elsewhere still use this path
    // to show that nothing was written here.
    QString iniPath() const { return dir_->filePath(QStringLiteral("nibbler.INI")); }
    // Held by pointer so that init() can put a new folder in its place; the old one is deleted
    // with its contents at that moment.
    std::unique_ptr<QTemporaryDir> dir_;
    // What the option functions are given. Some tests change its IniFilePath; init() sets it back
    // for the next run.
    SettingsAccess settings_;
};

// The path is taken after the new folder exists, since iniPath() reads dir_.
void TestSettings::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    settings_ = SettingsAccess{iniPath()};
}

// The rows fix the reading rules: names match whatever their case, blanks around names and value
// are dropped, and the first section of that name decides. Byte columns need an explicit
// QByteArray, since Qt Test stores a plain literal as a QString.
void TestSettings::lookup_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[Nibbler]\nMinimized=YES\n") << "Minimized" << true
                           << "YES";
    QTest::newRow("names in other case")
        << QByteArray("[nIBBLER]\nMINIMIZED=yes\n") << "Minimized" << true << "yes";
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Nibbler ]  \n\t FileOpen =  Y  \n") << "FileOpen" << true << "Y";
    QTest::newRow("CR LF") << QByteArray("[Nibbler]\r\nFileOpen=NO\r\n") << "FileOpen" << true
                           << "NO";
    // The three bytes of the mark stand before the bracket and must not hide the header. The last
    // line also has no line break, and its value still counts.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Nibbler]\nFileOpen=YES") << "FileOpen" << true << "YES";
    // A key with nothing after the equals sign is found, with an empty value; that differs from a
    // key that is absent, where the lookup gives no value at all.
    QTest::newRow("empty value") << QByteArray("[Nibbler]\nMinimized=\n") << "Minimized" << true
                                 << "";
    // The line is split at its first equals sign, so the value is "a=b" and not "b".
    QTest::newRow("value with equals sign")
        << QByteArray("[Nibbler]\nMinimized=a=b\n") << "Minimized" << true << "a=b";
    QTest::newRow("key of another section")
        << QByteArray("[Other]\nMinimized=YES\n[Nibbler]\nFileOpen=YES\n") << "Minimized" << false
        << "";
    QTest::newRow("key before any section")
        << QByteArray("Minimized=YES\n[Nibbler]\n") << "Minimized" << false << "";
    // The second section of the same name is not consulted: the answer is NO although YES comes
    // later.
    QTest::newRow("first of two sections")
        << QByteArray("[Nibbler]\nMinimized=NO\n[Nibbler]\nMinimized=YES\n") << "Minimized" << true
        << "NO";
    QTest::newRow("comment") << QByteArray("[Nibbler]\n;Minimized=YES\n#FileOpen=YES\n")
                             << "Minimized" << false << "";
    // "[Other" has no closing bracket, so it does not end the Nibbler section and the key below it
    // still belongs there.
    QTest::newRow("header without bracket is no header")
        << QByteArray("[Nibbler]\n[Other\nMinimized=YES\n") << "Minimized" << true << "YES";
    // The length is passed because the text starts with a zero byte, where a QByteArray made from
    // the bare literal would end. The 21 bytes are the 20 written out and the literal's closing
    // zero.
    QTest::newRow("binary garbage")
        << QByteArray("\x00\xff\xfe[Nib\x00ler]\n\x01=\x02\n\xc3(\n", 21) << "Minimized" << false
        << "";
    QTest::newRow("empty text") << QByteArray() << "Minimized" << false << "";
}

void TestSettings::lookup() {
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // The section is the same for all rows; the key is the column that changes.
    const std::optional<QString> result = iniLookup(text, u"Nibbler", key);
    QCOMPARE(result.has_value(), found);
    // The comparison above has already left the function if result and found disagree, so the
    // value is there when it is read.
    if (found)
        QCOMPARE(*result, value);
}

// Each row gives a file's bytes before and after Minimized is set to YES. Bytes outside the
// changed or added line must come back unaltered, apart from a line break supplied where the last
// line lacks one and a blank line before a new section.
void TestSettings::writeKeepsTheRest_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << QByteArray("[Nibbler]\nMinimized=YES\n");
    QTest::newRow("value replaced") << QByteArray("[Nibbler]\nMinimized=NO\nFileOpen=YES\n")
                                    << QByteArray("[Nibbler]\nMinimized=YES\nFileOpen=YES\n");
    // The key's line is written anew, with the caller's spelling and without its old blanks, while
    // the header keeps the case it had.
    QTest::newRow("replaced whatever its case")
        << QByteArray("[NIBBLER]\n  minimized = no \n") << QByteArray("[NIBBLER]\nMinimized=YES\n");
    // The new line goes after the section's last line with content, before the blank line that
    // parts it from [Last]. Added after the blank line, it would look like part of the next block.
    QTest::newRow("key added at the end of its section")
        << QByteArray("; mine\n[Other]\nk=1\n\n[Nibbler]\nFileOpen=YES\n\n[Last]\nx=2\n")
        << QByteArray("; mine\n[Other]\nk=1\n\n[Nibbler]\nFileOpen=YES\nMinimized=YES\n\n"
                      "[Last]\nx=2\n");
    // "k=1" has no line break, so one is added first, then a blank line, then the new section.
    // Without that first break the header would run on from the value.
    QTest::newRow("section appended")
        << QByteArray("[Other]\nk=1") << QByteArray("[Other]\nk=1\n\n[Nibbler]\nMinimized=YES\n");
    QTest::newRow("header alone without line break")
        << QByteArray("[Nibbler]") << QByteArray("[Nibbler]\nMinimized=YES\n");
    // The added line takes the file's own line ending, here CR LF, where a new file gets LF.
    QTest::newRow("CR LF kept") << QByteArray("[Nibbler]\r\nFileOpen=NO\r\n")
                                << QByteArray("[Nibbler]\r\nFileOpen=NO\r\nMinimized=YES\r\n");
    // A CR without LF is not taken as a line break but as a byte of its line. It stays, and CR LF
    // is added behind it, which gives the two CRs in a row.
    QTest::newRow("last line ending in a lone CR")
        << QByteArray("[Nibbler]\r\nFileOpen=NO\r")
        << QByteArray("[Nibbler]\r\nFileOpen=NO\r\r\nMinimized=YES\r\n");
    // Writing picks the same section as reading does. Changing the second one would leave the old
    // value in force at the next lookup.
    QTest::newRow("only the first section changed")
        << QByteArray("[Nibbler]\nMinimized=NO\n[Nibbler]\nMinimized=NO\n")
        << QByteArray("[Nibbler]\nMinimized=YES\n[Nibbler]\nMinimized=NO\n");
    // The file mixes LF and CR LF and holds bytes that are not valid UTF-8; those lines pass
    // through as they are. The "; x" behind the value counts as part of the value, so it goes when
    // the line is replaced.
    QTest::newRow("comments and odd lines kept byte for byte")
        << QByteArray("[Nibbler]\n; c\r\njunk line\n\xff\xfe\nMinimized = NO ; x\n")
        << QByteArray("[Nibbler]\n; c\r\njunk line\n\xff\xfe\nMinimized=YES\n");
}

// Works on bytes alone: no file is touched, and the section, key and value are the same for each
// row.
void TestSettings::writeKeepsTheRest() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QCOMPARE(iniWithValue(before, u"Nibbler", u"Minimized", u"YES"), after);
}

// Reading must leave the folder as it was: a missing file means both options are off, and it is
// still missing afterwards.
void TestSettings::noFileBothOptionsOff() {
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionFileOpen)));
    QVERIFY(ReadOption(settings_, QString::fromLatin1(OptionFileOpen)).isEmpty());
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionMinimized)));
    QVERIFY(!QFileInfo::exists(iniPath()));
}

// The first letter decides, in either case: "Yellow" is a yes, while "1" and "true" are not. Here
// found means that ReadOption gives a text that is not empty, so an empty or blank value counts as
// not found, unlike in the lookup rows.
void TestSettings::valuesReadAsYes_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("yes");
    QTest::newRow("YES") << QByteArray("YES") << true << true;
    QTest::newRow("yes") << QByteArray("yes") << true << true;
    QTest::newRow("Y") << QByteArray("Y") << true << true;
    QTest::newRow("y") << QByteArray("y") << true << true;
    QTest::newRow("Yellow") << QByteArray("Yellow") << true << true;
    QTest::newRow("NO") << QByteArray("NO") << true << false;
    QTest::newRow("1") << QByteArray("1") << true << false;
    QTest::newRow("true") << QByteArray("true") << true << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
    QTest::newRow("blanks") << QByteArray("   ") << false << false;
}

void TestSettings::valuesReadAsYes() {
    QFETCH(QByteArray, value);
    QFETCH(bool, found);
    QFETCH(bool, yes);
    write(iniPath(), "[Nibbler]\nMinimized=" + value + "\n");
    QCOMPARE(readYesOption(settings_, QStringLiteral("Minimized")), yes);
    const QString read = ReadOption(settings_, QStringLiteral("Minimized"));
    QCOMPARE(!read.isEmpty(), found);
    // The two ways of asking must agree: readYesOption directly, and isYes on the text that
    // ReadOption gave.
    QCOMPARE(isYes(read), yes);
}

// A value of 200 letters comes back as its first 80, cut rather than refused.
void TestSettings::atMost80CharactersSeen() {
    write(iniPath(), "[Nibbler]\nFileOpen=" + QByteArray(200, 'y') + "\n");
    QCOMPARE(ReadOption(settings_, QStringLiteral("FileOpen")), QString(80, QLatin1Char('y')));
}

// The second option joins the section the first one made, behind it, so the file shows the order
// in which the options were first written.
void TestSettings::tickingWritesAndReadsBack() {
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QCOMPARE(readAll(iniPath()), QByteArray("[Nibbler]\nMinimized=YES\n"));
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionFileOpen), true));
    QCOMPARE(readAll(iniPath()), QByteArray("[Nibbler]\nMinimized=YES\nFileOpen=YES\n"));

    // A second SettingsAccess with the same path stands for the next run of the program: what it
    // sees must come from the file.
    const SettingsAccess nextStart{iniPath()};
    QVERIFY(readYesOption(nextStart, QString::fromLatin1(OptionFileOpen)));
    QVERIFY(readYesOption(nextStart, QString::fromLatin1(OptionMinimized)));
}

// Switching an option off writes NO in place of YES and keeps the line, so a stored NO can be told
// from an option that was not stored at all, for which ReadOption gives an empty text.
void TestSettings::togglingTwiceLeavesNo() {
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionFileOpen), true));
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionFileOpen), false));
    QCOMPARE(readAll(iniPath()), QByteArray("[Nibbler]\nFileOpen=NO\n"));
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionFileOpen)));
    QCOMPARE(ReadOption(settings_, QString::fromLatin1(OptionFileOpen)), QStringLiteral("NO"));
}

void TestSettings::inspectorIsAThirdOptionOfTheSection() {
    const QString inspector = QString::fromLatin1(OptionInspector);
    // The key's spelling is part of the file format. A changed constant would make files written
    // earlier lose the option without an error.
    QCOMPARE(inspector, "Inspector");
    QVERIFY(!readYesOption(settings_, inspector)); // no file: closed
    // The file already holds the two other options with CR LF. The first write must add a third
    // line in the same style, and the second must change that line rather than add a fourth.
    write(iniPath(), "[Nibbler]\r\nFileOpen=YES\r\nMinimized=NO\r\n");
    QVERIFY(!readYesOption(settings_, inspector));
    QVERIFY(WriteOption(settings_, inspector, true));
    QCOMPARE(readAll(iniPath()),
             QByteArray("[Nibbler]\r\nFileOpen=YES\r\nMinimized=NO\r\nInspector=YES\r\n"));
    QVERIFY(readYesOption(settings_, inspector));
    QVERIFY(WriteOption(settings_, inspector, false));
    QCOMPARE(readAll(iniPath()),
             QByteArray("[Nibbler]\r\nFileOpen=YES\r\nMinimized=NO\r\nInspector=NO\r\n"));
    QVERIFY(!readYesOption(settings_, inspector));
    write(iniPath(), "[nibbler]\ninspector=y\n");
    QVERIFY(readYesOption(settings_, inspector));
    // Both lines could be mistaken for a yes: the first is in another section, and the value of
    // the second does not start with y.
    write(iniPath(), "[Other]\nInspector=YES\n[Nibbler]\nInspector=true\n");
    QVERIFY(!readYesOption(settings_, inspector));
}

// The value is x, y, width and height. Blanks and a negative position are accepted; three numbers,
// a width of 0 or letters give no place, and WindowMaximized without a place does not count as
// one.
void TestSettings::windowPlace_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<std::optional<WindowPlace>>("place");
    QTest::newRow("no file") << QByteArray() << std::optional<WindowPlace>();
    QTest::newRow("a place, not maximized")
        << QByteArray("[Nibbler]\nWindowPlace=40,60,700,420\n")
        << std::optional(WindowPlace{QRect(40, 60, 700, 420), false});
    QTest::newRow("maximized, with blanks, on a screen left of the first")
        << QByteArray("[Nibbler]\nWindowPlace= -1900 , 10,600,329\nWindowMaximized=yes\n")
        << std::optional(WindowPlace{QRect(-1900, 10, 600, 329), true});
    QTest::newRow("maximized alone is no place")
        << QByteArray("[Nibbler]\nWindowMaximized=YES\n") << std::optional<WindowPlace>();
    QTest::newRow("three numbers")
        << QByteArray("[Nibbler]\nWindowPlace=1,2,3\n") << std::optional<WindowPlace>();
    QTest::newRow("no width") << QByteArray("[Nibbler]\nWindowPlace=1,2,0,300\n")
                              << std::optional<WindowPlace>();
    QTest::newRow("not numbers") << QByteArray("[Nibbler]\nWindowPlace=a,b,c,d\n")
                                 << std::optional<WindowPlace>();
}

/// The main window's place is read back as it was written; a value that is
/// no place reads as none, and the window then opens centred.
void TestSettings::windowPlace() {
    QFETCH(QByteArray, ini);
    QFETCH(std::optional<WindowPlace>, place);
    // An empty column leaves the file out altogether, so the first row tests a missing file and
    // not an empty one.
    if (!ini.isEmpty())
        write(iniPath(), ini);
    QCOMPARE(readWindowPlace(settings_), place);
    // Written over whatever the row left behind, valid or not, and with values that none of the
    // rows use, so that a leftover place would show up.
    const WindowPlace written{QRect(-5, 7, 900, 500), true};
    writeWindowPlace(settings_, written);
    QCOMPARE(readWindowPlace(settings_), std::optional(written));
    const QByteArray text = readAll(iniPath());
    QVERIFY(text.contains("WindowPlace=-5,7,900,500"));
    // One row already has "WindowMaximized=yes". The write must replace that line, since a second
    // one would stand unused behind the first.
    QCOMPARE(text.count("WindowMaximized="), 1);
}

// Changes one key and adds another in a file with comments, a foreign section and CR LF. The
// expected bytes differ from the old ones just in the Minimized line and the FileOpen line added
// after it.
void TestSettings::otherSectionsAndCommentsKept() {
    const QByteArray before = "; Nibbler's settings\r\n[Colours]\r\nBack=white\r\n\r\n"
                              "[nibbler]\r\n; start-up\r\nminimized=yes\r\n";
    write(iniPath(), before);
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionMinimized), false));
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionFileOpen), true));
    QCOMPARE(readAll(iniPath()),
             QByteArray("; Nibbler's settings\r\n[Colours]\r\nBack=white\r\n\r\n"
                        "[nibbler]\r\n; start-up\r\nMinimized=NO\r\nFileOpen=YES\r\n"));
}

// Two levels, config and nibbler, are missing below the temporary folder; a single mkdir would not
// be enough.
void TestSettings::writeCreatesTheSettingsFolder() {
    settings_.IniFilePath = dir_->filePath(QStringLiteral("config/nibbler/nibbler.INI"));
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QCOMPARE(readAll(settings_.IniFilePath), QByteArray("[Nibbler]\nMinimized=YES\n"));
}

// The modes are octal. The last row gives the file a second name, which changes how the write has
// to be done.
void TestSettings::writeKeepsTheFile_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hardLinked");
    QTest::newRow("0600") << 0600 << false;
    QTest::newRow("0640") << 0640 << false;
    QTest::newRow("0664") << 0664 << false;
    QTest::newRow("hard link, 0640") << 0640 << true;
}

// A file with one name is replaced by a new one that must be given the old mode. With two names a
// rename would leave the old text under the other name, so the same file has to be overwritten
// instead.
void TestSettings::writeKeepsTheFile() {
    QFETCH(int, mode);
    QFETCH(bool, hardLinked);
    const QString other = dir_->filePath(QStringLiteral("other.INI"));
    write(iniPath(), "[Nibbler]\nFileOpen=YES\n; a note\n");
    // Set explicitly, because the mode a file is created with depends on the umask of whoever runs
    // the test.
    QVERIFY(::chmod(QFile::encodeName(iniPath()).constData(), mode_t(mode)) == 0);
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(iniPath()).constData(),
                       QFile::encodeName(other).constData()) == 0);
    // The word struct is needed: stat is also the name of the function called next.
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(iniPath()).constData(), &before) == 0);

    // The new text is one byte shorter: an overwrite in place must cut the rest.
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionFileOpen), false));

    // 32 bytes have become 31, as NO is one letter shorter than YES. Without a cut at the new end,
    // the last line break would appear twice.
    const QByteArray expected = "[Nibbler]\nFileOpen=NO\n; a note\n";
    QCOMPARE(readAll(iniPath()), expected);
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(iniPath()).constData(), &after) == 0);
    // The mask drops the file type and leaves the permission bits together with set-user-ID,
    // set-group-ID and sticky.
    QCOMPARE(after.st_mode & 07777, mode_t(mode));
    if (hardLinked) {
        // Written in place: still the one file, under both of its names.
        QCOMPARE(after.st_ino, before.st_ino);
        // A count of 2 shows that neither name was taken off the file and put on a new one.
        QCOMPARE(after.st_nlink, nlink_t(2));
        QCOMPARE(readAll(other), expected);
    } else {
        QVERIFY(before.st_ino != after.st_ino); // a new file was renamed into place
    }
    QStringList names{QStringLiteral("nibbler.INI")};
    if (hardLinked)
        names.append(QStringLiteral("other.INI"));
    // Hidden is part of the filter because the temporary files have names that begin with a dot,
    // as crashLeftoversRemovedAtTheNextWrite shows.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             names); // no temporary file left behind
}

// Root writes a file that belongs to somebody else. A new file made by root would belong to root,
// and with mode 0640 its owner could then no longer read the settings.
void TestSettings::ownerAndGroupKept() {
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    write(iniPath(), "[Nibbler]\n");
    const QByteArray path = QFile::encodeName(iniPath());
    // The two numbers need no account behind them. They differ from each other so that a mix-up of
    // user and group would show.
    QVERIFY(::chown(path.constData(), 12345, 23456) == 0);
    QVERIFY(::chmod(path.constData(), 0640) == 0);

    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));

    QCOMPARE(readAll(iniPath()), QByteArray("[Nibbler]\nMinimized=YES\n"));
    struct stat after {};
    QVERIFY(::stat(path.constData(), &after) == 0);
    QCOMPARE(after.st_uid, uid_t(12345));
    QCOMPARE(after.st_gid, gid_t(23456));
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
}

// A rename needs write permission on the folder, not on the file, so a writer that replaces files
// would get past mode 0444. The file's own mode has to be looked at, even for root, whom the
// system would let write.
void TestSettings::readOnlyFileUntouched() {
    // The folder lets anyone replace the file; only the file itself is read-only.
    const QByteArray before = "[Nibbler]\nMinimized=NO\n";
    write(iniPath(), before);
    const QByteArray path = QFile::encodeName(iniPath());
    QVERIFY(::chmod(path.constData(), 0444) == 0);
    // QTemporaryDir makes its folder private to its owner. User 65534 needs access to it, and
    // write permission, so that the file's mode alone is what stops the write.
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0777) == 0);
    struct stat old {};
    QVERIFY(::stat(path.constData(), &old) == 0);

    // Nobody may write it, so whoever runs the program leaves it alone, root too.
    QVERIFY(!WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QCOMPARE(readAll(iniPath()), before);

    // A user who may not write it leaves it alone: as root, an unprivileged
    // child process tries, which can still read the file and write its folder.
    enum Outcome { NotWritten, Written, NoUnprivilegedUser };
    const auto tryWrite = [&] {
        // Returns the outcome instead of checking it: in the child process the result travels as
        // an exit status, and the checks are made in the parent.
        return WriteOption(settings_, QString::fromLatin1(OptionMinimized), true) ? Written
                                                                                  : NotWritten;
    };
    // Starts with the value that fails the test, so a path that sets nothing cannot pass for a
    // refused write.
    int outcome = NoUnprivilegedUser;
    if (::geteuid() != 0) {
        outcome = tryWrite();
    } else {
        const std::optional<int> status = exitStatusAsNobody(
            [&] {
                // Asked inside the child, as the user who writes. If the file or folder were out
                // of reach, the write would fail for that reason and say nothing about the
                // read-only mode.
                const bool reaches =
                    ::access(path.constData(), R_OK) == 0 &&
                    ::access(QFile::encodeName(dir_->path()).constData(), W_OK) == 0;
                return reaches ? tryWrite() : NoUnprivilegedUser;
            },
            NoUnprivilegedUser);
        // No value means that the child ended without an exit status to go by, which is kept apart
        // from the status for a user that could not be used.
        QVERIFY2(status, "the child process did not run to its end");
        outcome = *status;
    }
    QVERIFY2(outcome != NoUnprivilegedUser,
             "user 65534 could not read the file or write its folder");
    QCOMPARE(outcome, int(NotWritten));
    QCOMPARE(readAll(iniPath()), before);
    struct stat now {};
    QVERIFY(::stat(path.constData(), &now) == 0);
    // The same bytes could also be in a new file. An unchanged inode shows that the file was not
    // replaced.
    QCOMPARE(now.st_ino, old.st_ino);
    QCOMPARE(now.st_mode & 07777, mode_t(0444));
}

// A new file renamed onto the link's path would turn the link into a plain file and leave the real
// one with its old text. The write has to reach the target and keep the link.
void TestSettings::linkedSettingsFileStaysLinked() {
    const QString real = dir_->filePath(QStringLiteral("real.INI"));
    write(real, "[Nibbler]\n");
    QVERIFY(QFile::link(real, iniPath()));
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QCOMPARE(QFileInfo(iniPath()).symLinkTarget(), real);
    QCOMPARE(readAll(real), QByteArray("[Nibbler]\nMinimized=YES\n"));
}

void TestSettings::linkFollowedOnlyWhenItsOwn_data() {
    QTest::addColumn<int>("linkOwner"); // -1: the test's own user
    QTest::addColumn<bool>("asNobody"); // the write runs as user 65534
    QTest::addColumn<QByteArray>("targetAfter");
    const QByteArray untouched = "[Other]\nkey=1\n";
    // Say "nibbler.INI -> /etc/passwd" beside a build tree's copy that root runs.
    QTest::newRow("another user's link, run by root") << 12345 << false << untouched;
    // The owner column stays -1, so the link belongs to root, who made it, while user 65534 does
    // the writing.
    QTest::newRow("root's link, run by another user") << -1 << true << untouched;
    // Owner and writer are both 65534, so the link is followed: the target keeps its own section
    // and gets the new one after a blank line.
    QTest::newRow("the link of the user who runs it")
        << 65534 << true << QByteArray("[Other]\nkey=1\n\n[Nibbler]\nInspector=YES\n");
}

// The link's owner is compared with the user who writes. On a mismatch the write is refused as a
// whole: the link is not followed, and it is not replaced by a plain file either.
void TestSettings::linkFollowedOnlyWhenItsOwn() {
    QFETCH(int, linkOwner);
    QFETCH(bool, asNobody);
    QFETCH(QByteArray, targetAfter);
    if (::geteuid() != 0)
        QSKIP("only root may give a link to another user, or write as another user");
    // Anyone may write the target and the folder: only the link's owner decides.
    const QString target = dir_->filePath(QStringLiteral("target"));
    const QByteArray before = "[Other]\nkey=1\n";
    write(target, before);
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0777) == 0);
    QVERIFY(QFile::link(target, iniPath()));
    // lchown changes the link itself; chown would follow it and change the owner of the target.
    if (linkOwner >= 0)
        QVERIFY(::lchown(QFile::encodeName(iniPath()).constData(), uid_t(linkOwner),
                         gid_t(linkOwner)) == 0);
    struct stat old {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &old) == 0);

    enum Outcome { NotWritten, Written, NoUnprivilegedUser };
    const auto tryWrite = [&] {
        return WriteOption(settings_, QString::fromLatin1(OptionInspector), true) ? Written
                                                                                  : NotWritten;
    };
    // Without asNobody the write runs in this process, as root. Both ways give an optional status,
    // so the checks below serve both.
    const std::optional<int> outcome = asNobody ? exitStatusAsNobody(tryWrite, NoUnprivilegedUser)
                                                : std::optional<int>(tryWrite());
    QVERIFY2(outcome, "the child process did not run to its end");
    QVERIFY2(*outcome != NoUnprivilegedUser, "could not become user 65534");
    // Taken from the table: where the target's bytes are expected to change, the write must also
    // report success, and otherwise failure.
    const bool followed = targetAfter != before;
    QCOMPARE(*outcome, followed ? int(Written) : int(NotWritten));

    QCOMPARE(readAll(target), targetAfter);
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QCOMPARE(QFileInfo(iniPath()).symLinkTarget(), target);
    struct stat now {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &now) == 0);
    if (!followed) {
        QCOMPARE(now.st_ino, old.st_ino); // not replaced by a rename either
        QCOMPARE(now.st_mode & 07777, mode_t(0666));
    }
    // System is in the filter so that links which point nowhere and special files would be listed
    // too. Just the link and its target may be there, whether the write was done or refused.
    QCOMPARE(QDir(dir_->path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             (QStringList{QStringLiteral("nibbler.INI"), QStringLiteral("target")}));
}

// Failure shows as a false return, and a later read gives the default. The three paths fail at
// different points: making the folder, replacing the file, and having no path to start from.
void TestSettings::failedWritesAreSilent() {
    // The settings folder cannot be made: a file stands where it should be.
    write(dir_->filePath(QStringLiteral("plain")), "x");
    settings_.IniFilePath = dir_->filePath(QStringLiteral("plain/nibbler.INI"));
    QVERIFY(!WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionMinimized)));

    // A folder stands where the file should be.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder.INI")));
    settings_.IniFilePath = dir_->filePath(QStringLiteral("folder.INI"));
    QVERIFY(!WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionMinimized)));
    QVERIFY(QFileInfo(settings_.IniFilePath).isDir());

    // No settings path at all.
    settings_.IniFilePath.clear();
    QVERIFY(!WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionMinimized)));

    // Names that would break the file's format are refused.
    QVERIFY(!writeProfileString(iniPath(), u"Nibbler", u"Mini\nmized", u"YES"));
    QVERIFY(!writeProfileString(iniPath(), u"Nibbler", u"Minimized", u"YES\r\n[Evil]"));
    QVERIFY(!writeProfileString(iniPath(), u"Nib]bler", u"Minimized", u"YES"));
    QVERIFY(!writeProfileString(iniPath(), u"Nibbler", u"a=b", u"YES"));
    // iniPath() was passed directly, so a write that was let through would have made this file.
    QVERIFY(!QFileInfo::exists(iniPath()));
}

void TestSettings::hugeFileIsNeitherReadWholeNorRewritten() {
    // The key early in a 4 MiB file is seen; one past the first 64 KiB is not.
    QByteArray huge = "[Nibbler]\nFileOpen=YES\n" + QByteArray(IniReadLimit, ';') + "\n";
    // The text before the semicolons is 23 bytes, so Minimized starts 24 bytes past IniReadLimit,
    // counting the line break after them, and FileOpen at byte 10. The semicolons form one long
    // comment line.
    huge += "Minimized=YES\n" + QByteArray(4 * 1024 * 1024, 'x');
    write(iniPath(), huge);
    QVERIFY(readYesOption(settings_, QString::fromLatin1(OptionFileOpen)));
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionMinimized)));

    // Rewriting it would lose what was not read: it is left alone.
    QVERIFY(!WriteOption(settings_, QString::fromLatin1(OptionFileOpen), false));
    // The size shows that the file was not cut down to the part that was read; the read that
    // follows shows that FileOpen still says YES.
    QCOMPARE(QFileInfo(iniPath()).size(), huge.size());
    QVERIFY(readYesOption(settings_, QString::fromLatin1(OptionFileOpen)));
}

// Opening a FIFO normally waits until its other end is opened too, and here nobody does that. A
// plain open for reading or writing would hang the test, so both calls must notice that it is no
// regular file.
void TestSettings::fifoDoesNotBlock() {
    QVERIFY(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600) == 0);
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionMinimized)));
    QVERIFY(!WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));
    QVERIFY(!QFileInfo(iniPath()).isFile());
}

void TestSettings::crashLeftoversRemovedAtTheNextWrite() {
    const QDir dir(dir_->path());
    // The first two names fit the pattern of a temporary file: a dot, the settings file's name, a
    // dot and six letters or digits. The others miss it by one thing each: five or seven
    // characters, a hyphen, another file's name, no leading dot, or a trailing tilde.
    for (const char *name : {".nibbler.INI.aZ09xy", ".nibbler.INI.QQQQQQ", ".nibbler.INI.abc12",
                             ".nibbler.INI.abc1234", ".nibbler.INI.ab-123", ".other.INI.aZ09xy",
                             "nibbler.INI.aZ09xy", ".nibbler.INI.aZ09xy~"})
        write(dir.filePath(QString::fromLatin1(name)), "left");
    write(dir.filePath(QStringLiteral("target")), "kept");
    // The link's name fits the pattern, but it is a link. Both it and its target must still be
    // there at the end.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")),
                        dir.filePath(QStringLiteral(".nibbler.INI.Link00"))));
    QVERIFY(dir.mkdir(QStringLiteral(".nibbler.INI.Dir000")));
    // What a crash left is older than a write in flight; this one may be
    // another instance's, about to be renamed.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-120);
    // The list is taken before Fresh0 is made, so Fresh0 keeps the current time while the files
    // listed here become two minutes old.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        // setFileTime works on an open file, hence the open without any writing.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
    }
    write(dir.filePath(QStringLiteral(".nibbler.INI.Fresh0")), "in flight");
    // A file of another user can be made by root alone, so this case, and its entry in the
    // expected list, depends on who runs the test.
    const bool root = ::geteuid() == 0;
    if (root) {
        write(dir.filePath(QStringLiteral(".nibbler.INI.Other0")), "someone else's");
        QVERIFY(
            ::chown(
                QFile::encodeName(dir.filePath(QStringLiteral(".nibbler.INI.Other0"))).constData(),
                12345, 12345) == 0);
    }

    // A successful write is what triggers the clean-up; none of the steps above has called the
    // settings code.
    QVERIFY(WriteOption(settings_, QString::fromLatin1(OptionMinimized), true));

    QStringList kept{QStringLiteral(".nibbler.INI.Fresh0"),
                     QStringLiteral(".nibbler.INI.Dir000"),
                     QStringLiteral(".nibbler.INI.Link00"),
                     QStringLiteral(".nibbler.INI.ab-123"),
                     QStringLiteral(".nibbler.INI.abc12"),
                     QStringLiteral(".nibbler.INI.abc1234"),
                     QStringLiteral(".nibbler.INI.aZ09xy~"),
                     QStringLiteral(".other.INI.aZ09xy"),
                     QStringLiteral("nibbler.INI"),
                     QStringLiteral("nibbler.INI.aZ09xy"),
                     QStringLiteral("target")};
    if (root)
        kept.append(QStringLiteral(".nibbler.INI.Other0"));
    // Both lists are sorted by the same rule, because the order in which entryList returns names
    // that differ in case or punctuation need not match the order written here.
    kept.sort();
    QStringList now =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    now.sort();
    QCOMPARE(now, kept);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("target"))), QByteArray("kept"));
    QCOMPARE(readAll(iniPath()), QByteArray("[Nibbler]\nMinimized=YES\n"));
}

void TestSettings::unwritableConfigFolderIsQuiet() {
    // XDG_CONFIG_HOME names a folder its user may not write: the settings
    // file cannot be made there, and nothing tells the user.
    const QString config = dir_->filePath(QStringLiteral("config"));
    // User 65534 has to pass through the temporary folder, which is private at first, to reach
    // config. With 0555 it may enter and list config but make nothing in it.
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
    QVERIFY(QDir().mkpath(config));
    QVERIFY(::chmod(QFile::encodeName(config).constData(), 0555) == 0);
    // The path is worked out by the program's own rule for an installed copy, so the test covers
    // the way from the variable to the failed write.
    settings_.IniFilePath = settingsFilePath(QStringLiteral("/usr/bin/nibbler"),
                                             ExecutablePlace::Installed, config, dir_->path());
    QCOMPARE(settings_.IniFilePath, config + QStringLiteral("/nibbler/nibbler.INI"));

    enum Outcome { NotWritten, Written, NoUnprivilegedUser };
    const auto tryWrite = [&] {
        return WriteOption(settings_, QString::fromLatin1(OptionMinimized), true) ? Written
                                                                                  : NotWritten;
    };
    // Root could write the folder in spite of its mode, so as root the attempt moves to the child
    // process. An ordinary user tries it directly.
    const std::optional<int> outcome =
        ::geteuid() != 0 ? std::optional<int>(tryWrite())
                         : exitStatusAsNobody(
                               [&] {
                                   // Checks that the child can get as far as config; otherwise a
                                   // refused write could be due to a parent folder.
                                   return ::access(QFile::encodeName(config).constData(), X_OK) == 0
                                              ? tryWrite()
                                              : NoUnprivilegedUser;
                               },
                               NoUnprivilegedUser);
    QVERIFY2(outcome, "the child process did not run to its end");
    QVERIFY2(*outcome != NoUnprivilegedUser, "user 65534 could not reach the folder");
    QCOMPARE(*outcome, int(NotWritten));
    // Not even the nibbler subfolder may be left behind, nor a temporary file.
    QVERIFY(QDir(config).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot));
    QVERIFY(!readYesOption(settings_, QString::fromLatin1(OptionMinimized)));
}

// In a writable folder the file goes beside the executable, even when XDG_CONFIG_HOME is set, as
// in the first row. Otherwise it goes to a nibbler folder below that variable, or below .config in
// the home folder when the variable is empty or not absolute.
void TestSettings::settingsPathRule_data() {
    QTest::addColumn<QString>("exe");
    QTest::addColumn<ExecutablePlace>("place");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("path");
    QTest::newRow("build tree: beside the executable")
        << "/home/ann/src/build/src/nibbler" << ExecutablePlace::WritableFolder << "/cfg"
        << "/home/ann/src/build/src/nibbler.INI";
    // The extension is replaced and not added to, and the name keeps its capitals: NIBBLER.EXE
    // gives NIBBLER.INI.
    QTest::newRow("copied folder, extension dropped")
        << "/opt/nib/NIBBLER.EXE" << ExecutablePlace::WritableFolder << ""
        << "/opt/nib/NIBBLER.INI";
    QTest::newRow("copied to a read-only folder")
        << "/opt/nib/nibbler" << ExecutablePlace::ReadOnlyFolder << "/home/ann/cfg"
        << "/home/ann/cfg/nibbler/nibbler.INI";
    QTest::newRow("installed, XDG_CONFIG_HOME set")
        << "/usr/bin/nibbler" << ExecutablePlace::Installed << "/home/ann/cfg"
        << "/home/ann/cfg/nibbler/nibbler.INI";
    QTest::newRow("installed, XDG_CONFIG_HOME unset")
        << "/usr/bin/nibbler" << ExecutablePlace::Installed << ""
        << "/home/ann/.config/nibbler/nibbler.INI";
    QTest::newRow("installed, XDG_CONFIG_HOME relative is ignored")
        << "/usr/bin/nibbler" << ExecutablePlace::Installed << "cfg"
        << "/home/ann/.config/nibbler/nibbler.INI";
    // The file is named after the executable while the folder stays nibbler. The slash at the end
    // of "/x/" must not turn into two in the result.
    QTest::newRow("installed under another name")
        << "/usr/local/bin/hexview" << ExecutablePlace::Installed << "/x/"
        << "/x/nibbler/hexview.INI";
}

// All inputs are passed in, the home folder too, so the paths need not exist and the tester's
// environment plays no part.
void TestSettings::settingsPathRule() {
    QFETCH(QString, exe);
    QFETCH(ExecutablePlace, place);
    QFETCH(QString, xdg);
    QFETCH(QString, path);
    QCOMPARE(settingsFilePath(exe, place, xdg, QStringLiteral("/home/ann")), path);
}

void TestSettings::executablePlace_data() {
    // Paths below a temporary folder that holds prefix/bin, prefix/bin/sub,
    // prefix/binaries, build/src and a link "linked" to prefix. The folders
    // are writable, as /usr/bin is for root.
    QTest::addColumn<QString>("exe");
    // Relative to the temporary folder; executablePlace() makes them absolute before the call,
    // apart from an empty one.
    QTest::addColumn<QStringList>("binDirs");
    QTest::addColumn<ExecutablePlace>("place");
    QTest::newRow("in the install prefix's bin")
        << "prefix/bin/nibbler" << QStringList{"prefix/bin"} << ExecutablePlace::Installed;
    QTest::newRow("below it") << "prefix/bin/sub/nibbler" << QStringList{"prefix/bin"}
                              << ExecutablePlace::Installed;
    // The two paths differ as text, but linked/bin leads to prefix/bin. Links have to be resolved
    // before comparing, and the next row asks the same of the install folder.
    QTest::newRow("run through a link to the prefix")
        << "linked/bin/nibbler" << QStringList{"prefix/bin"} << ExecutablePlace::Installed;
    QTest::newRow("prefix named through a link")
        << "prefix/bin/nibbler" << QStringList{"linked/bin/"} << ExecutablePlace::Installed;
    QTest::newRow("the package's bin, second")
        << "prefix/bin/nibbler" << QStringList{"elsewhere/bin", "prefix/bin"}
        << ExecutablePlace::Installed;
    // "prefix/binaries" starts with the letters of "prefix/bin", so comparing bare prefixes would
    // call it installed. Whole folder names must match.
    QTest::newRow("a folder whose name starts like bin")
        << "prefix/binaries/nibbler" << QStringList{"prefix/bin"}
        << ExecutablePlace::WritableFolder;
    QTest::newRow("the prefix itself")
        << "prefix/nibbler" << QStringList{"prefix/bin"} << ExecutablePlace::WritableFolder;
    QTest::newRow("build tree") << "build/src/nibbler" << QStringList{"prefix/bin"}
                                << ExecutablePlace::WritableFolder;
    // An empty entry stands for an unknown folder and must match nothing.
    QTest::newRow("no install folder known")
        << "build/src/nibbler" << QStringList{""} << ExecutablePlace::WritableFolder;
}

void TestSettings::executablePlace() {
    QFETCH(QString, exe);
    QFETCH(QStringList, binDirs);
    QFETCH(ExecutablePlace, place);
    const QDir dir(dir_->path());
    // Just the folders are made. The executables named in the rows do not exist, as their place
    // follows from the folder they would be in.
    for (const char *folder : {"prefix/bin/sub", "prefix/binaries", "build/src"})
        QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("prefix")),
                        dir.filePath(QStringLiteral("linked"))));
    for (QString &binDir : binDirs) {
        // filePath() with an empty name gives the temporary folder itself, which contains all the
        // row's paths; the last row would then no longer test an empty entry.
        if (!binDir.isEmpty())
            binDir = dir.filePath(binDir);
    }
    // The leading colons pick the free function; without them the name would mean this test's
    // member function.
    QCOMPARE(::executablePlace(dir.filePath(exe), binDirs), place);
}

// The folder is outside the install folder, so what decides between ReadOnlyFolder and
// WritableFolder is whether the user may write it.
void TestSettings::readOnlyCopyKeepsItsSettingsElsewhere() {
    const QString folder = dir_->filePath(QStringLiteral("copy"));
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    const QString exe = folder + QStringLiteral("/nibbler");
    const QStringList binDirs{dir_->filePath(QStringLiteral("prefix/bin"))};
    // Root may write any folder: the copy is looked at by an unprivileged user,
    // who may enter the folder but not write it.
    constexpr int CannotEnter = 99;
    // Both returns have to be int for the lambda's type to be deduced, which is why the enum is
    // converted. CannotEnter must stay different from the enum's values, as both share the exit
    // status.
    const auto place = [&] {
        if (::access(QFile::encodeName(folder).constData(), X_OK) != 0)
            return CannotEnter;
        return int(::executablePlace(exe, binDirs));
    };
    const std::optional<int> seen =
        ::geteuid() != 0 ? std::optional<int>(place()) : exitStatusAsNobody(place, CannotEnter);
    QVERIFY2(seen, "the child process did not run to its end");
    QVERIFY2(*seen != CannotEnter, "user 65534 could not enter the folder");
    QCOMPARE(*seen, int(ExecutablePlace::ReadOnlyFolder));
}

void TestSettings::settingsPathOfThisProgram() {
    // The test program sits in a build folder its user may write.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // The file takes the test program's own name, so renaming the program means changing the
    // expected name here.
    QCOMPARE(settingsFilePath(), exe.absolutePath() + QStringLiteral("/tst_settings.INI"));
}

// Runs without a display, yet still makes the QCoreApplication that applicationFilePath() needs in
// the last test.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
