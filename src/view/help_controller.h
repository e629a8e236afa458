#pragma once

#include <QObject>

class CommandRegistry;
class QAction;
class QWidget;

/// The Help menu: Controls (F1), the help window, and About Nibbler.
class HelpController final : public QObject {
    Q_OBJECT
public:
    HelpController(CommandRegistry &commands, QWidget *window);

    QAction *controlsAction() const { return Menu_Nibbler; }
    QAction *aboutAction() const { return Menu_About; }

private:
    QAction *Menu_Nibbler = nullptr;
    QAction *Menu_About = nullptr;
};
