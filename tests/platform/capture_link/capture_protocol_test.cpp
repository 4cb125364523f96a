/*
 * Checks the line-based capture message format and the channel that reads it off a local socket.
 * The first two tests send every message type through EncodeMessage and back through
 * DecodeMessage, then feed DecodeMessage lines it must refuse. The fixture connects a client
 * socket to a server listening in a temporary folder and wraps the accepted end in a
 * CaptureChannel. Bytes written to near_ then come out as Received signals or end the connection.
 */
#include "platform/capture_link/capture_protocol.h"
#include "platform/capture_link/capture_channel.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::capture {
namespace {

// The name has non-ASCII letters, quotes and a newline, so the encoder must escape them to keep
// the whole message on one line.
TEST(CaptureProtocolTest, EveryMessageComesBackAsItWasSent) {
    Message save{.type = MessageType::Save, .id = 7};
    save.name = QString::fromUtf8("Ünï \"quoted\"\nline");
    save.data1 = "<html>%^#*)(!*@^$*</html>";
    save.data2 = "QQ==";
    save.post = true;
    save.icon = "bHQAAA==";
    const Message messages[] = {
        {.type = MessageType::Hello, .token = "abc"},
        {.type = MessageType::Add},
        {.type = MessageType::Edit, .id = 3, .name = "n", .data2 = "d", .icon = ""},
        {.type = MessageType::Status, .text = "busy"},
        {.type = MessageType::Saved, .text = "disk full", .ok = false},
        {.type = MessageType::Saved, .text = "", .ok = true},
        {.type = MessageType::Quit},
        save,
        {.type = MessageType::Closed},
        {.type = MessageType::Report, .text = "http://x.example/"},
        {.type = MessageType::Help},
    };
    // Each field is compared on its own, so a field dropped or defaulted in either direction is
    // reported by name.
    for (const Message& sent : messages) {
        const QByteArray line = EncodeMessage(sent);
        ASSERT_TRUE(line.endsWith('\n'));
        ASSERT_EQ(line.count('\n'), 1) << "one message is one line";
        // chopped(1) removes the trailing newline before decoding, which is how a line reaches
        // DecodeMessage after it has been split off a stream.
        const std::optional<Message> got = DecodeMessage(line.chopped(1));
        ASSERT_TRUE(got) << line.constData();
        EXPECT_EQ(got->type, sent.type);
        EXPECT_EQ(got->token, sent.token);
        EXPECT_EQ(got->id, sent.id);
        EXPECT_EQ(got->name, sent.name);
        EXPECT_EQ(got->data1, sent.data1);
        EXPECT_EQ(got->data2, sent.data2);
        EXPECT_EQ(got->post, sent.post);
        EXPECT_EQ(got->icon, sent.icon);
        EXPECT_EQ(got->text, sent.text);
        EXPECT_EQ(got->ok, sent.ok);
    }
}

// Each line is wrong in exactly one way: it is empty, not JSON, not an object, has an unknown
// type, lacks a field or has one of the wrong type, or has an id that is negative, fractional or
// too big for an integer.
TEST(CaptureProtocolTest, MalformedMessagesAreRefused) {
    const char* lines[] = {
        "",
        "not json",
        "[1,2]",
        R"({"type":"launch"})",
        R"({"type":"hello"})",
        R"({"type":"hello","token":5})",
        R"({"type":"status","text":null})",
        R"({"type":"edit","id":"3","name":"n","data2":"d","icon":""})",
        R"({"type":"edit","id":-1,"name":"n","data2":"d","icon":""})",
        R"({"type":"edit","id":1.5,"name":"n","data2":"d","icon":""})",
        R"({"type":"edit","id":1e20,"name":"n","data2":"d","icon":""})",
        R"({"type":"save","id":0,"name":"n","data1":"t","data2":"d","post":"yes","icon":""})",
        R"({"type":"saved","ok":1,"text":""})",
    };
    for (const char* line : lines) EXPECT_FALSE(DecodeMessage(line)) << line;
}

// A connected pair of local sockets, the far end wrapped in a channel.
class ChannelTest : public ::testing::Test {
protected:
    // Order matters here. The server must listen before near_ connects, and the connection must be
    // accepted before nextPendingConnection can hand it to the channel.
    void SetUp() override {
        ASSERT_TRUE(server_.listen(dir_.filePath("s")));
        near_.connectToServer(dir_.filePath("s"));
        ASSERT_TRUE(near_.waitForConnected(5000));
        ASSERT_TRUE(server_.waitForNewConnection(5000));
        channel_ = std::make_unique<CaptureChannel>(server_.nextPendingConnection());
    }
    // Pumps events until the spy has a signal or the socket pair is idle for good.
    static bool WaitFor(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(5000); }

    QTemporaryDir dir_;
    QLocalServer server_;
    QLocalSocket near_;
    std::unique_ptr<CaptureChannel> channel_;
};

TEST_F(ChannelTest, MessagesSplitAcrossWritesArriveWhole) {
    QSignalSpy received(channel_.get(), &CaptureChannel::Received);
    const QByteArray two = EncodeMessage({.type = MessageType::Add}) +
                           EncodeMessage({.type = MessageType::Status, .text = "x"});
    // The first five bytes end inside the first message. processEvents lets the channel read that
    // fragment on its own before the rest arrives, so the channel must keep a partial line until
    // its newline comes.
    near_.write(two.left(5));
    near_.flush();
    QCoreApplication::processEvents();
    near_.write(two.mid(5));
    near_.flush();
    // Waits until both messages have arrived, or until five seconds pass with no new signal.
    while (received.count() < 2 && received.wait(5000)) {
    }
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(1).at(0).value<Message>().text, "x");
}

// There are two bad inputs: a complete line that fails to decode, and more than kMaxMessageBytes
// of bytes with no newline. In both cases the valid Add written after it must never be delivered.
// The channel must also end up disconnected and refuse to send.
TEST_F(ChannelTest, ABadOrEndlessLineEndsTheConnection) {
    for (const QByteArray& bad :
         {QByteArray("{\"type\":\"nope\"}\n"), QByteArray(kMaxMessageBytes + 10, 'a')}) {
        // A fresh connection for each case.
        channel_.reset();
        near_.abort();
        server_.close();
        // SetUp runs again by hand: it listens on the same path and builds a new channel for this
        // case.
        SetUp();
        QSignalSpy received(channel_.get(), &CaptureChannel::Received);
        QSignalSpy dropped(channel_.get(), &CaptureChannel::Disconnected);
        near_.write(bad);
        near_.write(EncodeMessage({.type = MessageType::Add}));
        near_.flush();
        ASSERT_TRUE(WaitFor(dropped));
        EXPECT_EQ(received.count(), 0);
        EXPECT_FALSE(channel_->IsConnected());
        EXPECT_FALSE(channel_->Send({.type = MessageType::Add}));
    }
}

}  // namespace
}  // namespace kv::capture
