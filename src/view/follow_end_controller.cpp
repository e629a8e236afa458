/*
 * Keeps a checkable menu item, the scroller's follow mode and the stored option in step. A user's
 * click goes to the scroller and the settings; a change the scroller reports goes to the check
 * mark and the settings.
 */
#include "view/follow_end_controller.h"

#include "app/options.h"
#include "view/command_registry.h"
#include "view/scroller.h"

#include <QAction>

FollowEndController::FollowEndController(Scroller &scroller, SettingsAccess &settings,
                                         CommandRegistry &commands)
    : scroller_(scroller)
    , settings_(settings) {
    Menu_Follow_End =
        commands.command(this, "Menu_Follow_End", QStringLiteral("&Follow end"),
                         CommandRegistry::When::Always, QKeySequence(Qt::CTRL | Qt::Key_E));
    Menu_Follow_End->setCheckable(true);
    // triggered comes from the user's choice and not from setChecked, so the setChecked calls here
    // do not lead back into setFollowEnd.
    connect(Menu_Follow_End, &QAction::triggered, this, &FollowEndController::setFollowEnd);
    connect(&scroller_, &Scroller::followEndChanged, this, [this](bool on) {
        Menu_Follow_End->setChecked(on);
        WriteOption(settings_, QString::fromLatin1(OptionFollowEnd), on);
    });
}

// Applies the stored value without writing it back itself.
void FollowEndController::readOption() {
    const bool on = readYesOption(settings_, QString::fromLatin1(OptionFollowEnd));
    Menu_Follow_End->setChecked(on);
    scroller_.setFollowEnd(on);
}

void FollowEndController::setFollowEnd(bool on) {
    scroller_.setFollowEnd(on);
    WriteOption(settings_, QString::fromLatin1(OptionFollowEnd), on);
}
