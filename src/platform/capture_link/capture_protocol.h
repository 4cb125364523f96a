#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The messages the tray program and the capture browser exchange over their local socket: one
// JSON object per line, each with a "type" and the fields that type needs. The tray program is
// the only writer of the engine store; the capture browser only asks it to store an engine.
namespace kv::capture {

// A line longer than this ends the connection: no message of ours comes near it (a POST page
// and an icon blob are a few tens of kilobytes).
inline constexpr qsizetype kMaxMessageBytes = 4 * 1024 * 1024;

// The environment variable that hands the capture process its socket's path, and the one that
// carries the secret it must present first.
inline constexpr char kSocketVariable[] = "KV_CAPTURE_SOCKET";
inline constexpr char kTokenVariable[] = "KV_CAPTURE_TOKEN";

enum class MessageType {
    // capture -> tray, first message: the token the tray program handed out.
    Hello,
    // tray -> capture
    Add,
    Edit,
    Status,
    Saved,
    Quit,
    // capture -> tray
    Save,
    Closed,
    Report,
    // The user asked for help in the capture window: the tray program shows its tutorial.
    Help,
};

struct Message {
    MessageType type = MessageType::Hello;
    QString token{};    // Hello
    int id = 0;         // Edit, Save (edit mode: the engine's ID; 0 when adding)
    QString name{};     // Edit, Save
    QString data1{};    // Save
    QString data2{};    // Edit, Save
    bool post = false;  // Save
    QString icon{};     // Edit, Save: an icon blob, empty for none
    QString text{};     // Status: status text; Saved: the error, empty on success; Report: address
    bool ok = false;    // Saved
};

// One line of the wire format, with its trailing line feed.
QByteArray EncodeMessage(const Message& message);
// The message a line holds (without its line feed); nothing when it is not valid JSON, names an
// unknown type or lacks a field of the right kind. The reason goes to the log.
[[nodiscard]] std::optional<Message> DecodeMessage(const QByteArray& line);

}  // namespace kv::capture
