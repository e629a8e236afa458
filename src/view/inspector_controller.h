#pragma once

#include <QObject>

class ByteCursor;
class CommandRegistry;
class FileController;
class FormInspector;
class MessageService;
class QAction;
class QWidget;
class ViewedDocument;
struct SettingsAccess;

/// Edit > Data inspector (Ctrl+I): the inspector's window shown or hidden, and
/// remembered so in the settings file ("Inspector"); while it shows, it
/// follows the cursor and the open file.
class InspectorController final : public QObject {
    Q_OBJECT
public:
    InspectorController(const FileController &files, ByteCursor &cursor, MessageService &messages,
                        SettingsAccess &settings, CommandRegistry &commands, QWidget *window);

    QAction *inspectorAction() const { return Menu_Inspector; }

    /// The start-up's part: the check mark as the settings file remembers it.
    void readOption();
    /// Whether the inspector shows with the main window.
    bool checked() const;
    /// The main window was shown (or restored): the inspector too, when checked.
    void windowShown();
    /// The end of the program: the window hides, and stays remembered open.
    void hideForExit();

    /// The inspector's window, once it was first shown.
    FormInspector *form() const { return inspector_; }

private:
    void setInspectorShown(bool shown);
    /// The window shows the bytes at the cursor of the file open now.
    void follow();

    const FileController &files_;
    ByteCursor &cursor_;
    MessageService &messages_;
    SettingsAccess &settings_;
    QWidget *window_;
    /// Made when first shown.
    FormInspector *inspector_ = nullptr;
    QAction *Menu_Inspector = nullptr;
};
