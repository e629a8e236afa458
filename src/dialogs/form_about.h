#pragma once

#include <QDialog>

struct SystemFacts;
class QLabel;
class QPushButton;

/// The About box: the program's name and version and four facts about the
/// running system, in a borderless raised 3D window centred on the screen.
class FormAbout final : public QDialog {
    Q_OBJECT

public:
    /// A box showing facts; the real box shows currentSystemFacts().
    explicit FormAbout(const SystemFacts &facts, QWidget *parent = nullptr);

    /// Shows a fresh box with the facts of this moment, modally, until OK.
    static void showAbout(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void fillTexts(const SystemFacts &facts);

    QWidget *shapes_[2] = {};
    QLabel *name_ = nullptr;
    QLabel *version_ = nullptr;
    QLabel *mode_ = nullptr;
    QLabel *memory_ = nullptr;
    QLabel *coprocessor_ = nullptr;
    QPushButton *ok_ = nullptr;
};
