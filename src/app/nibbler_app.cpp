#include "app/nibbler_app.h"

#include "app/form_logo.h"
#include "app/platform_message_service.h"
#include "app/view_state.h"
#include "app/viewed_file.h"
#include "view/form_main.h"

#include <QCoreApplication>
#include <QFileInfo>

NibblerApp::NibblerApp(const QByteArray &commandLine, const QString &executablePath)
    : state_(std::make_unique<ViewState>())
    , messages_(std::make_unique<PlatformMessageService>())
    , files_(std::make_unique<PosixFileSystem>())
    , commandLine_(commandLine)
    , executablePath_(executablePath) {}

NibblerApp::~NibblerApp() {
    delete splash_;
}

FormLogo *NibblerApp::splash() const {
    return splash_;
}

QString NibblerApp::iniPathFor(const QString &executablePath) {
    const QFileInfo exe(executablePath);
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".INI");
}

void NibblerApp::start() {
    splash_ = new FormLogo(*state_);
    state_->DeferMainInit = true;
    // The main window is created hidden; its initialisation waits for the hand-over.
    main_ = std::make_unique<FormMain>(*state_, *messages_, *files_);
    main_->setCommandLine(commandLine_);
    connect(main_.get(), &FormMain::exitRequested, this, [] { QCoreApplication::quit(); });
    state_->IniFilePath = iniPathFor(executablePath_);
    splash_->setHandOver([this] { main_->startHandOver(); });
    splash_->start();
}
