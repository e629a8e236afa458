#pragma once

#include <QObject>

class CommandRegistry;
class FileController;
class MessageService;
class QAction;
class QWidget;
class Viewport;

/// File > Print... (Ctrl+P): the print dialog for the open file and the page
/// on view.
class PrintController final : public QObject {
    Q_OBJECT
public:
    PrintController(const FileController &files, const Viewport &view, MessageService &messages,
                    CommandRegistry &commands, QWidget *window);

    QAction *printAction() const { return Menu_Print; }

private:
    void print();

    const FileController &files_;
    const Viewport &view_;
    MessageService &messages_;
    QWidget *window_;
    QAction *Menu_Print = nullptr;
};
