// nibbler_print_cli: prints a whole file through Nibbler's print job, as a
// whole process, so that bench/compare.sh can time it the way it times xxd.
//
//   nibbler_print_cli --pdf OUT.pdf FILE   the print dialog and the real printer
//                                          sink, writing the PDF file OUT.pdf
//   nibbler_print_cli --discard FILE       the print job alone, discarding its text
//
// --pdf runs in a QApplication on the platform QT_QPA_PLATFORM names
// (offscreen when it is not set): the dialog is shown, "Whole file" and OK are
// clicked, and the job processes the application's events as it prints, as in
// the program. --discard needs no window and processes no events.
// Prints the number of bytes printed; exit status 0, or 2 on any error.
#include "print_program.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    const bool pdf = argc == 4 && std::strcmp(argv[1], "--pdf") == 0;
    const bool discard = argc == 3 && std::strcmp(argv[1], "--discard") == 0;
    if (!pdf && !discard) {
        std::fputs("usage: nibbler_print_cli (--pdf OUT.pdf | --discard) FILE\n", stderr);
        return 2;
    }
    PrintOutcome outcome;
    if (pdf) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        outcome = printWholeFileThroughDialog(argv[3], QString::fromLocal8Bit(argv[2]));
    } else {
        outcome = printWholeFileDiscarding(argv[2]);
    }
    if (!outcome.ok()) {
        std::fprintf(stderr, "nibbler_print_cli: %s\n", qPrintable(outcome.error));
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(outcome.bytes));
    return 0;
}
