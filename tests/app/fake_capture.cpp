// Stands in for korvalen-capture where a test needs the tray side's behaviour without a web
// engine. Like the real one it waits after its window closed, until it is asked to quit.
// KV_FAKE_CAPTURE says what it does when asked to add or edit:
//   save        store an engine (an edit stores the engine it was given) and close
//   save-post   the same with a POST engine whose page is KV_FAKE_CAPTURE_PAGE
//   save-other  ask to change another engine than the one it was given
//   crash       end with a crash
//   token       present a wrong token first
//   report      ask to report the page http://bad.example/ and close
//   help        ask for help and close
//   hold        wait with the window open; a status text then stores an engine and closes
#include "platform/capture_link/capture_channel.h"
#include "platform/capture_link/capture_protocol.h"
#include "search/search_dispatch.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <csignal>
#include <cstdio>

using namespace kv::capture;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray plan = qgetenv("KV_FAKE_CAPTURE");
    auto* socket = new QLocalSocket;
    socket->connectToServer(qEnvironmentVariable(kSocketVariable));
    if (!socket->waitForConnected(10000)) return 2;
    CaptureChannel channel(socket);
    QObject::connect(&channel, &CaptureChannel::Disconnected, &app,
                     [] { QCoreApplication::exit(4); });
    const QString token =
        plan == "token" ? QStringLiteral("guess") : qEnvironmentVariable(kTokenVariable);
    channel.Send({.type = MessageType::Hello, .token = token});

    QObject::connect(&channel, &CaptureChannel::Received, &app, [&](const Message& message) {
        if (message.type == MessageType::Status && plan == "hold") {
            channel.Send(
                {.type = MessageType::Save,
                 .name = "Held",
                 .data1 = QStringLiteral("http://fake.example/?q=") + kv::kQueryPlaceholder});
        } else if (message.type == MessageType::Add || message.type == MessageType::Edit) {
            if (plan == "crash") std::raise(SIGSEGV);
            if (plan == "report") {
                channel.Send({.type = MessageType::Report, .text = "http://bad.example/"});
                channel.Send({.type = MessageType::Closed});
                return;
            }
            if (plan == "help") {
                channel.Send({.type = MessageType::Help});
                channel.Send({.type = MessageType::Closed});
                return;
            }
            if (plan == "hold") return;
            Message save{.type = MessageType::Save};
            save.id = message.type == MessageType::Edit ? message.id + (plan == "save-other") : 0;
            save.name = message.type == MessageType::Edit ? message.name + " 2" : "Fake";
            save.data1 = QStringLiteral("http://fake.example/?q=") + kv::kQueryPlaceholder;
            if (plan == "save-post") {
                save.post = true;
                save.data1 = qEnvironmentVariable("KV_FAKE_CAPTURE_PAGE");
            }
            // "save-fresh" writes the form data afresh, as a new capture of the page does.
            save.data2 = plan == "save-fresh" ? QString() : message.data2;
            save.icon = message.icon;
            channel.Send(save);
        } else if (message.type == MessageType::Saved) {
            std::printf("saved %d %s\n", message.ok, qPrintable(message.text));
            std::fflush(stdout);
            channel.Send({.type = MessageType::Closed});
        } else if (message.type == MessageType::Quit) {
            QCoreApplication::exit(0);
        }
    });
    return app.exec();
}
