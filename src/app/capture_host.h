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

// The tray program's side of the capture browser. The browser runs as its own process, started
// when the user adds or edits an engine and ended when its window closes, so the tray program
// never loads the web engine. This side keeps the store: it hands the browser the engine to
// edit and writes the engine the browser captured. A browser that crashes or goes silent costs
// the user the capture, never the tray program.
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

    // The engine open for editing, or 0; the search manager refuses to remove it.
    int EditedEngineId() const { return editedId_; }
    bool IsWindowOpen() const { return windowOpen_; }
    // Puts `text` into the capture window's status bar; false when no capture window is open.
    [[nodiscard]] bool ShowCaptureStatus(const QString& text);
    // Called with a page's address when the user asks to report it as incompatible.
    void SetReportHook(std::function<void(const QString& address)> hook) {
        reportHook_ = std::move(hook);
    }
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
    [[nodiscard]] bool EnsureRunning();
    void Send(const capture::Message& message);
    void AcceptConnection();
    void Receive(const capture::Message& message);
    void Store(const capture::Message& message);
    void ProcessEnded(int exitCode, QProcess::ExitStatus status);
    // The window is gone without having said so: tells the user, forgets the edit.
    void Lost(const QString& reason);
    void EndWindow();
    // The browser ends its process once its window has closed: lets that one go, so that the
    // next window starts a new one instead of going to a process on its way out.
    void ReleaseClosingProcess();
    void StopProcess();

    EngineStore& store_;
    EngineLists& lists_;
    QString program_;
    MessageBoxSink messageBox_;
    std::function<void(const QString&)> reportHook_;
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
};

}  // namespace kv
