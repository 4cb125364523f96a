#pragma once

#include "app/app_windows.h"
#include "app/platform_services.h"
#include "platform/program_state.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_store.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv {

class InstanceServer;
class SingleInstance;

// Start-up and shutdown: one instance per user, the data folder and store, the first-start
// marker, and the one way out, ExitProgram.
//
// Exit comes in two steps. ExitProgram may be called from anywhere: a tray menu's own handler,
// a signal arriving while a modal box runs its loop. It only marks the program as exiting and
// ends every event loop. Shutdown, which unloads the windows and closes the store, runs once
// the main loop has returned, when no handler of any window is on the stack any more.
class Application : public QObject {
    Q_OBJECT
public:
    enum class StartResult { Running, AlreadyRunning, Failed };

    // Without platform services the program has no windows and only keeps its store open
    // (tests of its life cycle use this).
    explicit Application(std::optional<PlatformServices> services = std::nullopt,
                         QObject* parent = nullptr);
    ~Application() override;

    // Where store messages go; the default shows a message box.
    void SetMessageSink(EngineStore::MessageSink sink);
    // Where the windows' message boxes go; the default shows them.
    void SetMessageBoxSink(AppWindows::MessageBoxSink sink) { messageBox_ = std::move(sink); }
    AppWindows* Windows() const { return windows_.get(); }

    StartResult Main();
    // Starts the program, runs the event loop until the program exits and shuts it down;
    // gives the process's exit code.
    int Run();
    // Marks the program as exiting, hides the search window and asks every running event loop
    // to end. Safe to call from inside any handler, more than once.
    void ExitProgram();
    // Unloads the windows in their fixed order, saves the settings, closes and compacts the
    // store (unless opening it failed). Call only where no window's handler is running.
    void Shutdown();

    bool Exiting() const { return state_.Exiting(); }
    const ProgramState& State() const { return state_; }
    bool FirstStart() const { return firstStart_; }
    bool StoreClosed() const { return storeClosed_; }
    const QString& DataFolder() const { return dataFolder_; }
    const QString& StorePath() const { return storePath_; }
    EngineStore& Store() { return store_; }
    SettingsRecord& Settings() { return settings_; }
    SettingsStore& SettingsPersistence() { return settingsStore_; }

signals:
    void ExitRequested(int exitCode);

private:
    // A command-line import holds the instance lock while it writes the store: the start waits
    // for it (bounded) and then holds the lock. False when an instance holds the lock, or when
    // the import did not end in time (the user is told).
    bool WaitForImportToEnd();

    // Takes commands from later starts of the program (korvalen --toggle, --search); false,
    // with the reason in *error, when the socket for them cannot be opened.
    [[nodiscard]] bool ListenForCommands(QString* error);

    std::unique_ptr<SingleInstance> instance_;
    EngineStore store_;
    SettingsRecord settings_;
    SettingsStore settingsStore_;
    QString dataFolder_;
    QString storePath_;
    std::optional<PlatformServices> services_;
    ProgramState state_;
    bool shutDown_ = false;
    int exitCode_ = 0;
    bool firstStart_ = false;
    bool storeClosed_ = true;
    // The windows are loaded and may take commands; until then a command is answered that the
    // program is still starting.
    bool windowsLoaded_ = false;
    AppWindows::MessageBoxSink messageBox_;
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<InstanceServer> commands_;
};

// Shows a store message the way the desktop expects it.
void ShowStoreMessageBox(const StoreMessage& message);

}  // namespace kv
