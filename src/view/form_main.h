#pragma once

#include "view/scroll_controller.h"

#include <QList>
#include <QMainWindow>

#include <array>
#include <memory>
#include <vector>

class CommandRegistry;
class ImageSurface;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class Tbox;

/// The main window: it lays out the display, the labels, the scroll bar, the
/// arrow buttons and the automatic-scrolling controls at their designed
/// places, and the menus from the commands of the controllers it hosts. It has
/// no logic of its own: what happens on its events is the controllers'.
///
/// The design's size is its least and first; as it grows, the display grows
/// with it, the labels above the display stretch, the arrow buttons and the
/// scroll bar keep to its right edge and the bottom band to its bottom.
class FormMain final : public QMainWindow {
    Q_OBJECT
public:
    /// The picture the display shows: the display's designed size, drawn in
    /// the largest fixed-pitch font in which 16 rows of 65 characters fit.
    static std::unique_ptr<ImageSurface> makeDisplaySurface();

    explicit FormMain(QWidget *parent = nullptr);
    ~FormMain() override;

    /// The controls, by their part.
    Tbox &display() const { return *tbox_; }
    QLabel &nameLabel() const { return *Label4; }
    QLabel &lengthLabel() const { return *Label5; }
    QLabel &busyLabel() const { return *Label6; }
    QLabel &statusLabel() const { return *CursorLabel; }
    ScrollControls scrollControls() const;

    /// Lays strip (a view of the file beside the dump, such as its map) at
    /// the right edge beside the scroll bar, as high as the display, at the
    /// width its size hint asks. Shown, it widens the window by its width and
    /// a gap (the display keeps its size); hidden, the layout is as without
    /// it. The window takes the strip as its child; nullptr takes none.
    void setSideStrip(QWidget *strip);

    /// The commands of the menus, in their designed order.
    struct MenuItems {
        QAction *open, *reload, *close, *print, *exit;
        QAction *copy;
        std::array<QAction *, 5> copyAs;
        QAction *selectAll, *selectRange, *inspector;
        /// The View menu's items in order, submenus as their menu actions, a
        /// null for a separator; no View menu while there are none.
        std::vector<QAction *> view;
        QAction *find, *findNext, *findPrevious, *count, *findAll, *goTo;
        QAction *manual, *automatic;
        QAction *minimized, *fileOpen;
        QAction *controls, *about;
    };
    /// The menu bar; the Edit, Search and Scroll menus are enabled while a
    /// file is open.
    void createMenus(const MenuItems &items, CommandRegistry &commands);

    /// The splash shows: the window's initialisation waits for the hand-over.
    void deferInitialisation() { DeferMainInit = true; }
    /// The start-up hand-over: Timer2 fires once, 100 ms from now.
    void startHandOver();
    /// Timer2's handler: handedOver(), the main window's real initialisation.
    void handOverTick();

    /// File > Exit and the end of every way of closing the window.
    void ExitProgram();
    /// The background's leaders of the automatic-scrolling controls.
    void showAutoScrollLines(bool shown);

signals:
    /// Timer2 fired: the window is to be initialised and shown.
    void handedOver();
    /// The program ends: every part lets go of what it holds.
    void exiting();
    /// The window has gone: the program is to quit.
    void exitRequested();
    /// A menu opens, a label or the background is clicked, the window is
    /// closed: automatic scrolling stops.
    void stopAutoScrolling();
    void windowMinimized();
    void windowRestored();
    /// Local files were dropped on the window, in their order.
    void filesDropped(const QList<QByteArray> &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Background;

    /// The dark grey background the controls stand on, as the central widget.
    void createBackground();
    /// Creates the controls and lays them out.
    void placeControls();
    /// Puts each control at its designed place, moved and stretched by the
    /// window's growth beyond the design's size.
    void layoutControls();
    /// The width the side strip takes with its gap while shown, else 0.
    int stripRoom() const;
    /// The strip was shown or hidden (or another one set): the least size and
    /// the window's width follow.
    void stripShownChanged();
    void styleLabels();

    /// True from the splash's start until the window's real initialisation.
    bool DeferMainInit = false;
    bool wasMinimized_ = false;

    // The controls, with their object names set to these member names; only
    // the display, whose class is named Tbox, is tbox_ here.
    Background *background_ = nullptr;
    QWidget *strip_ = nullptr;
    bool stripShown_ = false;
    int shownRoom_ = 0; ///< the room the strip took when last shown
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
    QTimer *Timer2 = nullptr;

    QMenu *Menu_File = nullptr;
    QMenu *Menu_Edit = nullptr;
    QMenu *Menu_Copy_As = nullptr;
    QMenu *Menu_View = nullptr;
    QMenu *Menu_Find = nullptr;
    QMenu *Menu_Scroll = nullptr;
    QMenu *Menu_Options = nullptr;
    QMenu *Menu_Help = nullptr;
};
