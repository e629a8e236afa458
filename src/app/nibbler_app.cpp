#include "app/nibbler_app.h"

#include "app/form_logo.h"
#include "app/form_metrics.h"
#include "app/start_up.h"
#include "app/viewed_document.h"
#include "app/viewed_file.h"
#include "app/window_place.h"
#include "dialogs/mbox3d_message_service.h"
#include "map/map_controller.h"
#include "map/map_strip.h"
#include "map/strip_marks.h"
#include "print/print_controller.h"
#include "search/search_busy_label.h"
#include "search/search_controller.h"
#include "view/byte_cursor.h"
#include "view/clipboard_controller.h"
#include "view/command_registry.h"
#include "view/disk_change_inks.h"
#include "view/display_controller.h"
#include "view/file_controller.h"
#include "view/file_window_ui.h"
#include "view/follow_end_controller.h"
#include "view/form_inspector.h"
#include "view/form_main.h"
#include "view/help_controller.h"
#include "view/image_surface.h"
#include "view/inspector_controller.h"
#include "view/options_controller.h"
#include "view/scroll_controller.h"
#include "view/status_line.h"
#include "view/tbox.h"
#include "view/user_activity.h"
#include "view/view_choices_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QSettings>
#include <QWindow>

namespace {

/// Qt's own dialogs keep state of theirs (the open dialog its history, folder
/// and layout) in the user's Qt settings, a file of the user the program was
/// not asked to write. Their user scope is sent below /dev/null, where no
/// folder can ever be made: they read nothing there and fail to write quietly.
void keepQtSettingsOffDisk() {
    const QString nowhere = QStringLiteral("/dev/null/settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

} // namespace

NibblerApp::BoxService NibblerApp::makeBoxService() {
    auto owned = std::make_unique<MBox3DMessageService>();
    MBox3DMessageService *service = owned.get();
    return {std::move(owned), service};
}

NibblerApp::NibblerApp(const QByteArray &commandLine, const QString &iniPath)
    : NibblerApp(makeBoxService(), commandLine, iniPath) {}

NibblerApp::NibblerApp(BoxService boxes, const QByteArray &commandLine, const QString &iniPath)
    : NibblerApp(std::move(boxes.owned), std::make_unique<PosixFileSystem>(), commandLine,
                 iniPath) {
    boxes.service->setParentWindow(main_.get());
}

NibblerApp::NibblerApp(std::unique_ptr<MessageService> messages, std::unique_ptr<FileSystem> files,
                       const QByteArray &commandLine, const QString &iniPath)
    : messages_(std::move(messages))
    , fileSystem_(std::move(files))
    , commandLine_(commandLine)
    , iniPath_(iniPath)
    , surface_(FormMain::makeDisplaySurface())
    // The main window is created hidden; its initialisation waits for the hand-over.
    , main_(std::make_unique<FormMain>())
    , commands_(std::make_unique<CommandRegistry>()) {
    keepQtSettingsOffDisk();
    FormMain &window = *main_;
    MessageService &messages_ref = *messages_;
    scroll_ = std::make_unique<ScrollController>(window.scrollControls(), *surface_, messages_ref,
                                                 *commands_, &window);
    Scroller &scroller = scroll_->scroller();
    cursor_ = std::make_unique<ByteCursor>(scroller, messages_ref);
    display_ = std::make_unique<DisplayController>(window.display(), *surface_, scroller, *cursor_);
    viewChoices_ =
        std::make_unique<ViewChoicesController>(*display_, settings_, *commands_, &window);
    fileUi_ = std::make_unique<FileWindowUi>(window, window.nameLabel(), window.lengthLabel());
    files_ = std::make_unique<FileController>(scroller, *fileSystem_, messages_ref, *fileUi_,
                                              *commands_);
    // A press on the display or on the busy label cancels a search, as Escape does.
    const QList<const QWidget *> cancelOnPress{static_cast<const QWidget *>(&window.display()),
                                               &window.busyLabel()};
    busy_ = std::make_unique<SearchBusyLabel>(window, window.busyLabel(), cancelOnPress);
    search_ = std::make_unique<SearchController>(scroller, *cursor_, messages_ref, *busy_,
                                                 *commands_, &window);
    clipboard_ = std::make_unique<ClipboardController>(*files_, *cursor_, scroller.viewport(),
                                                       messages_ref, *commands_, &window);
    inspector_ = std::make_unique<InspectorController>(*files_, *cursor_, messages_ref, settings_,
                                                       *commands_, &window);
    print_ = std::make_unique<PrintController>(*files_, scroller.viewport(), messages_ref,
                                               *commands_, &window);
    options_ = std::make_unique<OptionsController>(settings_, *commands_);
    help_ = std::make_unique<HelpController>(*commands_, &window);
    status_ = std::make_unique<StatusLine>(window.statusLabel(), *files_, *cursor_);
    map_ = std::make_unique<MapController>(*files_, scroller, settings_, *commands_, &window);
    window.setSideStrip(map_->strip());
    followEnd_ = std::make_unique<FollowEndController>(scroller, settings_, *commands_);
    diskChanges_ = std::make_unique<DiskChangeInks>(scroller);
    activity_ = std::make_unique<UserActivity>();
    createMenus();
    connectParts();
}

NibblerApp::~NibblerApp() {
    delete splash_;
}

FormLogo *NibblerApp::splash() const {
    return splash_;
}

Scroller &NibblerApp::scroller() {
    return scroll_->scroller();
}

void NibblerApp::setCommandLineOffset(const QString &offset) {
    files_->setCommandLineOffset(offset);
}

void NibblerApp::createMenus() {
    std::array<QAction *, 5> copyAs{};
    const auto items = clipboard_->copyAsItems();
    for (size_t i = 0; i < items.size(); ++i)
        copyAs[i] = items[i].first;
    // The line's choices and the zoom, then the views that follow the file.
    std::vector<QAction *> view = viewChoices_->menuItems();
    view.insert(view.end(), {nullptr, followEnd_->followEndAction(), map_->mapAction()});
    main_->createMenus({.open = files_->openAction(),
                        .reload = files_->reloadAction(),
                        .close = files_->closeAction(),
                        .print = print_->printAction(),
                        .exit = files_->exitAction(),
                        .copy = clipboard_->copyAction(),
                        .copyAs = copyAs,
                        .selectAll = clipboard_->selectAllAction(),
                        .selectRange = clipboard_->selectRangeAction(),
                        .inspector = inspector_->inspectorAction(),
                        .view = std::move(view),
                        .find = search_->findAction(),
                        .findNext = search_->findNextAction(),
                        .findPrevious = search_->findPreviousAction(),
                        .count = search_->countAction(),
                        .findAll = search_->findAllAction(),
                        .goTo = scroll_->goToAction(),
                        .manual = scroll_->manualAction(),
                        .automatic = scroll_->autoAction(),
                        .minimized = options_->minimizedAction(),
                        .fileOpen = options_->fileOpenAction(),
                        .controls = help_->controlsAction(),
                        .about = help_->aboutAction()},
                       *commands_);
}

void NibblerApp::connectParts() {
    FormMain *window = main_.get();
    FileController *files = files_.get();
    Scroller *scroller = &scroll_->scroller();
    ByteCursor *cursor = cursor_.get();
    // An open and a close, in this order: the display and the scroll bar, the
    // search, the menus, then the cursor (and with it the status line and the
    // inspector, which follow the cursor).
    connect(files, &FileController::fileOpened, scroll_.get(), &ScrollController::fileOpened);
    connect(files, &FileController::fileOpened, search_.get(), &SearchController::fileOpened);
    connect(files, &FileController::fileOpened, commands_.get(),
            [this] { commands_->setFileOpen(true); });
    connect(files, &FileController::fileOpened, cursor, &ByteCursor::fileOpened);
    connect(files, &FileController::fileClosed, scroll_.get(), &ScrollController::fileClosed);
    connect(files, &FileController::fileClosed, search_.get(), &SearchController::fileClosed);
    connect(files, &FileController::fileClosed, commands_.get(),
            [this] { commands_->setFileOpen(false); });
    connect(files, &FileController::fileClosed, cursor, &ByteCursor::fileClosed);
    connect(files, &FileController::exitRequested, window, &FormMain::ExitProgram);
    // The file followed on disk: bytes written over on the page on view, and
    // a reload that keeps what the file still holds of the place.
    connect(files, &FileController::fileOpened, diskChanges_.get(), &DiskChangeInks::fileOpened);
    connect(files, &FileController::fileClosed, diskChanges_.get(), &DiskChangeInks::fileClosed);
    connect(files, &FileController::fileReloaded, cursor, &ByteCursor::fileReloaded);
    connect(files, &FileController::fileReloaded, search_.get(), &SearchController::fileReloaded);
    // The search's hits as ticks on the file map, in stretches of the file's
    // size; the characters of View > Characters are those Find looks for.
    connect(files, &FileController::fileOpened, search_.get(), [this](ViewedDocument &document) {
        search_->setHitStretchBytes(tickStretchBytes(document.knownLength()));
        connect(&document, &ViewedDocument::lengthChanged, search_.get(),
                [this](qint64 length) { search_->setHitStretchBytes(tickStretchBytes(length)); });
    });
    connect(search_.get(), &SearchController::hitStretchesFound, map_->strip(),
            [strip = map_->strip()](qint64 stretchBytes, const std::vector<bool> &hit) {
                strip->setHitStretches(stretchBytes, hit);
            });
    connect(viewChoices_.get(), &ViewChoicesController::charactersChanged, search_.get(),
            &SearchController::setCharacters);
    // A notice of the file on disk stays until the user acts.
    connect(activity_.get(), &UserActivity::acted, status_.get(), &StatusLine::userActed);
    connect(commands_.get(), &CommandRegistry::keyPressed, status_.get(), &StatusLine::userActed);

    connect(scroller, &Scroller::pageShown, cursor, &ByteCursor::pageMoved);
    connect(scroll_.get(), &ScrollController::lineTicked, cursor, &ByteCursor::lineTicked);
    connect(scroll_.get(), &ScrollController::autoScrollShown, window,
            &FormMain::showAutoScrollLines);
    connect(scroll_.get(), &ScrollController::autoScrollShown, status_.get(),
            &StatusLine::setAutoScrolling);
    connect(busy_.get(), &SearchBusyLabel::shownChanged, status_.get(), &StatusLine::setBusyShown);
    connect(busy_.get(), &SearchBusyLabel::shownChanged, display_.get(),
            &DisplayController::setSearching);
    connect(busy_.get(), &SearchBusyLabel::cancelRequested, search_.get(),
            &SearchController::cancelSearch);
    connect(commands_.get(), &CommandRegistry::keyPressed, scroller,
            &Scroller::StopAutoScrollIfActive);
    connect(window, &FormMain::stopAutoScrolling, scroller, &Scroller::StopAutoScrollIfActive);

    connect(window, &FormMain::handedOver, this, &NibblerApp::initialise);
    connect(window, &FormMain::exiting, this, [this] {
        keepWindowPlace();
        files_->closeFile();
        scroll_->stop();
        inspector_->hideForExit();
    });
    connect(window, &FormMain::windowMinimized, files, &FileController::windowMinimized);
    connect(window, &FormMain::windowRestored, inspector_.get(), &InspectorController::windowShown);
    connect(window, &FormMain::windowRestored, files, &FileController::windowRestored);
    connect(window, &FormMain::filesDropped, files, &FileController::filesDropped);
}

void NibblerApp::start() {
    splash_ = new FormLogo;
    main_->deferInitialisation();
    connect(main_.get(), &FormMain::exitRequested, this, [] { QCoreApplication::quit(); });
    settings_.IniFilePath = iniPath_.isEmpty() ? settingsFilePath() : iniPath_;
    connect(splash_, &FormLogo::handOver, main_.get(), &FormMain::startHandOver);
    splash_->start();
}

void NibblerApp::initialise() {
    // No file, the controls disabled, the display and the labels empty.
    files_->CloseFileCommand();
    viewChoices_->readAtStart();
    // The strip first: the window is placed at the width it shows with.
    map_->readOption();
    // Shown with the window, or when a minimized start is restored.
    inspector_->readOption();
    if (!main_->isMinimized())
        placeMainWindow();

    const StartUpOptions options = options_->readAtStart();
    followEnd_->readOption();

    files_->clearPending();
    files_->setCommandLine(commandLine_);
    scroll_->scroller().renderer().measureDisplay();
    scroll_->initialise();

    switch (startUpEnd(options, files_->openFromCommand())) {
    case StartUpEnd::ShowMinimized:
        main_->showMinimized();
        return;
    case StartUpEnd::Show:
        showNormally();
        return;
    case StartUpEnd::ShowThenOpenPending:
    case StartUpEnd::ShowThenOpenWithDialog:
        showNormally();
        files_->OpenFileCommand();
        return;
    }
}

void NibblerApp::placeMainWindow() {
    const std::optional<WindowPlace> place = readWindowPlace(settings_);
    if (!place) {
        // Room beside it for the inspector that opens with it.
        centreOnScreen(main_.get(),
                       inspector_->checked() ? FormInspector::designedSize() : QSize());
        return;
    }
    placeAt(main_.get(), place->geometry);
    if (place->maximized)
        main_->setWindowState(main_->windowState() | Qt::WindowMaximized);
}

void NibblerApp::keepWindowPlace() {
    const WindowPlace place{main_->normalGeometry(), main_->isMaximized()};
    // A window left where a first start puts it needs no settings file.
    const bool firstPlace =
        !place.maximized && main_->size() == main_->sizeHint() && standsCentred(main_.get());
    if (firstPlace && !readWindowPlace(settings_))
        return;
    writeWindowPlace(settings_, place);
}

void NibblerApp::showNormally() {
    const Renderer::HeldRepaints showing(scroll_->scroller().renderer());
    main_->show();
    inspector_->windowShown();
    // The display is first in the tab order: its keys work from the start.
    main_->display().setFocus(Qt::OtherFocusReason);
}
