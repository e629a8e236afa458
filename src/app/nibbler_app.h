#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

struct ViewState;
class FileSystem;
class FormLogo;
class FormMain;
class ImageSurface;
class MBox3DMessageService;
class MessageService;
class Renderer;
class Scroller;
class SearchEngine;
class Viewer;

/// The program: owns the one view state, the services, the main window and the
/// logic behind it, in the order in which they are built (and destroyed, last
/// declared first). The window exists from the start, hidden until the hand-over.
class NibblerApp final : public QObject {
    Q_OBJECT
public:
    /// iniPath names the settings file; empty: the program's own (beside the
    /// executable, or under the user's configuration folder).
    NibblerApp(const QByteArray &commandLine, const QString &iniPath = {});
    /// The program on the given message service and file system.
    NibblerApp(std::unique_ptr<MessageService> messages, std::unique_ptr<FileSystem> files,
               const QByteArray &commandLine, const QString &iniPath = {});
    ~NibblerApp() override;

    /// The splash first; it hands over to the main window.
    void start();

    ViewState &state() { return *state_; }
    FormMain *mainWindow() const { return main_.get(); }
    FormLogo *splash() const;
    /// The logic behind the main window, to drive it without its controls.
    ImageSurface &surface() { return *surface_; }
    SearchEngine &searchEngine() { return *search_; }

private:
    /// The program's box service, and the same as itself, to give it the
    /// main window as parent once that exists.
    struct BoxService {
        std::unique_ptr<MBox3DMessageService> owned;
        MBox3DMessageService *service;
    };
    static BoxService makeBoxService();
    NibblerApp(BoxService boxes, const QByteArray &commandLine, const QString &iniPath);

    std::unique_ptr<ViewState> state_;
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<FileSystem> files_;
    std::unique_ptr<ImageSurface> surface_;
    std::unique_ptr<Renderer> renderer_;
    /// Built before the logic that talks to it; destroyed after it.
    std::unique_ptr<FormMain> main_;
    std::unique_ptr<Viewer> viewer_;
    std::unique_ptr<Scroller> scroller_;
    std::unique_ptr<SearchEngine> search_;
    QPointer<FormLogo> splash_;
    QString iniPath_;
};
