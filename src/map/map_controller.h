#pragma once

#include "map/file_map.h"
#include "map/map_strip.h"
#include "view/view_input.h"

#include <QObject>
#include <QPointer>

class CommandRegistry;
class FileController;
class QAction;
class QTimer;
class QWidget;
class Scroller;
class ViewedDocument;
struct SettingsAccess;

/// View > File map (Ctrl+M): the file map's strip shown or hidden, and
/// remembered so in the settings file ("FileMap"). While it shows and a file
/// is open, the map of the file is made (sampled at once, then made exact by
/// its pass) and drawn as it comes; hidden, or when the file closes, the pass
/// stops. The strip frames the main view's page; a press or a drag on it goes
/// to a row's first byte as Go to offset does, and its wheel steps lines as
/// the display's does.
class MapController final : public QObject {
    Q_OBJECT
public:
    /// The key of the settings file.
    static constexpr const char *OptionFileMap = "FileMap";
    /// The strip draws the map's changes at most this often while the pass runs.
    static constexpr int RefreshMs = 40;

    /// The strip is made hidden, a child of window until the window lays it out.
    MapController(const FileController &files, Scroller &scroller, SettingsAccess &settings,
                  CommandRegistry &commands, QWidget *window);
    ~MapController() override;

    QAction *mapAction() const { return Menu_File_Map; }
    MapStrip *strip() const { return strip_; }
    /// The map of the open file.
    const FileMap &map() const { return map_; }

    /// The start-up's part: the check mark, and the strip, as the settings
    /// file remembers them.
    void readOption();
    /// The strip takes the map as it is now: the handler of the refresh
    /// timer, which holds the map's changes back to one every RefreshMs.
    void refresh();

private:
    void setStripShown(bool shown);
    void fileOpened(ViewedDocument &document);
    void fileClosed();
    /// The map of the open file, started or resumed for the strip shown.
    void mapShown();
    void mapChanged();
    void refreshTick();
    /// The strip frames the main view's page.
    void followPage();

    Scroller &scroller_;
    SettingsAccess &settings_;
    FileMap map_;
    QPointer<MapStrip> strip_;
    QTimer *refreshTimer_ = nullptr;
    bool refreshPending_ = false;
    ViewedDocument *document_ = nullptr;
    bool mapStarted_ = false; ///< map_ was started for document_
    WheelLines wheel_;        ///< the wheel's angle over the strip, into line steps
    QAction *Menu_File_Map = nullptr;
};
