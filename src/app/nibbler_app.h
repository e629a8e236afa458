#pragma once

#include "app/options.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

class ByteCursor;
class ClipboardController;
class CommandRegistry;
class DiskChangeInks;
class DisplayController;
class FileController;
class FileSystem;
class FileWindowUi;
class FollowEndController;
class FormLogo;
class FormMain;
class HelpController;
class ImageSurface;
class InspectorController;
class MapController;
class MBox3DMessageService;
class MessageService;
class OptionsController;
class PrintController;
class ScrollController;
class Scroller;
class SearchBusyLabel;
class SearchController;
class StatusLine;
class UserActivity;
class ViewChoicesController;

/// The program: builds every part from the seams (the message service, the
/// file system) up, in the order in which they are built (and destroyed,
/// last declared first), and connects them: the one place that knows every
/// subsystem. The window exists from the start, hidden until the hand-over.
class NibblerApp final : public QObject {
    Q_OBJECT
public:
    /// commandLine is the command line's file (a null array: none given).
    /// iniPath names the settings file; empty: the program's own (beside the
    /// executable, or under the user's configuration folder).
    NibblerApp(const QByteArray &commandLine, const QString &iniPath = {});
    /// The program on the given message service and file system.
    NibblerApp(std::unique_ptr<MessageService> messages, std::unique_ptr<FileSystem> files,
               const QByteArray &commandLine, const QString &iniPath = {});
    ~NibblerApp() override;

    /// The splash first; it hands over to the main window.
    void start();
    /// The go-to text of --offset, for the file of the command line.
    void setCommandLineOffset(const QString &offset);

    FormMain *mainWindow() const { return main_.get(); }
    FormLogo *splash() const;
    /// The parts behind the main window, to drive them without its controls.
    ImageSurface &surface() { return *surface_; }
    SettingsAccess &settings() { return settings_; }
    FileController &files() { return *files_; }
    Scroller &scroller();
    ByteCursor &cursor() { return *cursor_; }
    SearchController &search() { return *search_; }
    SearchBusyLabel &busy() { return *busy_; }
    InspectorController &inspector() { return *inspector_; }
    MapController &map() { return *map_; }
    DiskChangeInks &diskChanges() { return *diskChanges_; }
    DisplayController &display() { return *display_; }
    ViewChoicesController &viewChoices() { return *viewChoices_; }

private:
    /// The program's box service, and the same as itself, to give it the
    /// main window as parent once that exists.
    struct BoxService {
        std::unique_ptr<MBox3DMessageService> owned;
        MBox3DMessageService *service;
    };
    static BoxService makeBoxService();
    NibblerApp(BoxService boxes, const QByteArray &commandLine, const QString &iniPath);

    void createMenus();
    void connectParts();
    /// The main window's initialisation at the hand-over: controls disabled,
    /// options read, display measured, shown (minimized if that option is on),
    /// then the command line's file or the open dialog if asked for.
    void initialise();
    /// The main window where the settings file says it was left, else
    /// centred at the design's size.
    void placeMainWindow();
    /// The end of the program: the window's place into the settings file
    /// (nothing, where there is none yet and the window stands where a first
    /// start puts it).
    void keepWindowPlace();
    void showNormally();

    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<FileSystem> fileSystem_;
    SettingsAccess settings_;
    QByteArray commandLine_;
    QString iniPath_;
    std::unique_ptr<ImageSurface> surface_;
    /// Built before the parts that drive its controls; destroyed after them.
    std::unique_ptr<FormMain> main_;
    std::unique_ptr<CommandRegistry> commands_;
    std::unique_ptr<ScrollController> scroll_;
    std::unique_ptr<ByteCursor> cursor_;
    std::unique_ptr<DisplayController> display_;
    std::unique_ptr<ViewChoicesController> viewChoices_;
    std::unique_ptr<FileWindowUi> fileUi_;
    std::unique_ptr<FileController> files_;
    std::unique_ptr<SearchBusyLabel> busy_;
    std::unique_ptr<SearchController> search_;
    std::unique_ptr<ClipboardController> clipboard_;
    std::unique_ptr<InspectorController> inspector_;
    std::unique_ptr<PrintController> print_;
    std::unique_ptr<OptionsController> options_;
    std::unique_ptr<HelpController> help_;
    std::unique_ptr<StatusLine> status_;
    std::unique_ptr<MapController> map_;
    std::unique_ptr<FollowEndController> followEnd_;
    std::unique_ptr<DiskChangeInks> diskChanges_;
    std::unique_ptr<UserActivity> activity_;
    QPointer<FormLogo> splash_;
};
