/*
 * Loads the start-up options and decides how start-up ends. ReadStartUpOptions has to run first,
 * since startUpEnd looks at StartMinimized in the state, not at options.minimized.
 */
#include "app/start_up.h"

#include "app/options.h"
#include "app/view_state.h"

StartUpOptions ReadStartUpOptions(ViewState &state) {
    StartUpOptions options;
    options.fileOpen = readYesOption(state.Settings, QString::fromLatin1(OptionFileOpen));
    options.minimized = readYesOption(state.Settings, QString::fromLatin1(OptionMinimized));
    // A StartMinimized that is already true survives a no here.
    if (options.minimized)
        state.StartUp.StartMinimized = true;
    return options;
}

StartUpEnd startUpEnd(const ViewState &state, const StartUpOptions &options) {
    if (state.StartUp.StartMinimized)
        return StartUpEnd::ShowMinimized;
    if (state.StartUp.OpenFromCommand)
        return StartUpEnd::ShowThenOpenPending;
    return options.fileOpen ? StartUpEnd::ShowThenOpenWithDialog : StartUpEnd::Show;
}
