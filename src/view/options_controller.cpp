/*
 * Makes two checkable menu commands that store their option on a click, and at start-up sets both
 * check marks from one read of the settings.
 */
#include "view/options_controller.h"

#include "app/options.h"
#include "view/command_registry.h"

#include <QAction>

OptionsController::OptionsController(SettingsAccess &settings, CommandRegistry &commands)
    : settings_(settings) {
    const auto option = [this, &commands](const char *name, const QString &caption,
                                          const char *key) {
        QAction *toggle = commands.command(this, name, caption, CommandRegistry::When::Always);
        toggle->setCheckable(true);
        // QAction emits triggered when the user activates it but not on setChecked, so readAtStart
        // can set the check marks without writing the options back. The slot keeps only the key's
        // pointer, so the string must outlive the connection.
        connect(toggle, &QAction::triggered, this, [this, key](bool checked) {
            WriteOption(settings_, QString::fromLatin1(key), checked);
        });
        return toggle;
    };
    Menu_Minimized =
        option("Menu_Minimized", QStringLiteral("Start up &minimized"), OptionMinimized);
    Menu_FileOpen =
        option("Menu_FileOpen", QStringLiteral("Start up with &File Open dialog"), OptionFileOpen);
}

StartUpOptions OptionsController::readAtStart() {
    const StartUpOptions options = ReadStartUpOptions(settings_);
    Menu_FileOpen->setChecked(options.fileOpen);
    Menu_Minimized->setChecked(options.minimized);
    return options;
}
