/*
 * Registers two commands that are available at all times and connects their triggers to the static
 * show functions of their windows; the lambdas keep the window pointer, so it must stay valid
 * while the controller lives.
 */
#include "view/help_controller.h"

#include "dialogs/form_about.h"
#include "dialogs/form_help.h"
#include "view/command_registry.h"

#include <QAction>

HelpController::HelpController(CommandRegistry &commands, QWidget *window) {
    using When = CommandRegistry::When;
    Menu_Nibbler = commands.command(this, "Menu_Nibbler", QStringLiteral("&Controls"), When::Always,
                                    QKeySequence(Qt::Key_F1));
    Menu_About =
        commands.command(this, "Menu_About", QStringLiteral("&About Nibbler"), When::Always);
    connect(Menu_Nibbler, &QAction::triggered, this, [window] { FormHelp::showHelp(window); });
    connect(Menu_About, &QAction::triggered, this, [window] { FormAbout::showAbout(window); });
}
