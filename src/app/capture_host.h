#pragma once

#include "platform/capture_link/capture_protocol.h"
#include "ui/manager/engine_editor.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QTimer;

namespace kv {

class EngineLists;
class EngineStore;

namespace capture {
class CaptureChannel;
}

// The tray program's side of the capture browser. The browser runs as its own process, so the
// tray program never loads the web engine. Users add and edit engines from the search manager
// only: while the manager is open (KeepWarm) a browser process waits hidden with its web engine
// started, and Add or Edit shows its window at once; its window closing leaves it waiting for
// the next one. Once the manager has closed and no capture window is open, the process ends.
// An Add with no process ready starts one. This side keeps the store: it hands the browser the
// engine to edit and writes the engine the browser captured. A browser that crashes or goes
// silent costs the user the capture, never the tray program.
class CaptureHost : public QObject, public EngineEditor {
    Q_OBJECT
public:
    using MessageBoxSink =
        std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>;

    CaptureHost(EngineStore& store, EngineLists& lists, QString captureProgram,
                MessageBoxSink messageBox, QObject* parent = nullptr);
    ~CaptureHost() override;

    void AddEngine() override;
    void EditEngine(int id) override;
    // True while the search manager is open: a browser process is started now, hidden, and
    // kept between windows. False ends it, at once when no capture window is open, otherwise
    // when that window closes.
    void KeepWarm(bool warm);

    // The engine open for editing, or 0; the search manager refuses to remove it.
    int EditedEngineId() const { return editedId_; }
    bool IsWindowOpen() const { return windowOpen_; }
    // Puts `text` into the capture window's status bar; false when no capture window is open.
    [[nodiscard]] bool ShowCaptureStatus(const QString& text);
    // Called with a page's address when the user asks to report it as incompatible.
    void SetReportHook(std::function<void(const QString& address)> hook) {
        reportHook_ = std::move(hook);
    }
    // Called when the user asks for help in the capture window.
    void SetHelpHook(std::function<void()> hook) { helpHook_ = std::move(hook); }
    // The icon blob stored with an engine captured without an icon.
    void SetDefaultIcon(QString blob) { defaultIcon_ = std::move(blob); }
    // The running capture process's ID, or 0.
    qint64 ProcessId() const;

signals:
    // An engine was written to the store (added or changed).
    void EngineStored(int id);
    // The capture window closed, was lost with its process, or could not be opened.
    void WindowClosed();
    // The capture browser connected and presented its token.
    void Connected();

private:
    // Starts a browser process unless one runs. A failure is logged, and told to the user when
    // `tellUser` (an Add or Edit is waiting for it; a warm-up fails quietly and is tried again
    // by the Add).
    [[nodiscard]] bool EnsureRunning(bool tellUser);
    // Listens on a new socket in the runtime folder; false with the reason in `error`.
    [[nodiscard]] bool Listen(QString* error);
    void Send(const capture::Message& message);
    void AcceptConnection();
    void Receive(const capture::Message& message);
    void Store(const capture::Message& message);
    void ProcessEnded(int exitCode, QProcess::ExitStatus status);
    // The window is gone without having said so: tells the user, forgets the edit.
    void Lost(const QString& reason);
    void EndWindow();
    // Asks the browser to end and lets it go without waiting, so that the next window starts a
    // new process instead of going to one on its way out; killed when it does not end in time.
    void ReleaseProcess();
    void StopProcess();

    EngineStore& store_;
    EngineLists& lists_;
    QString program_;
    MessageBoxSink messageBox_;
    std::function<void(const QString&)> reportHook_;
    std::function<void()> helpHook_;
    QString defaultIcon_;
    QString token_;
    QLocalServer* server_ = nullptr;
    QProcess* process_ = nullptr;
    QTimer* helloTimer_ = nullptr;
    QPointer<capture::CaptureChannel> channel_;
    bool greeted_ = false;
    std::vector<capture::Message> queued_;
    int editedId_ = 0;
    bool windowOpen_ = false;
    bool warm_ = false;
};

}  // namespace kv
