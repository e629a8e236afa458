/*
 * Reads the two start-up options and ranks them with a pending command-line path to choose how the
 * start-up ends.
 */
#include "app/start_up.h"

#include "app/options.h"

StartUpOptions ReadStartUpOptions(const SettingsAccess &settings) {
    StartUpOptions options;
    options.fileOpen = readYesOption(settings, QString::fromLatin1(OptionFileOpen));
    options.minimized = readYesOption(settings, QString::fromLatin1(OptionMinimized));
    return options;
}

StartUpEnd startUpEnd(const StartUpOptions &options, bool OpenFromCommand) {
    if (options.minimized)
        return StartUpEnd::ShowMinimized;
    // Tested before fileOpen, so a pending path is opened without the dialog even when both are
    // set.
    if (OpenFromCommand)
        return StartUpEnd::ShowThenOpenPending;
    return options.fileOpen ? StartUpEnd::ShowThenOpenWithDialog : StartUpEnd::Show;
}
