#include "map/map_controller.h"

#include "app/options.h"
#include "app/viewed_document.h"
#include "map/map_strip.h"
#include "view/command_registry.h"
#include "view/file_controller.h"
#include "view/scroller.h"

#include <QAction>
#include <QTimer>

MapController::MapController(const FileController &files, Scroller &scroller,
                             SettingsAccess &settings, CommandRegistry &commands, QWidget *window)
    : scroller_(scroller)
    , settings_(settings)
    , strip_(new MapStrip(window))
    , refreshTimer_(new QTimer(this)) {
    strip_->hide();
    Menu_File_Map =
        commands.command(this, "Menu_File_Map", QStringLiteral("File &map"),
                         CommandRegistry::When::Always, QKeySequence(Qt::CTRL | Qt::Key_M));
    Menu_File_Map->setCheckable(true);
    connect(Menu_File_Map, &QAction::triggered, this, [this](bool checked) {
        setStripShown(checked);
        WriteOption(settings_, QString::fromLatin1(OptionFileMap), checked);
    });

    refreshTimer_->setObjectName(QStringLiteral("MapRefreshTimer"));
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(RefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &MapController::refreshTick);
    connect(&map_, &FileMap::changed, this, &MapController::mapChanged);
    connect(&map_, &FileMap::finished, this, &MapController::refresh);

    connect(&files, &FileController::fileOpened, this, &MapController::fileOpened);
    connect(&files, &FileController::fileClosed, this, &MapController::fileClosed);
    connect(&scroller_.viewport(), &Viewport::moved, this, &MapController::followPage);
    connect(&scroller_, &Scroller::pageShown, this, &MapController::followPage);

    // A press or a drag goes to the row's first byte as Go to offset goes to
    // an offset; the wheel steps lines as over the display.
    connect(strip_, &MapStrip::offsetChosen, this,
            [this](qint64 offset) { scroller_.goToOffset(offset); });
    connect(strip_, &MapStrip::wheelTurned, this, [this](int angleDelta) {
        if (scroller_.fileOpen())
            scroller_.wheelLines(wheel_.take(angleDelta));
    });
}

MapController::~MapController() = default;

void MapController::readOption() {
    const bool shown = readYesOption(settings_, QString::fromLatin1(OptionFileMap));
    Menu_File_Map->setChecked(shown);
    setStripShown(shown);
}

void MapController::refresh() {
    refreshPending_ = false;
    if (!strip_)
        return;
    strip_->setMap(mapStarted_ ? map_.snapshot() : MapSnapshot());
}

void MapController::setStripShown(bool shown) {
    if (!strip_)
        return;
    strip_->setVisible(shown);
    if (!shown) {
        // Hidden, the strip needs no pass; shown again, the map goes on from
        // what it knows.
        map_.stop();
        return;
    }
    mapShown();
    followPage();
}

void MapController::fileOpened(ViewedDocument &document) {
    // A file opened over another: the map lets go of the previous one, which
    // closes as this returns, whether or not the strip shows.
    map_.close();
    document_ = &document;
    mapStarted_ = false;
    if (strip_)
        strip_->setHitStretches(0, {});
    connect(&document, &ViewedDocument::lengthChanged, this, [this] {
        if (Menu_File_Map->isChecked())
            map_.lengthChanged();
    });
    if (Menu_File_Map->isChecked())
        mapShown();
    else
        refresh();
    // A file opens at its first byte; the scroller may show it after this.
    if (strip_)
        strip_->setPage(0, scroller_.viewport().pageBytes());
}

void MapController::fileClosed() {
    // No pass goes on over a closed file, nor keeps it open.
    map_.close();
    document_ = nullptr;
    mapStarted_ = false;
    refreshTimer_->stop();
    if (strip_)
        strip_->setHitStretches(0, {});
    refresh();
}

void MapController::mapShown() {
    if (document_ && !mapStarted_) {
        map_.start(document_->file());
        mapStarted_ = true;
    } else if (document_) {
        map_.resume();
    }
    refresh();
}

void MapController::mapChanged() {
    if (refreshTimer_->isActive()) {
        refreshPending_ = true;
        return;
    }
    refresh();
    refreshTimer_->start();
}

void MapController::refreshTick() {
    if (!refreshPending_)
        return;
    refresh();
    refreshTimer_->start();
}

void MapController::followPage() {
    if (!strip_)
        return;
    const Viewport &view = scroller_.viewport();
    if (scroller_.fileOpen())
        strip_->setPage(view.top(), view.pageBytes());
    else
        strip_->setPage(0, 0);
}
