#include "app/nibbler_app.h"

#include "app/form_logo.h"
#include "app/options.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "dialogs/mbox3d_message_service.h"
#include "search/search_engine.h"
#include "view/form_main.h"
#include "view/image_surface.h"
#include "view/renderer.h"
#include "view/scroller.h"
#include "view/viewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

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
    : state_(std::make_unique<ViewState>())
    , messages_(std::move(messages))
    , files_(std::move(files))
    , surface_(FormMain::makeDisplaySurface())
    , renderer_(std::make_unique<Renderer>(*state_, *surface_, *messages_))
    // The main window is created hidden; its initialisation waits for the hand-over.
    , main_(std::make_unique<FormMain>(*state_, *messages_, *surface_, *renderer_))
    , viewer_(std::make_unique<Viewer>(*state_, *renderer_, *files_, *messages_, *main_, *main_,
                                       *main_, *main_))
    , scroller_(std::make_unique<Scroller>(*state_, *renderer_, *messages_, *main_))
    , search_(std::make_unique<SearchEngine>(*state_, *renderer_, *messages_, *main_, *main_,
                                             *scroller_))
    , iniPath_(iniPath) {
    keepQtSettingsOffDisk();
    main_->attach(*viewer_, *scroller_, *search_);
    main_->setCommandLine(commandLine);
}

NibblerApp::~NibblerApp() {
    delete splash_;
}

FormLogo *NibblerApp::splash() const {
    return splash_;
}

void NibblerApp::start() {
    splash_ = new FormLogo(state_->StartUp);
    state_->StartUp.DeferMainInit = true;
    connect(main_.get(), &FormMain::exitRequested, this, [] { QCoreApplication::quit(); });
    state_->Settings.IniFilePath = iniPath_.isEmpty() ? settingsFilePath() : iniPath_;
    splash_->setHandOver([this] { main_->startHandOver(); });
    splash_->start();
}
