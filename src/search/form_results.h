#pragma once

#include <QDialog>

class HitListModel;
class QListView;
class QPushButton;

/// The results window of Search > Find all: a modeless tool window beside the
/// main window with the list of hits (HitListModel), which Up and Down, Page
/// Up and Page Down, Home and End walk; Enter or a double click on a row
/// chooses its hit. While the list fills, its button is Cancel and Escape
/// cancels too (the rows found stay in the window); once it is full the
/// button and Escape close the window. Closed by its frame while it fills, it
/// cancels and goes. Its title is its owner's (resultsTitle).
class FormResults final : public QDialog {
    Q_OBJECT

public:
    explicit FormResults(HitListModel &model, QWidget *parent = nullptr);

    /// The list fills (a search runs) or is full.
    void setFilling(bool filling);
    bool filling() const { return filling_; }
    QListView *list() const { return List_Hits; }

signals:
    /// Cancel or Escape while the list fills.
    void cancelRequested();
    /// Enter or a double click on the row of the hit at the 0-based offset0.
    void hitChosen(qint64 offset0);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void createControls();
    void layOut();

    HitListModel &model_;
    bool filling_ = false;
    bool placed_ = false;
    QListView *List_Hits = nullptr;
    QPushButton *Button_Cancel = nullptr;
};
