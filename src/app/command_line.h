#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// What the program does with the arguments it was started with.
struct CommandLine {
    enum class Action {
        Run,         ///< start the window; file and offset below
        ShowHelp,    ///< print output, exit with exitStatus
        ShowVersion, ///< print output, exit with exitStatus
        Fail,        ///< print errors, exit with exitStatus, no window
    };
    Action action = Action::Run;
    /// The file operands joined by single blanks, as the file system's bytes;
    /// null when none was given. An empty operand is a path too: empty, not null.
    QByteArray file;
    /// The text of --offset in the go-to syntax; empty when not given.
    QString offset;
    int exitStatus = 0;
    QByteArray output; ///< for standard output
    QByteArray errors; ///< for standard error
};

/// The exit status of a command line that cannot be used.
inline constexpr int CommandLineUsageStatus = 2;

/// The usage text that --help prints and that follows an error.
QByteArray commandLineUsage();

/// Reads the arguments after the program's name. Options are recognised up to
/// "--", wherever they stand: --help (-h), --version (-V), --offset OFFSET and
/// --offset=OFFSET (the last one wins). Every other argument is a file operand;
/// a lone "-" is one too. The first of --help, --version or an error decides;
/// an unknown option, --offset without a value, an offset that is not of the
/// go-to syntax, or --offset without a file is an error.
CommandLine parseCommandLine(const QList<QByteArray> &arguments);
