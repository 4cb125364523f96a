#include "app/capture_host.h"

#include "platform/capture_link/capture_channel.h"
#include "platform/capture_link/capture_log.h"
#include "platform/paths.h"
#include "search/post_page_reader.h"
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include <utility>

namespace kv {

using capture::CaptureChannel;
using capture::Message;
using capture::MessageType;

namespace {

// A started browser that has not connected by then is taken for hung.
constexpr int kHelloTimeoutMs = 60000;
// How long a browser asked to quit at exit may take before it is killed.
constexpr int kQuitWaitMs = 3000;
// How long a browser let go while the program runs may take: one still building its window
// ends once it finds its connection refused, which on a busy machine takes seconds.
constexpr int kReleaseWaitMs = 20000;

const QString kErrorTitle = QStringLiteral("Korvalen - Error");

QString RandomHex(int bytes) {
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()),
                                          bytes / static_cast<int>(sizeof(quint32)));
    return QString::fromLatin1(random.toHex());
}

}  // namespace

CaptureHost::CaptureHost(EngineStore& store, EngineLists& lists, QString captureProgram,
                         MessageBoxSink messageBox, QObject* parent)
    : QObject(parent),
      store_(store),
      lists_(lists),
      program_(std::move(captureProgram)),
      messageBox_(std::move(messageBox)) {}

CaptureHost::~CaptureHost() {
    // Processes let go and still on their way out end with this object, killed if need be;
    // that is no crash to report.
    for (QProcess* closing : findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        if (closing != process_) closing->disconnect();
    StopProcess();
    if (server_) server_->close();
}

qint64 CaptureHost::ProcessId() const {
    return process_ ? process_->processId() : 0;
}

void CaptureHost::AddEngine() {
    if (!EnsureRunning(true)) return;
    editedId_ = 0;
    windowOpen_ = true;
    Send({.type = MessageType::Add});
}

void CaptureHost::EditEngine(int id) {
    const std::optional<EngineRecord> engine =
        id > 0 ? store_.Catalogue().Engine(id) : std::nullopt;
    if (!engine) {
        qCWarning(lcCapture) << "no engine with ID" << id << "to edit";
        return;
    }
    Message edit{.type = MessageType::Edit, .id = id};
    edit.name = engine->fields.name;
    edit.data2 = engine->fields.data2;
    edit.icon = engine->fields.icon;
    if (!EnsureRunning(true)) return;
    editedId_ = id;
    windowOpen_ = true;
    Send(edit);
}

bool CaptureHost::ShowCaptureStatus(const QString& text) {
    if (!windowOpen_) return false;
    Message status{.type = MessageType::Status};
    status.text = text;
    Send(status);
    return true;
}

void CaptureHost::KeepWarm(bool warm) {
    warm_ = warm;
    if (warm) {
        // A failure here is told by the Add that needs the process.
        (void)EnsureRunning(false);
        return;
    }
    // A capture under way is the user's: its process ends when its window closes.
    if (!windowOpen_) ReleaseProcess();
}

bool CaptureHost::Listen(QString* error) {
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &CaptureHost::AcceptConnection);
    }
    // A server left listening by a process that never connected is closed first: each process
    // gets a socket of its own.
    server_->close();
    const QString folder = RuntimeFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("no private folder for its connection could be had.");
        return false;
    }
    const QString path = folder + QStringLiteral("/korvalen-capture-") + RandomHex(8);
    if (!server_->listen(path)) {
        *error = QStringLiteral("its connection could not be set up at %1 (%2).")
                     .arg(path, server_->errorString());
        return false;
    }
    return true;
}

bool CaptureHost::EnsureRunning(bool tellUser) {
    if (process_) return true;
    QString error;
    if (!Listen(&error)) {
        qCWarning(lcCapture) << "cannot listen for the capture browser:" << error;
        if (tellUser) {
            messageBox_(QMessageBox::Critical, kErrorTitle,
                        QStringLiteral("The capture browser cannot be opened: ") + error);
        }
        return false;
    }
    token_ = RandomHex(16);
    greeted_ = false;
    queued_.clear();

    process_ = new QProcess(this);
    process_->setProgram(program_);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(capture::kSocketVariable), server_->fullServerName());
    environment.insert(QLatin1String(capture::kTokenVariable), token_);
    process_->setProcessEnvironment(environment);
    connect(process_, &QProcess::finished, this, &CaptureHost::ProcessEnded);
    process_->start();
    if (!process_->waitForStarted()) {
        const QString reason = process_->errorString();
        qCWarning(lcCapture) << "cannot start" << program_ << reason;
        process_->deleteLater();
        process_ = nullptr;
        server_->close();
        if (tellUser) {
            messageBox_(QMessageBox::Critical, kErrorTitle,
                        QStringLiteral("The capture browser cannot be started: ") + reason);
        }
        return false;
    }
    if (!helloTimer_) {
        helloTimer_ = new QTimer(this);
        helloTimer_->setSingleShot(true);
        connect(helloTimer_, &QTimer::timeout, this, [this] {
            qCWarning(lcCapture) << "the capture browser did not connect in time";
            StopProcess();
            Lost(QStringLiteral("The capture browser did not start in time."));
        });
    }
    helloTimer_->start(kHelloTimeoutMs);
    return true;
}

void CaptureHost::Send(const Message& message) {
    if (greeted_ && channel_) {
        // A failed send is logged by the channel. It fails only when the connection has ended,
        // and the end of the capture process then tells the user what was lost.
        (void)channel_->Send(message);
        return;
    }
    queued_.push_back(message);
}

void CaptureHost::AcceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (channel_ || !process_) {
            qCWarning(lcCapture) << "refusing a second connection to the capture socket";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        channel_ = new CaptureChannel(socket, this);
        connect(channel_, &CaptureChannel::Received, this, &CaptureHost::Receive);
        connect(channel_, &CaptureChannel::Disconnected, this, [this] {
            if (channel_) channel_->deleteLater();
            channel_ = nullptr;
            greeted_ = false;
            // The process's end tells whether this was a crash; a closed window said so first.
        });
    }
}

void CaptureHost::Receive(const Message& message) {
    if (!greeted_) {
        if (message.type != MessageType::Hello || message.token != token_) {
            qCWarning(lcCapture) << "the capture connection did not start with our token";
            if (channel_) channel_->deleteLater();
            channel_ = nullptr;
            return;
        }
        greeted_ = true;
        if (helloTimer_) helloTimer_->stop();
        // The process is connected: nothing else is to connect, and no socket file is left in
        // the runtime folder should this program end without cleaning up.
        server_->close();
        for (const Message& queued : std::exchange(queued_, {})) Send(queued);
        emit Connected();
        return;
    }
    switch (message.type) {
        case MessageType::Save:
            Store(message);
            break;
        case MessageType::Closed:
            EndWindow();
            // While the manager is open the process waits, hidden, for the next window.
            if (!warm_) ReleaseProcess();
            break;
        case MessageType::Report:
            if (reportHook_) reportHook_(message.text);
            break;
        case MessageType::Help:
            if (helpHook_) helpHook_();
            break;
        default:
            qCWarning(lcCapture) << "the capture browser sent a message meant for it";
            break;
    }
}

void CaptureHost::Store(const Message& message) {
    Message reply{.type = MessageType::Saved};
    // The capture program hosts the pages it learns from: what it sends is checked as any page
    // is before it is kept, since the browser is handed the stored page as it is.
    if (message.post) {
        if (const std::optional<QString> target = NonWebFormTarget(message.data1)) {
            qCWarning(lcCapture) << "refused a captured search page that sends its form to"
                                 << *target;
            reply.text = QStringLiteral(
                             "This search sends its form to an address that is not a web "
                             "address (http or https) and was not stored: %1")
                             .arg(*target);
            Send(reply);
            return;
        }
    }
    const QString icon = message.icon.isEmpty() ? defaultIcon_ : message.icon;
    int storedId = 0;
    if (message.id == 0) {
        storedId = lists_.AddEngineRecordWithNextOrder(message.name, message.data1, message.data2,
                                                       message.post, icon);
    } else if (message.id == editedId_) {
        // The capture writes the form data afresh; the keywords stay as the store has them now
        // (the manager may have changed them while the page was open).
        const std::optional<EngineRecord> stored = store_.Catalogue().Engine(message.id);
        const QString data2 =
            stored ? WithEngineKeywords(message.data2, EngineKeywords(stored->fields.data2))
                   : message.data2;
        if (lists_.UpdateEngineRecord(message.id, message.name, message.data1, data2, message.post,
                                      icon))
            storedId = message.id;
    } else {
        qCWarning(lcCapture) << "the capture browser asked to change engine" << message.id
                             << "which is not open for editing";
        reply.text = QStringLiteral("This search is not open for editing any more.");
    }
    reply.ok = storedId != 0;
    if (!reply.ok && reply.text.isEmpty()) {
        reply.text = store_.Catalogue().LastError().description;
        if (reply.text.isEmpty()) reply.text = store_.LastError().description;
        if (reply.text.isEmpty()) reply.text = QStringLiteral("The search could not be stored.");
        qCWarning(lcCapture) << "storing the captured engine failed:" << reply.text;
    }
    Send(reply);
    if (reply.ok) {
        editedId_ = 0;
        emit EngineStored(storedId);
    }
}

void CaptureHost::EndWindow() {
    const bool wasOpen = windowOpen_;
    windowOpen_ = false;
    editedId_ = 0;
    if (wasOpen) emit WindowClosed();
}

void CaptureHost::Lost(const QString& reason) {
    if (windowOpen_) {
        messageBox_(QMessageBox::Warning, kErrorTitle,
                    reason + QStringLiteral(" The search you were adding or editing was not "
                                            "stored."));
    }
    EndWindow();
}

void CaptureHost::ProcessEnded(int exitCode, QProcess::ExitStatus status) {
    if (status == QProcess::CrashExit || exitCode != 0)
        qCWarning(lcCapture) << "the capture browser ended with" << exitCode
                             << (status == QProcess::CrashExit ? "(crash)" : "");
    // A window that closed says so just before its process ends; that word may still be
    // waiting on the socket when the end is noticed.
    if (channel_) channel_->ReadPending();
    if (!process_) return;
    process_->deleteLater();
    process_ = nullptr;
    helloTimer_->stop();
    if (channel_) channel_->deleteLater();
    channel_ = nullptr;
    greeted_ = false;
    queued_.clear();
    Lost(QStringLiteral("The capture browser stopped unexpectedly."));
}

void CaptureHost::ReleaseProcess() {
    if (!process_) return;
    QProcess* closing = std::exchange(process_, nullptr);
    closing->disconnect(this);
    connect(closing, &QProcess::finished, closing, [closing](int, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit)
            qCWarning(lcCapture) << "the capture browser crashed on its way out";
        closing->deleteLater();
    });
    QTimer::singleShot(kReleaseWaitMs, closing, [closing] {
        qCWarning(lcCapture) << "the capture browser did not end when asked to";
        closing->kill();
    });
    // A process that has not connected yet hears of it by its connection being refused.
    if (channel_ && greeted_) (void)channel_->Send({.type = MessageType::Quit});
    if (server_) server_->close();
    if (helloTimer_) helloTimer_->stop();
    if (channel_) channel_->deleteLater();
    channel_ = nullptr;
    greeted_ = false;
    queued_.clear();
}

void CaptureHost::StopProcess() {
    if (!process_) return;
    QProcess* process = process_;
    process->disconnect(this);
    process_ = nullptr;
    // The process is killed below when the word does not reach it.
    if (channel_ && greeted_) (void)channel_->Send({.type = MessageType::Quit});
    if (!process->waitForFinished(kQuitWaitMs)) {
        process->kill();
        process->waitForFinished(kQuitWaitMs);
    }
    delete process;
    if (server_) server_->close();
    if (helloTimer_) helloTimer_->stop();
    if (channel_) delete channel_;
    channel_ = nullptr;
    greeted_ = false;
}

}  // namespace kv
