#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What another start of the program (`korvalen --toggle`, `korvalen --search`) asks of the
// running instance over its local socket: one JSON object per line each way, a request and
// its reply, then the connection ends.
namespace kv {

// A line longer than this is refused: a request holds a few words and an engine name, or the
// sources of an import.
inline constexpr qsizetype kMaxInstanceLineBytes = 16 * 1024;
// A reply may be longer: an import's says a line for each engine of every source.
inline constexpr qsizetype kMaxInstanceReplyBytes = 8 * 1024 * 1024;

struct InstanceRequest {
    // Manage and Settings open the search manager and the settings dialog; Import adds the
    // engines of other browsers and of OpenSearch files.
    enum class Command { Toggle, Search, Manage, Settings, Import };
    Command command = Command::Toggle;
    QString words{};   // Search: the keywords, never blank
    QString engine{};  // Search: the engine's listed name; empty for the search box's choice
    // Import: "firefox", "chromium" or an OpenSearch file's absolute path, never none.
    QStringList sources{};
    bool dryRun = false;  // Import: say what would be done, store nothing
    bool rename = false;  // Import: add an engine whose name is taken under a free one
};

struct InstanceReply {
    bool ok = false;
    // Why the request failed, for the user; empty on success. A request that succeeded in
    // part may tell here what failed.
    QString error{};
    // What the command has to say on the standard output (an import's lines); often empty.
    QString output{};
};

// One line of the wire format, with its trailing line feed.
QByteArray EncodeRequest(const InstanceRequest& request);
QByteArray EncodeReply(const InstanceReply& reply);
// The request a line (without its line feed) holds; nothing, with the reason in *error, when
// it is not a JSON object, names an unknown command or lacks a field of the right kind.
[[nodiscard]] std::optional<InstanceRequest> DecodeRequest(const QByteArray& line, QString* error);
[[nodiscard]] std::optional<InstanceReply> DecodeReply(const QByteArray& line);

// Collects one line from the bytes of a connection, refusing lines over its limit
// (kMaxInstanceLineBytes unless told) before they are held whole.
class InstanceLineReader {
public:
    explicit InstanceLineReader(qsizetype maxBytes = kMaxInstanceLineBytes) : max_(maxBytes) {}
    enum class State { Incomplete, Complete, TooLong };
    // Takes more bytes; once Complete or TooLong, further bytes are ignored.
    State Add(const QByteArray& bytes);
    State Current() const { return state_; }
    // The line without its line feed, once Complete.
    const QByteArray& Line() const { return line_; }

private:
    QByteArray line_;
    State state_ = State::Incomplete;
    qsizetype max_;
};

}  // namespace kv
