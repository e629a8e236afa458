#pragma once

#include "app/busy_ui.h"
#include "app/menu_ui.h"
#include "view/byte_copy.h"
#include "view/scroll_ui.h"
#include "view/view_input.h"
#include "view/viewer_ui.h"

#include <QFont>
#include <QMainWindow>

#include <array>
#include <memory>
#include <utility>

struct ViewState;
class ArrowButton;
class FormInspector;
class ByteCursor;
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
/// The application object builds that logic and hands it over before the
/// window's initialisation:
///
///     FormMain window(state, messages, surface, renderer);
///     Viewer viewer(state, renderer, files, messages, window, window, window, window);
///     window.attach(viewer, scroller, search);
class FormMain final : public QMainWindow,
                       public ViewerUi,
                       public MenuUi,
                       public ScrollUi,
                       public BusyUi {
    Q_OBJECT
public:
    /// The picture the display shows: the display's designed size, drawn in
    /// the largest fixed-pitch font in which 16 rows of 65 characters fit.
    static std::unique_ptr<ImageSurface> makeDisplaySurface();

    /// surface is the display's picture (makeDisplaySurface), renderer draws into it.
    FormMain(ViewState &state, MessageService &messages, ImageSurface &surface, Renderer &renderer,
             QWidget *parent = nullptr);
    ~FormMain() override;

    /// The logic the window's commands drive; it talks back through the
    /// window's roles (ViewerUi, MenuUi, ScrollUi, BusyUi).
    void attach(Viewer &viewer, Scroller &scroller, SearchEngine &search);
    /// The byte cursor and the selection the display's keys and mouse move;
    /// made by attach.
    ByteCursor &byteCursor() { return *cursor_; }

    /// The command line: opened at start unless the window starts minimized.
    void setCommandLine(const QByteArray &commandLine) { commandLine_ = commandLine; }
    /// The start-up hand-over: Timer2 fires once, 100 ms from now.
    void startHandOver();
    /// Timer2's handler: the main window's real initialisation.
    void handOverTick();

    /// File > Exit and the end of every way of closing the window.
    void ExitProgram();

    // ViewerUi, MenuUi, ScrollUi and BusyUi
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
    void setArrowPressed(Arrow which, bool pressed) override;
    void setAutoScrollShown(bool on) override;
    bool directionUpSelected() const override;
    void selectDirection(bool up) override;
    int speedValue() const override;
    int speedMaximum() const override;
    void setSpeedValue(int value) override;

signals:
    void exitRequested();
    /// The cursor or the selection changed (and the display shows it).
    void cursorMoved();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Background;

    /// The controls, in the steps below.
    void createControls();
    /// The dark grey background the controls stand on, as the central widget.
    void createBackground();
    /// Creates the controls and puts each at its designed place, by the table.
    void placeControls();
    void styleLabels();
    /// The display's picture, its separator and its handlers.
    void connectDisplay();
    /// The arrow buttons, the scroll bar, the direction buttons, the speed bar and Timer1.
    void connectScrollControls();
    void createActions();
    void createMenus();
    void initialise();
    void showNormally();
    void placeArrow(Arrow which, bool pressed);
    /// The separator between the hex and the character columns of rows whose
    /// offset labels have labelDigits digits, in the surface's font.
    void placeSeparator(int labelDigits);
    /// The renderer is about to draw a page whose labels have labelDigits digits.
    void labelDigitsChanged(int labelDigits);

    /// File > Open and the start-up open; after the first, the command
    /// line's --offset.
    void openFileCommand();
    void fileMenuOpening();
    /// The Copy as items are enabled while something is selected.
    void editMenuOpening();
    /// The Copy as items, in their order, with the format each copies.
    std::array<std::pair<QAction *, CopyFormat>, 5> copyAsItems() const;
    /// Files dropped on the normal window, once the drop has ended.
    void openDrop(const QList<QByteArray> &paths);
    void displayClicked();
    void menuFindNext();
    void menuFindPrevious();
    void findFirst();
    /// Search > Go to offset... (Ctrl+G).
    void menuGoTo();
    /// Edit > Data inspector: the window shown or hidden, and remembered so.
    void setInspectorShown(bool shown);
    /// The inspector shows the bytes at the cursor of the file open now; the
    /// hook for every move of the cursor.
    void followInspector();
    /// Edit > Select range... .
    void menuSelectRange();
    /// The cursor or the selection changed: the status line and cursorMoved.
    void cursorChanged();
    /// The status line shows the cursor while a file is open and neither
    /// automatic scrolling nor a search shows its controls in its place.
    void showCursorStatus();
    /// A Find next or Find previous after the cursor was moved goes on from it.
    void continueFromCursor(bool forward);
    int displayCharWidth() const;

    ViewState &st_;
    MessageService &messages_;
    ImageSurface &surface_;
    Renderer &renderer_;
    const QFont designedFont_; ///< the display's font for files up to 16 MiB
    Viewer *viewer_ = nullptr;
    Scroller *scroller_ = nullptr;
    SearchEngine *search_ = nullptr;
    std::unique_ptr<ByteCursor> cursor_;
    QByteArray commandLine_;
    bool busyCursor_ = false;
    bool wasMinimized_ = false;
    WheelLines wheel_; ///< the wheel's angle over the display, into line steps
    /// The data inspector, made when first shown.
    FormInspector *inspector_ = nullptr;

    // The controls, with their object names set to these member names; only
    // the display, whose class is named Tbox, is tbox_ here.
    Background *background_ = nullptr;
    Tbox *tbox_ = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *CursorLabel = nullptr; ///< the status line: the cursor and the selection
    QLabel *SpeedLabel = nullptr;
    ArrowButton *ArrowUp = nullptr;
    ArrowButton *ArrowDn = nullptr;
    QScrollBar *VScroll2 = nullptr;
    QScrollBar *SpeedBar = nullptr;
    QRadioButton *ScrollOptUP = nullptr;
    QRadioButton *ScrollOptDown = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;

    QMenu *Menu_File = nullptr;
    QAction *Menu_Open = nullptr;
    QAction *Menu_Close = nullptr;
    QAction *Menu_Print = nullptr;
    QAction *Menu_Exit = nullptr;
    QMenu *Menu_Edit = nullptr;
    QAction *Menu_Copy = nullptr;
    QMenu *Menu_Copy_As = nullptr;
    QAction *Menu_Copy_As_Hex = nullptr;
    QAction *Menu_Copy_As_Text = nullptr;
    QAction *Menu_Copy_As_C_Array = nullptr;
    QAction *Menu_Copy_As_Base64 = nullptr;
    QAction *Menu_Copy_As_Hex_Dump = nullptr;
    QAction *Menu_Inspector = nullptr;
    QAction *Menu_Select_All = nullptr;
    QAction *Menu_Select_Range = nullptr;
    QMenu *Menu_Find = nullptr;
    QAction *Menu_Find_First = nullptr;
    QAction *Menu_Find_Next = nullptr;
    QAction *Menu_Find_Previous = nullptr;
    QAction *Menu_Count = nullptr;
    QAction *Menu_Go_To = nullptr;
    QMenu *Menu_Scroll = nullptr;
    QAction *Menu_Scroll_Manual = nullptr;
    QAction *Menu_Scroll_Auto = nullptr;
    QMenu *Menu_Options = nullptr;
    QAction *Menu_Minimized = nullptr;
    QAction *Menu_FileOpen = nullptr;
    QMenu *Menu_Help = nullptr;
    QAction *Menu_Nibbler = nullptr;
    QAction *Menu_About = nullptr;
};
