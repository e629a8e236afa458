#pragma once

#include <QKeySequence>
#include <QObject>

#include <vector>

class QAction;

/// The program's commands (menu items with their keys) and the one rule that
/// enables them: each command is registered with the condition it needs, and
/// every change of a condition enables and disables every command in one pass.
class CommandRegistry final : public QObject {
    Q_OBJECT
public:
    /// What a command needs to be enabled.
    enum class When {
        Always,
        FileOpen,         ///< a file is open
        SearchToContinue, ///< a file is open and a search can go on (Find next)
        Selection,        ///< a file is open and bytes are selected
    };
    /// Whether a command's key stops automatic scrolling before it runs: a key
    /// does not open its item's menu, which would stop it.
    enum class KeyStops { AutomaticScrolling, Nothing };

    explicit CommandRegistry(QObject *parent = nullptr);

    /// A new command named name (its object name) with caption, owned by
    /// owner, enabled as when says. With keys, they run it from anywhere in
    /// its window; as stops says, they stop automatic scrolling first (before
    /// any handler the caller connects).
    QAction *command(QObject *owner, const char *name, const QString &caption, When when,
                     const QKeySequence &keys = {}, KeyStops stops = KeyStops::AutomaticScrolling);
    /// An action made elsewhere (a menu's own), enabled as when says.
    void add(QAction *action, When when);

    void setFileOpen(bool open);
    void setSearchToContinue(bool can);
    void setSelection(bool any);
    bool fileOpen() const { return fileOpen_; }

signals:
    /// A command's key was pressed that stops automatic scrolling.
    void keyPressed();

private:
    bool enabled(When when) const;
    void set(bool &condition, bool value);
    /// The one pass: every command as its condition says.
    void update();

    struct Entry {
        QAction *action;
        When when;
    };
    std::vector<Entry> commands_;
    bool fileOpen_ = false;
    bool searchToContinue_ = false;
    bool selection_ = false;
};
