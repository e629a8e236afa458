/*
 * Reads the argument list in one pass and answers with a single CommandLine value; it prints
 * nothing and ends no process itself. File operands and the offset's text gather in locals, and an
 * early return for help, version or an error drops whatever was gathered before it. The rule that
 * an offset needs a file waits until after the loop, because the file may follow the option.
 */
#include "app/command_line.h"

#include "app/app_identity.h"
#include "app/goto_offset.h"
#include "app/text_trim.h"

namespace {

constexpr QByteArrayView OffsetOption = "--offset";
constexpr QByteArrayView OffsetWithValue = "--offset=";

// The usage text follows the message's own line, so both reach the caller as one block in errors.
CommandLine failure(const QByteArray &message) {
    CommandLine result;
    result.action = CommandLine::Action::Fail;
    result.exitStatus = CommandLineUsageStatus;
    result.errors = "nibbler: " + message + '\n' + commandLineUsage();
    return result;
}

} // namespace

QByteArray commandLineUsage() {
    return QByteArrayLiteral(
        "Usage: nibbler [--offset OFFSET] [--] [FILE]\n"
        "Show FILE as a read-only hexadecimal dump.\n"
        "\n"
        "  --offset OFFSET  open FILE with the line of OFFSET at the top of the page:\n"
        "                   hex (1F00, 0x1F00), decimal (#4096), a distance\n"
        "                   from the start (+N) or a share of the file (50%)\n"
        "  -h, --help       show this help and exit\n"
        "  -V, --version    show the version and exit\n"
        "  --               end of the options: a FILE named -x opens\n");
}

CommandLine parseCommandLine(const QList<QByteArray> &arguments) {
    QList<QByteArray> files;
    bool haveOffset = false;
    QString offset;
    bool optionsEnded = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &arg = arguments[i];
        // This test comes first so that after "--" even a second "--" or "--help" counts as a file
        // operand.
        if (optionsEnded || arg == "-" || !arg.startsWith('-')) {
            files.append(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            CommandLine help;
            help.action = CommandLine::Action::ShowHelp;
            help.output = commandLineUsage();
            return help;
        }
        if (arg == "--version" || arg == "-V") {
            CommandLine version;
            version.action = CommandLine::Action::ShowVersion;
            version.output = QByteArray(AppName) + ' ' + AppVersion + '\n';
            return version;
        }
        // Without this test "--help=x" would be reported as an unknown option; cutting at the "="
        // makes the message name just '--help'.
        if (arg.startsWith("--help=") || arg.startsWith("--version="))
            return failure("option '" + arg.left(arg.indexOf('=')) + "' takes no value");

        QByteArray value;
        if (arg == OffsetOption) {
            if (i + 1 >= arguments.size())
                return failure("option '--offset' needs a value");
            // Advancing i consumes the value, so the loop never sees it as an option or operand,
            // even when it starts with a dash.
            value = arguments[++i];
        } else if (arg.startsWith(OffsetWithValue)) {
            value = arg.mid(OffsetWithValue.size());
        } else {
            return failure("unknown option '" + arg + "'");
        }
        offset = QString::fromLocal8Bit(value);
        // Every --offset is checked as it is met: an invalid one fails the command line even if a
        // valid one follows.
        if (!parseGoToTarget(offset))
            return failure("invalid offset '" + value + "'");
        haveOffset = true;
    }

    CommandLine result;
    if (!files.isEmpty()) {
        // A name with a blank that the shell split is put together again: the operands "my" and
        // "file.bin" give "my file.bin".
        result.file = files.join(' ');
        // join gives a null array for one empty operand: "" names a path still.
        if (result.file.isNull())
            result.file = QByteArray("");
    }
    // The viewer drops a name's trailing blanks: all blanks is no name.
    if (haveOffset && withoutTrailingBlanks(result.file).isEmpty())
        return failure("option '--offset' needs a FILE to open");
    result.offset = offset;
    return result;
}
