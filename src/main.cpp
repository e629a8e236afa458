#include "app/app_identity.h"
#include "app/command_line.h"
#include "app/nibbler_app.h"
#include "dialogs/icons.h"

#include <QApplication>

#include <cstdio>

namespace {

void writeAll(std::FILE *stream, const QByteArray &text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[]) {
    // The arguments as the system gave them: a file name need not be valid UTF-8.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.action != CommandLine::Action::Run) {
        writeAll(stdout, commandLine.output);
        writeAll(stderr, commandLine.errors);
        return commandLine.exitStatus;
    }

    // Qt sees the program's name only: the arguments are Nibbler's, not Qt's.
    static char programName[] = "nibbler";
    int qtArgc = 1;
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : programName, nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QString::fromLatin1(AppName));
    QApplication::setApplicationVersion(QString::fromLatin1(AppVersion));
    QApplication::setDesktopFileName(QStringLiteral(NIBBLER_APP_ID));

    QApplication::setWindowIcon(nibblerIcon());

    NibblerApp nibbler(commandLine.file);
    nibbler.setCommandLineOffset(commandLine.offset);
    nibbler.start();
    return QApplication::exec();
}
