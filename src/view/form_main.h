#pragma once

#include "view/viewer_ui.h"

#include <QMainWindow>

#include <memory>

struct ViewState;
class ArrowButton;
class FileSystem;
class ImageSurface;
class MessageService;
class QAction;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollBar;
class QTimer;
class Renderer;
class SearchEngine;
class Scroller;
class Tbox;
class Viewer;

/// The main window: the display, the scroll bar, the arrow buttons and the menus.
/// Its handlers forward to the viewer's logic; it draws what that logic says.
class FormMain final : public QMainWindow, public ViewerUi {
    Q_OBJECT
public:
    FormMain(ViewState &state, MessageService &messages, FileSystem &files,
             QWidget *parent = nullptr);
    ~FormMain() override;

    /// The command line: opened at start unless the window starts minimized.
    void setCommandLine(const QByteArray &commandLine) { commandLine_ = commandLine; }
    /// The start-up hand-over: Timer2 fires once, 100 ms from now.
    void startHandOver();
    /// Timer2's handler: the main window's real initialisation.
    void handOverTick();

    Renderer &renderer() { return *renderer_; }
    Viewer &viewer() { return *viewer_; }
    Scroller &scroller() { return *scroller_; }
    SearchEngine &searchEngine() { return *search_; }
    ImageSurface &surface() { return *surface_; }
    Tbox *display() const { return tbox_; }
    QScrollBar *scrollBar() const { return vscroll_; }
    QScrollBar *speedBar() const { return speedBar_; }
    ArrowButton *arrow(Arrow which) const;
    QLabel *label(int number) const;
    QTimer *lineTimer() const { return timer1_; }
    QAction *action(const char *name) const;
    QMenu *menu(const char *name) const;

    /// File > Exit and the end of every way of closing the window.
    void ExitProgram();

    // ViewerUi
    void EnableViewControls() override;
    void DisableViewControls() override;
    void setFindNextEnabled(bool enabled) override;
    void setFileLabels(const QString &name, const QString &size) override;
    void setSearchLabelVisible(bool visible) override;
    void setSearchLabelText(const QString &text) override;
    void setBusyCursor(bool busy) override;
    void setCaption(const QString &caption) override;
    void setScrollRange(int minimum, int maximum, int smallChange, int largeChange) override;
    void setScrollValue(int value) override;
    int scrollValue() const override;
    int scrollMinimum() const override;
    int scrollMaximum() const override;
    bool chooseOpenFile(QByteArray &path, QString &title) override;
    void processPendingEvents() override;
    void startLineTimer(int intervalMs) override;
    void stopLineTimer() override;
    void setLineTimerInterval(int intervalMs) override;
    void setArrowPressed(Arrow arrow, bool pressed) override;
    void setAutoScrollShown(bool on) override;
    bool directionUpSelected() const override;
    void selectDirection(bool up) override;
    int speedValue() const override;
    int speedMaximum() const override;
    void setSpeedValue(int value) override;

signals:
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createActions();
    void createMenus();
    void initialise();
    void placeArrow(Arrow which, bool pressed);

    void fileMenuOpening();
    void displayClicked();
    void findNext();
    void findFirst();

    ViewState &st_;
    MessageService &messages_;
    FileSystem &files_;
    QByteArray commandLine_;

    QWidget *background_ = nullptr;
    Tbox *tbox_ = nullptr;
    std::unique_ptr<ImageSurface> surface_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Viewer> viewer_;
    std::unique_ptr<Scroller> scroller_;
    std::unique_ptr<SearchEngine> search_;

    QLabel *labels_[8] = {};
    ArrowButton *arrowUp_ = nullptr;
    ArrowButton *arrowDn_ = nullptr;
    QScrollBar *vscroll_ = nullptr;
    QScrollBar *speedBar_ = nullptr;
    QLabel *speedLabel_ = nullptr;
    QRadioButton *scrollOptUp_ = nullptr;
    QRadioButton *scrollOptDown_ = nullptr;
    QTimer *timer1_ = nullptr;
    QTimer *timer2_ = nullptr;
    bool busyCursor_ = false;
    bool wasMinimized_ = false;

    QMenu *menuFile_ = nullptr;
    QMenu *menuFind_ = nullptr;
    QMenu *menuScroll_ = nullptr;
    QMenu *menuOptions_ = nullptr;
    QMenu *menuHelp_ = nullptr;
};
