#include "app/application.h"

#include "app/command_log.h"
#include "app/instance_commands.h"
#include "platform/file_helpers.h"
#include "platform/instance/instance_server.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/user_config.h"
#include "search/search_pages.h"
#include "store/default_engines.h"
#include "ui/dialogs/dialog_messages.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

namespace kv {
namespace {

// How long a start waits for a command-line import to give the store back, and how often it
// looks. Imports read local files and take seconds.
constexpr int kImportWaitMs = 120000;
constexpr int kImportPollMs = 100;

}  // namespace

void ShowStoreMessageBox(const StoreMessage& message) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    if (message.kind == StoreMessage::Kind::CreateFailed) icon = QMessageBox::Critical;
    if (message.kind == StoreMessage::Kind::WriteFailed) icon = QMessageBox::Warning;
    ShowMessageBox(nullptr, icon, message.title, message.text);
}

Application::Application(std::optional<PlatformServices> services, QObject* parent)
    : QObject(parent),
      settingsStore_(store_, settings_, UserConfigFile()),
      services_(std::move(services)) {
    settingsStore_.Attach();
    store_.SetMessageSink([this](const StoreMessage& message) {
        // A failed write is told after the operation that made it has finished; at exit
        // there is no later.
        if (message.kind == StoreMessage::Kind::WriteFailed && !Exiting()) {
            QTimer::singleShot(0, this, [message] { ShowStoreMessageBox(message); });
        } else {
            ShowStoreMessageBox(message);
        }
    });
    messageBox_ = MessageBoxSink(nullptr);
}

Application::~Application() {
    // Windows refer to the store and settings: they go first.
    windows_.reset();
}

void Application::SetMessageSink(EngineStore::MessageSink sink) {
    store_.SetMessageSink(std::move(sink));
}

bool Application::WaitForImportToEnd() {
    const QString importLock = SingleInstance::DefaultImportLockPath();
    if (!SingleInstance::IsHeld(importLock)) return false;
    qCInfo(lcCommand) << "An import from the command line holds the store; starting after it";
    const QDeadlineTimer deadline(kImportWaitMs);
    while (!deadline.hasExpired()) {
        QThread::msleep(kImportPollMs);
        if (instance_->TryAcquire()) return true;
        // The import gave the lock back first: whoever holds it now is an instance.
        if (!SingleInstance::IsHeld(importLock)) return instance_->TryAcquire();
    }
    qCWarning(lcCommand) << "The import still holds the store after" << kImportWaitMs / 1000
                         << "seconds; not starting";
    exitCode_ = 1;
    messageBox_(QMessageBox::Warning, QStringLiteral("Korvalen - Err"),
                QStringLiteral("Korvalen did not start: an import from the command line (korvalen "
                               "--import) has held its searches for %1 seconds. Start Korvalen "
                               "again once the import has ended.")
                    .arg(kImportWaitMs / 1000));
    return false;
}

Application::StartResult Application::Main() {
    instance_ = std::make_unique<SingleInstance>(SingleInstance::DefaultLockPath());
    // A second instance ends silently; an import only holds the lock for a while.
    if (!instance_->TryAcquire() && !WaitForImportToEnd()) return StartResult::AlreadyRunning;
    // Only now: until this instance holds the lock, the pages may be another one's.
    RemoveSearchPages();

    dataFolder_ = kv::DataFolder();
    storePath_ = StorePathIn(dataFolder_);
    firstStart_ = UserConfig().TakeMarker(ConfigKey::FirstStartDone);
    if (services_) {
        windows_ = std::make_unique<AppWindows>(*this, *services_, messageBox_);
        windows_->LoadTutorial(firstStart_);
    }

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A store that could not be made has been reported; opening it would only report that
    // again in other words.
    const bool opened = (FileExists(storePath_) || CreateDefaultStore(store_, storePath_)) &&
                        store_.OpenStore(storePath_);
    QGuiApplication::restoreOverrideCursor();
    if (!opened) {
        storeClosed_ = true;
        ExitProgram();
        return StartResult::Failed;
    }
    storeClosed_ = false;
    if (windows_) {
        // Listening comes first: a start-up box waits for the user, and a command meanwhile
        // must get an answer rather than time out and start the program a second time.
        QString error;
        const bool listening = ListenForCommands(&error);
        windows_->LoadWindows(firstStart_);
        windowsLoaded_ = true;
        // Without the socket, a desktop key bound to "korvalen --toggle" does nothing: the
        // start it makes finds this instance running and ends at once.
        if (!listening && !Exiting()) windows_->ReportCommandsUnreachable(error);
    }
    return StartResult::Running;
}

bool Application::ListenForCommands(QString* error) {
    commands_ = std::make_unique<InstanceServer>([this](const InstanceRequest& request) {
        if (!windows_ || Exiting())
            return InstanceReply{false, QStringLiteral("Korvalen is closing.")};
        if (!windowsLoaded_)
            return InstanceReply{false, QStringLiteral("Korvalen is still starting: answer the "
                                                       "message it shows first.")};
        return CarryOutCommand(*windows_, store_, request);
    });
    const QString path = SingleInstance::DefaultSocketPath();
    if (commands_->Listen(path)) return true;
    *error = QStringLiteral("%1: %2").arg(path, commands_->ErrorString());
    qCWarning(lcCommand) << "Later starts of the program cannot reach this one; telling the user";
    return false;
}

int Application::Run() {
    connect(this, &Application::ExitRequested, qApp, &QCoreApplication::exit);
    switch (Main()) {
        case StartResult::AlreadyRunning:
            return exitCode_;
        case StartResult::Failed:
            Shutdown();
            return exitCode_;
        case StartResult::Running:
            break;
    }
    // An exit asked for while start-up was still running (a log-out while a start-up box was
    // open) ended the loops that ran then; the main loop would never hear of it.
    if (!Exiting()) QApplication::exec();
    Shutdown();
    return exitCode_;
}

void Application::ExitProgram() {
    if (Exiting()) return;
    state_.SetExiting();
    exitCode_ = storeClosed_ ? 1 : 0;
    if (windows_ && !storeClosed_) windows_->HideSearch();
    emit ExitRequested(exitCode_);
}

void Application::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    state_.SetExiting();
    // No command reaches windows on their way out.
    commands_.reset();
    if (windows_) windows_->Unload();
    if (!storeClosed_) {
        settingsStore_.SaveSettings();
        store_.CloseStore();
        storeClosed_ = true;
        // A store left as it is keeps all it holds; CompactStore logs why it was not compacted.
        (void)EngineStore::CompactStore(storePath_);
    }
    // Pages still waiting for their deletion hold the keywords in clear.
    RemoveSearchPages();
}

}  // namespace kv
