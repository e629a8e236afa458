#include "app/nibbler_app.h"
#include "dialogs/icons.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    // The command line as the system gave it: a file name need not be valid UTF-8.
    QByteArray commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nibbler"));
    QApplication::setApplicationVersion(QStringLiteral("1.3"));
    QApplication::setDesktopFileName(QStringLiteral("nibbler"));

    QApplication::setWindowIcon(nibblerIcon());

    NibblerApp nibbler(commandLine);
    nibbler.start();
    return QApplication::exec();
}
