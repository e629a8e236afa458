#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <memory>

struct ViewState;
class FileSystem;
class FormLogo;
class FormMain;
class MessageService;

/// The program: owns the one view state, the services and the main window, in
/// the order in which they are destroyed (last declared, first gone).
class NibblerApp final : public QObject {
    Q_OBJECT
public:
    /// iniPath names the settings file; empty: the program's own (beside the
    /// executable, or under the user's configuration folder).
    NibblerApp(const QByteArray &commandLine, const QString &iniPath = {});
    ~NibblerApp() override;

    /// The splash first; it creates the main window hidden and hands over to it.
    void start();

    ViewState &state() { return *state_; }
    FormMain *mainWindow() const { return main_.get(); }
    FormLogo *splash() const;

private:
    std::unique_ptr<ViewState> state_;
    std::unique_ptr<MessageService> messages_;
    std::unique_ptr<FileSystem> files_;
    std::unique_ptr<FormMain> main_;
    QPointer<FormLogo> splash_;
    QByteArray commandLine_;
    QString iniPath_;
};
