/*
 * Builds the submenus for line width, grouping and characters and the zoom commands, and keeps
 * them in step with the display. The display holds the current choices; the check marks are
 * derived from it. A triggered action copies those choices, changes one field and hands the copy
 * to choose, which applies it, sets the checks and saves what differs. readAtStart goes the other
 * way, from the saved options to the display, and writes nothing back.
 */
#include "view/view_choices_controller.h"

#include "app/options.h"
#include "view/command_registry.h"
#include "view/display_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {
QString key(const char *name) {
    return QString::fromLatin1(name);
}

/// The Characters menu's captions, in the encodings' order.
constexpr std::array<const char16_t *, AllCharEncodings.size()> EncodingCaptions{
    u"&Standard",     u"&Latin-1", u"&Windows-1252", u"Code page &437",
    u"&EBCDIC (037)", u"UTF-&8",   u"UTF-&16 LE",    u"UTF-16 &BE",
};
// Entry i names the action for AllCharEncodings[i], as EncodingCaptions[i] gives its caption, so
// all three lists have to keep the same order.
constexpr std::array<const char *, AllCharEncodings.size()> EncodingNames{
    "Menu_Characters_Standard", "Menu_Characters_Latin1",    "Menu_Characters_Windows1252",
    "Menu_Characters_Cp437",    "Menu_Characters_Ebcdic037", "Menu_Characters_Utf8",
    "Menu_Characters_Utf16Le",  "Menu_Characters_Utf16Be",
};
} // namespace

ViewChoicesController::ViewChoicesController(DisplayController &display, SettingsAccess &settings,
                                             CommandRegistry &commands, QWidget *window)
    : display_(display)
    , settings_(settings) {
    using When = CommandRegistry::When;
    Menu_Bytes_Per_Line =
        makeMenu("Menu_Bytes_Per_Line", QStringLiteral("&Bytes per line"), window);
    Menu_Group = makeMenu("Menu_Group", QStringLiteral("&Group"), window);
    Menu_Characters = makeMenu("Menu_Characters", QStringLiteral("&Characters"), window);

    // Each submenu is a group of choices, one of them checked.
    const auto choice = [&](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = commands.command(this, name, caption, When::Always);
        action->setCheckable(true);
        // The group is a child of its menu: the first choice finds none and creates it, and later
        // ones find it there. An action group is exclusive by default, so checking one action
        // unchecks the others of its menu.
        auto *group = menu->findChild<QActionGroup *>();
        if (!group)
            group = new QActionGroup(menu);
        group->addAction(action);
        menu->addAction(action);
        return action;
    };
    // The rows follow the order of LineWidthChoices: index i takes the caption from here and the
    // value from there, so a row moved in one list alone would set the wrong width. The groups
    // below are paired with GroupChoices in the same way.
    const std::array<std::pair<const char *, QString>, LineWidthChoices.size()> widths{{
        {"Menu_Bytes_8", QStringLiteral("&8")},
        {"Menu_Bytes_16", QStringLiteral("&16")},
        {"Menu_Bytes_32", QStringLiteral("&32")},
        {"Menu_Bytes_Fit", QStringLiteral("&Fit to window")},
    }};
    for (size_t i = 0; i < widths.size(); ++i) {
        lineWidths_[i] = choice(Menu_Bytes_Per_Line, widths[i].first, widths[i].second);
        // Qt emits triggered when the user activates an action, not on setChecked, so the checks
        // set by showChecks do not come back here as new choices.
        connect(lineWidths_[i], &QAction::triggered, this, [this, i] {
            // Starting from the display's present choices leaves the other fields as they are.
            DisplayChoices choices = display_.choices();
            choices.bytesPerLine = LineWidthChoices[i];
            choose(choices);
        });
    }
    const std::array<std::pair<const char *, QString>, GroupChoices.size()> groups{{
        {"Menu_Group_1", QStringLiteral("&1 byte")},
        {"Menu_Group_2", QStringLiteral("&2 bytes")},
        {"Menu_Group_4", QStringLiteral("&4 bytes")},
        {"Menu_Group_8", QStringLiteral("&8 bytes")},
    }};
    for (size_t i = 0; i < groups.size(); ++i) {
        groups_[i] = choice(Menu_Group, groups[i].first, groups[i].second);
        connect(groups_[i], &QAction::triggered, this, [this, i] {
            DisplayChoices choices = display_.choices();
            choices.bytesPerGroup = GroupChoices[i];
            choose(choices);
        });
    }
    for (size_t i = 0; i < AllCharEncodings.size(); ++i) {
        encodings_[i] =
            choice(Menu_Characters, EncodingNames[i], QString::fromUtf16(EncodingCaptions[i]));
        connect(encodings_[i], &QAction::triggered, this, [this, i] {
            DisplayChoices choices = display_.choices();
            choices.characters = AllCharEncodings[i];
            choose(choices);
        });
    }

    Menu_Zoom_In = commands.command(this, "Menu_Zoom_In", QStringLiteral("Zoom &in"), When::Always,
                                    QKeySequence(Qt::CTRL | Qt::Key_Plus));
    // setShortcuts replaces the whole list, so Ctrl+Plus is given again beside Ctrl+Equal, which
    // zooms in without Shift on keyboards that have plus and equals on one key.
    Menu_Zoom_In->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    Menu_Zoom_Out = commands.command(this, "Menu_Zoom_Out", QStringLiteral("Zoom &out"),
                                     When::Always, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    Menu_Actual_Size = commands.command(this, "Menu_Actual_Size", QStringLiteral("&Actual size"),
                                        When::Always, QKeySequence(Qt::CTRL | Qt::Key_0));
    // Makes the handler for a zoom command: step computes the new percentage from the present one,
    // and a null step means 100. The handler holds step by value because it outlives this
    // constructor call.
    const auto zoomTo = [this](int (*step)(int)) {
        return [this, step] {
            DisplayChoices choices = display_.choices();
            choices.zoomPercent = step ? step(choices.zoomPercent) : 100;
            choose(choices);
        };
    };
    connect(Menu_Zoom_In, &QAction::triggered, this, zoomTo(&zoomedIn));
    connect(Menu_Zoom_Out, &QAction::triggered, this, zoomTo(&zoomedOut));
    connect(Menu_Actual_Size, &QAction::triggered, this, zoomTo(nullptr));
    // Has to come after the loops above, as showChecks uses every entry of the three action
    // arrays.
    showChecks();
}

ViewChoicesController::~ViewChoicesController() {
    // A QPointer turns null when its menu is deleted elsewhere, and deleting null does nothing, so
    // no menu is deleted twice.
    for (const QPointer<QMenu> &menu : ownMenus_)
        delete menu.data();
}

QMenu *ViewChoicesController::makeMenu(const char *name, const QString &caption, QWidget *window) {
    auto *menu = new QMenu(caption, window);
    menu->setObjectName(QString::fromLatin1(name));
    // With a window, the menu is its child and is deleted with it. Without one nothing else owns
    // the menu, so it is noted for the destructor.
    if (!window)
        ownMenus_.emplace_back(menu);
    return menu;
}

std::vector<QAction *> ViewChoicesController::menuItems() const {
    // The null entry divides the submenus from the zoom commands; a caller has to test for it
    // before using an item.
    return {Menu_Bytes_Per_Line->menuAction(),
            Menu_Group->menuAction(),
            Menu_Characters->menuAction(),
            nullptr,
            Menu_Zoom_In,
            Menu_Zoom_Out,
            Menu_Actual_Size};
}

void ViewChoicesController::readAtStart() {
    // Starts from the default choices, and each option replaces its field only when its saved text
    // parses, so one unreadable option does not affect the others.
    DisplayChoices choices;
    choices.bytesPerLine = parseLineWidthKey(ReadOption(settings_, key(OptionBytesPerLine)))
                               .value_or(choices.bytesPerLine);
    choices.bytesPerGroup =
        parseGroupKey(ReadOption(settings_, key(OptionGroup))).value_or(choices.bytesPerGroup);
    choices.characters =
        parseEncodingKey(ReadOption(settings_, key(OptionCharacters))).value_or(choices.characters);
    choices.zoomPercent =
        parseZoomKey(ReadOption(settings_, key(OptionZoom))).value_or(choices.zoomPercent);
    // Set directly rather than through choose, which would write the options just read back to the
    // settings.
    display_.setChoices(choices);
    showChecks();
    // Nothing is emitted for Standard, so a receiver of the signal has to start out with that
    // encoding.
    if (choices.characters != CharEncoding::Standard)
        emit charactersChanged(choices.characters);
}

void ViewChoicesController::choose(const DisplayChoices &choices) {
    // This has to be a copy taken before setChoices; compared afterwards, the old and new values
    // would be equal and nothing would be saved. Going from 16 to 32 bytes per line writes that
    // one option, and choosing the checked item again writes none.
    const DisplayChoices before = display_.choices();
    display_.setChoices(choices);
    showChecks();
    if (choices.bytesPerLine != before.bytesPerLine)
        WriteOptionText(settings_, key(OptionBytesPerLine), lineWidthKey(choices.bytesPerLine));
    if (choices.bytesPerGroup != before.bytesPerGroup)
        WriteOptionText(settings_, key(OptionGroup), QString::number(choices.bytesPerGroup));
    if (choices.zoomPercent != before.zoomPercent)
        WriteOptionText(settings_, key(OptionZoom), QString::number(choices.zoomPercent));
    // The signal comes after the display has the new encoding, so a receiver that asks the display
    // finds it there.
    if (choices.characters != before.characters) {
        WriteOptionText(settings_, key(OptionCharacters), encodingKey(choices.characters));
        emit charactersChanged(choices.characters);
    }
}

void ViewChoicesController::showChecks() {
    // Read back from the display rather than from the action that was triggered, so the marks show
    // what the display really uses.
    const DisplayChoices &now = display_.choices();
    for (size_t i = 0; i < lineWidths_.size(); ++i)
        lineWidths_[i]->setChecked(LineWidthChoices[i] == now.bytesPerLine);
    for (size_t i = 0; i < groups_.size(); ++i)
        groups_[i]->setChecked(GroupChoices[i] == now.bytesPerGroup);
    for (size_t i = 0; i < encodings_.size(); ++i)
        encodings_[i]->setChecked(AllCharEncodings[i] == now.characters);
}
