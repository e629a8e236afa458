/*
 * Keeps a list of actions with the condition each needs, and three flags that the conditions are
 * worked out from. The setters go through set, which runs update over the whole list when a flag
 * really changes.
 */
#include "view/command_registry.h"

#include <QAction>

CommandRegistry::CommandRegistry(QObject *parent)
    : QObject(parent) {}

QAction *CommandRegistry::command(QObject *owner, const char *name, const QString &caption,
                                  When when, const QKeySequence &keys, KeyStops stops) {
    auto *action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // Qt calls slots in the order they were connected, so connecting before the action is
        // returned puts keyPressed ahead of the caller's handlers.
        if (stops == KeyStops::AutomaticScrolling)
            connect(action, &QAction::triggered, this, &CommandRegistry::keyPressed);
    }
    add(action, when);
    return action;
}

void CommandRegistry::add(QAction *action, When when) {
    commands_.push_back({action, when});
    // Applied at once, because update runs only when a flag changes and a new action would
    // otherwise stay enabled until then.
    action->setEnabled(enabled(when));
    // An action that goes before the registry is no longer in the pass.
    connect(action, &QObject::destroyed, this, [this, action] {
        // The pointer is only compared: when destroyed is emitted, the QAction part of the object
        // no longer exists.
        std::erase_if(commands_, [action](const Entry &entry) { return entry.action == action; });
    });
}

void CommandRegistry::setFileOpen(bool open) {
    set(fileOpen_, open);
}

void CommandRegistry::setSearchToContinue(bool can) {
    set(searchToContinue_, can);
}

void CommandRegistry::setSelection(bool any) {
    set(selection_, any);
}

void CommandRegistry::set(bool &condition, bool value) {
    // The cursor tells its selection at every move: a pass only for a change.
    if (condition == value)
        return;
    condition = value;
    update();
}

bool CommandRegistry::enabled(When when) const {
    switch (when) {
    case When::Always:
        return true;
    case When::FileOpen:
        return fileOpen_;
    case When::SearchToContinue:
        // Both flags count, so one left true while no file is open enables nothing.
        return fileOpen_ && searchToContinue_;
    case When::Selection:
        return fileOpen_ && selection_;
    }
    return false;
}

void CommandRegistry::update() {
    for (const Entry &entry : commands_)
        entry.action->setEnabled(enabled(entry.when));
}
