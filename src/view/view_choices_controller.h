#pragma once

#include "view/display_layout.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <vector>

class CommandRegistry;
class DisplayController;
class QAction;
class QMenu;
class QWidget;
struct SettingsAccess;

/// The View menu's display items: Bytes per line (8, 16, 32, Fit to window),
/// Group (1, 2, 4 or 8 bytes), Characters (the eight encodings), each a
/// submenu of checkable choices of which one is checked, and Zoom in (Ctrl++,
/// Ctrl+=), Zoom out (Ctrl+-) and Actual size (Ctrl+0). Each choice is shown
/// at once by the display and kept in the settings file (BytesPerLine, Group,
/// Characters, Zoom); the next start reads them back.
class ViewChoicesController final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *OptionBytesPerLine = "BytesPerLine";
    static constexpr const char *OptionGroup = "Group";
    static constexpr const char *OptionCharacters = "Characters";
    static constexpr const char *OptionZoom = "Zoom";

    /// window parents the submenus.
    ViewChoicesController(DisplayController &display, SettingsAccess &settings,
                          CommandRegistry &commands, QWidget *window);
    ~ViewChoicesController() override;

    /// The View menu's items in order: Bytes per line, Group and Characters
    /// (their submenus' actions), a separator (nullptr), Zoom in, Zoom out,
    /// Actual size.
    std::vector<QAction *> menuItems() const;
    /// The start-up's part: the choices the settings file keeps (the design's
    /// where it keeps none, or a value it does not know), shown; a kept
    /// encoding other than Standard is told.
    void readAtStart();

signals:
    /// View > Characters chose another encoding (or the start read one).
    void charactersChanged(CharEncoding encoding);

private:
    /// The display shows choices, the settings file keeps what changed.
    void choose(const DisplayChoices &choices);
    /// The check marks as the display's choices are.
    void showChecks();
    QMenu *makeMenu(const char *name, const QString &caption, QWidget *window);

    DisplayController &display_;
    SettingsAccess &settings_;
    std::vector<QPointer<QMenu>> ownMenus_; ///< menus without a window to own them

    QMenu *Menu_Bytes_Per_Line = nullptr;
    QMenu *Menu_Group = nullptr;
    QMenu *Menu_Characters = nullptr;
    std::array<QAction *, LineWidthChoices.size()> lineWidths_{};
    std::array<QAction *, GroupChoices.size()> groups_{};
    std::array<QAction *, AllCharEncodings.size()> encodings_{};
    QAction *Menu_Zoom_In = nullptr;
    QAction *Menu_Zoom_Out = nullptr;
    QAction *Menu_Actual_Size = nullptr;
};
