// The running instance's command socket against a real local socket: requests reach the
// handler and replies come back; broken, oversized and silent connections are refused.
#include "platform/instance/instance_client.h"
#include "platform/instance/instance_server.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <vector>

namespace kvtest {
namespace {

using kv::InstanceAnswer;
using kv::InstanceReply;
using kv::InstanceRequest;

// Pumps the event loop, so the server in this thread can serve, until `result` is ready.
template <typename T>
T Await(std::future<T>& result) {
    // If the thirty seconds run out, get() below still blocks until the worker thread ends, but it
    // no longer pumps events, so a worker waiting on this thread's server then depends on its own
    // timeout.
    const QDeadlineTimer deadline(30000);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           !deadline.hasExpired()) {
        // The server lives in this thread and can accept, read and reply only while events are
        // processed here; the 10 ms cap keeps the future checked often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return result.get();
}

// Each test gets a server whose handler counts and records requests and refuses only the engine
// "Nope". Clients reach it from worker threads (Ask, SendRaw) or through raw non-blocking sockets
// owned by the fixture (ConnectRaw), while this thread pumps events so that the server can answer.
class InstanceSocketTest : public testing::Test {
protected:
    QString SocketPath() const { return TempHome::Current().RuntimeDir() + "/Korvalen.socket"; }

    // AskInstance blocks, so it runs on a worker thread. The path, the request and the timeout are
    // captured by value, so the worker reads nothing from the fixture.
    InstanceAnswer Ask(const InstanceRequest& request, int timeoutMs = 10000) {
        std::future<InstanceAnswer> answer =
            std::async(std::launch::async, [path = SocketPath(), request, timeoutMs] {
                return kv::AskInstance(path, request, timeoutMs);
            });
        return Await(answer);
    }

    // Sends raw bytes as some other program might and gives the line that comes back. With a
    // `piece` size the bytes go in pieces of that size, with a pause after each so that the
    // server reads them one by one.
    QByteArray SendRaw(const QByteArray& bytes, qsizetype piece = 0) {
        // The QLocalSocket is created inside the worker, so its blocking waits run there and not
        // on the thread that serves.
        std::future<QByteArray> reply = std::async(std::launch::async, [this, bytes, piece] {
            QLocalSocket socket;
            socket.connectToServer(SocketPath());
            if (!socket.waitForConnected(10000)) return QByteArray("not connected");
            // For example, 10 bytes with a piece of 4 are written as 4, 4 and 2 bytes; with no
            // piece the whole message goes in one write.
            const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(bytes.size(), 1);
            for (qsizetype at = 0; at < bytes.size(); at += step) {
                socket.write(bytes.mid(at, step));
                socket.waitForBytesWritten(10000);
                if (piece > 0) QThread::msleep(50);
            }
            QByteArray received;
            // Reads until a line feed arrives, or until 10 s pass with nothing new or the server
            // disconnects; a server that closes without writing gives an empty result.
            while (!received.contains('\n') && socket.waitForReadyRead(10000))
                received += socket.readAll();
            // Bytes that arrived together with the line feed, or after it, are appended as well.
            return received + socket.readAll();
        });
        return Await(reply);
    }

    // A client socket of this thread, so that many can be open while the server has not
    // served yet; -1 when the connection was refused, as by a full listen queue.
    int ConnectRaw() {
        // Non-blocking, so recv in AwaitReplies returns EAGAIN instead of waiting, and a connect
        // that the listen queue cannot take fails at once.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(SocketPath());
        // size()+1 also copies the terminating zero that QByteArray keeps after its data.
        std::memcpy(address.sun_path, path.constData(), path.size() + 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        // Kept so that TearDown closes the descriptor even when an assertion ends the test early.
        clients_.push_back(fd);
        return fd;
    }

    // Serves while waiting for every one of `fds` to get a whole line and to be closed by the
    // server; gives the lines, an empty one for a client that got none in time.
    std::vector<QByteArray> AwaitReplies(const std::vector<int>& fds, int* peakLive = nullptr) {
        // lines[i] and closed[i] belong to fds[i], so the replies come back in the same order as
        // the clients.
        std::vector<QByteArray> lines(fds.size());
        std::vector<bool> closed(fds.size(), false);
        const QDeadlineTimer deadline(30000);
        qsizetype open = static_cast<qsizetype>(fds.size());
        while (open > 0 && !deadline.hasExpired()) {
            // 5 ms slices give the server time to accept, read and answer between the polls of the
            // clients.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Sampled once per slice, so a peak that rises and falls within a slice is not seen.
            if (peakLive) *peakLive = std::max(*peakLive, server.LiveConnections());
            for (size_t i = 0; i < fds.size(); ++i) {
                char buffer[1024];
                ssize_t got = 0;
                // Drains whatever is waiting: recv returns 0 once the server has closed and -1
                // with EAGAIN when nothing more has come yet.
                while (!closed[i] && (got = ::recv(fds[i], buffer, sizeof buffer, 0)) > 0)
                    lines[i].append(buffer, got);
                // A client is done at end of stream or on any error other than EAGAIN, such as a
                // reset; EAGAIN alone means keep waiting.
                if (!closed[i] && (got == 0 || (got < 0 && errno != EAGAIN))) {
                    closed[i] = true;
                    --open;
                }
            }
        }
        // Clients still open when the deadline passes keep whatever part they got, which may be
        // empty.
        return lines;
    }

    void TearDown() override {
        for (const int fd : clients_) ::close(fd);
    }

    std::vector<int> clients_;
    // handledCount counts the handler's calls. handled keeps the last request and stays empty
    // while the handler has never run, which the refusal tests check.
    int handledCount = 0;
    std::optional<InstanceRequest> handled;
    // Declared last, so it is destroyed first, before the fields its handler writes to.
    kv::InstanceServer server{[this](const InstanceRequest& request) {
        ++handledCount;
        handled = request;
        // The handler's only refusal, which gives the first test a failing reply to carry back to
        // the client.
        if (request.engine == "Nope") return InstanceReply{false, "Unknown engine \"Nope\"."};
        return InstanceReply{true, {}};
    }};
};

TEST_F(InstanceSocketTest, RequestsReachTheHandlerAndItsReplyComesBack) {
    ASSERT_TRUE(server.Listen(SocketPath()));

    // Ask returns only after the reply, and the handler runs before the reply is sent, so handled
    // is already set here.
    InstanceAnswer answer = Ask({InstanceRequest::Command::Toggle});
    ASSERT_EQ(answer.status, InstanceAnswer::Status::Answered) << answer.error.toStdString();
    EXPECT_TRUE(answer.reply.ok);
    ASSERT_TRUE(handled);
    EXPECT_EQ(handled->command, InstanceRequest::Command::Toggle);

    // A quote, a line feed and a non-ASCII letter in the words check that encoding keeps them
    // intact, and that the embedded line feed does not end the request line early.
    answer = Ask({InstanceRequest::Command::Search, "a \"b\"\n\u00e9", "Nope"});
    ASSERT_EQ(answer.status, InstanceAnswer::Status::Answered);
    EXPECT_FALSE(answer.reply.ok);
    EXPECT_EQ(answer.reply.error, "Unknown engine \"Nope\".");
    EXPECT_EQ(handled->command, InstanceRequest::Command::Search);
    EXPECT_EQ(handled->words, "a \"b\"\n\u00e9");
    EXPECT_EQ(handled->engine, "Nope");
}

TEST_F(InstanceSocketTest, TakesOverTheSocketFileOfAnInstanceThatDied) {
    // A crashed instance leaves its bound socket file behind, with nobody listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(SocketPath());
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    // Binding alone creates the socket file; closing without listening leaves a file on which no
    // one accepts.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(SocketPath()));

    // Listen has to clear the stale file, because binding to a path whose file already exists
    // fails.
    ASSERT_TRUE(server.Listen(SocketPath()));
    EXPECT_TRUE(Ask({InstanceRequest::Command::Toggle}).reply.ok);
}

TEST_F(InstanceSocketTest, TheSocketFileIsTheOwnersAloneAndGoesWithTheServer) {
    const QDir folder(TempHome::Current().RuntimeDir());
    // Hidden and System make dot files and socket files count as well.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList before = folder.entryList(all);
    ASSERT_TRUE(server.Listen(SocketPath()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(SocketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may connect: 0700 on the socket itself, whatever the umask was.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    // Nothing else is left in the folder by the way the socket was made.
    QStringList expected = before;
    expected << "Korvalen.socket";
    expected.sort();
    // Sorting both lists lets the comparison ignore directory order.
    EXPECT_EQ(folder.entryList(all, QDir::Name), expected);

    {
        // The inner scope destroys the second server before the checks below.
        kv::InstanceServer second([](const InstanceRequest&) { return InstanceReply{true, {}}; });
        ASSERT_TRUE(second.Listen(TempHome::Current().RuntimeDir() + "/Second.socket"));
    }
    // Destroying a server removes only its own socket file; the first server's file and its
    // service remain.
    EXPECT_FALSE(QFile::exists(TempHome::Current().RuntimeDir() + "/Second.socket"));
    EXPECT_TRUE(Ask({InstanceRequest::Command::Toggle}).reply.ok) << "the first still serves";
}

TEST_F(InstanceSocketTest, TellsWhyItCannotListen) {
    const QString missing = TempHome::Current().RuntimeDir() + "/no-such-folder/Korvalen.socket";
    EXPECT_FALSE(server.Listen(missing));
    EXPECT_TRUE(server.ErrorString().contains("no-such-folder"))
        << server.ErrorString().toStdString();
    // The error names the path and gives the system's text for a missing file.
    EXPECT_TRUE(server.ErrorString().contains(QString::fromLocal8Bit(std::strerror(ENOENT))));

    // The folder path plus 121 more characters is longer than a Unix socket path may be, so
    // listening has to fail before any file is made.
    const QString tooLong = TempHome::Current().RuntimeDir() + "/" + QString(120, 'x');
    EXPECT_FALSE(server.Listen(tooLong));
    EXPECT_FALSE(QFile::exists(tooLong));
    EXPECT_FALSE(server.ErrorString().isEmpty());

    // Each failed Listen must leave the server able to listen again.
    ASSERT_TRUE(server.Listen(SocketPath())) << "a failure leaves the server able to listen";
    EXPECT_TRUE(Ask({InstanceRequest::Command::Toggle}).reply.ok);
}

TEST_F(InstanceSocketTest, RefusesBrokenAndOversizedRequestsWithoutActing) {
    ASSERT_TRUE(server.Listen(SocketPath()));
    const struct {
        QByteArray bytes;
        const char* errorPart;
        qsizetype piece = 0;
    } cases[] = {
        {"not json\n", "not valid"},
        {"[1,2]\n", "not valid"},
        {R"({"command":"explode"})"
         "\n",
         "unknown command"},
        {R"({"command":"search","words":"a"})"
         "\n",
         "texts"},
        {R"({"command":"search","words":7,"engine":""})"
         "\n",
         "texts"},
        {R"({"command":"search","words":"  ","engine":""})"
         "\n",
         "needs words"},
        // Longer than any request, and never ended: refused before it is held whole.
        {QByteArray(kv::kMaxInstanceLineBytes + 100, 'x'), "too long"},
        // The limit holds for the whole line, not for each read.
        {QByteArray(kv::kMaxInstanceLineBytes + 4096, 'x'), "too long", 4096},
    };
    // Each case uses a fresh connection, and each must get an error reply, not just a closed
    // connection.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.left(40).toStdString());
        const QByteArray line = SendRaw(c.bytes, c.piece);
        // trimmed drops the line feed before decoding.
        const std::optional<InstanceReply> reply = kv::DecodeReply(line.trimmed());
        ASSERT_TRUE(reply) << line.toStdString();
        EXPECT_FALSE(reply->ok);
        EXPECT_TRUE(reply->error.contains(c.errorPart)) << reply->error.toStdString();
    }
    // No case may reach the handler, not even the ones that parse as JSON.
    EXPECT_FALSE(handled);
    // The server still serves after all that.
    EXPECT_TRUE(Ask({InstanceRequest::Command::Toggle}).reply.ok);
}

TEST_F(InstanceSocketTest, ABurstOfConnectionsIsQueuedAndEveryOneAnswered) {
    ASSERT_TRUE(server.Listen(SocketPath()));
    // All connect before the server takes the first: the system's queue holds them meanwhile.
    constexpr int kBurst = 100;
    std::vector<int> fds;
    // Nothing pumps events until AwaitReplies, so all 100 connections and their requests wait in
    // the system's queue before the server accepts the first one.
    for (int i = 0; i < kBurst; ++i) {
        const int fd = ConnectRaw();
        ASSERT_GE(fd, 0) << "connection " << i << " refused: " << std::strerror(errno);
        const QByteArray request = kv::EncodeRequest({InstanceRequest::Command::Toggle});
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE,
        // which would end the test process.
        ASSERT_EQ(::send(fd, request.constData(), request.size(), MSG_NOSIGNAL), request.size());
        fds.push_back(fd);
    }
    const std::vector<QByteArray> lines = AwaitReplies(fds);
    for (int i = 0; i < kBurst; ++i) {
        const std::optional<InstanceReply> reply = kv::DecodeReply(lines[i].trimmed());
        ASSERT_TRUE(reply) << "connection " << i << ": " << lines[i].toStdString();
        EXPECT_TRUE(reply->ok) << reply->error.toStdString();
    }
    // Every queued request reached the handler exactly once, and no connection stayed open
    // afterwards.
    EXPECT_EQ(handledCount, kBurst);
    EXPECT_EQ(server.LiveConnections(), 0);
}

TEST_F(InstanceSocketTest, ARequestCutOffOrLateGetsAnErrorReply) {
    // 300 ms, which the error texts expected below show as 0.3 seconds.
    server.SetRequestTimeout(300);
    ASSERT_TRUE(server.Listen(SocketPath()));
    const struct {
        const char* name;
        QByteArray bytes;
        // endSending shuts down the write side, so the server sees the end of the stream at once
        // and can complain about the missing line feed; without it, the server waits for its
        // timeout.
        bool endSending;
        const char* errorPart;
    } cases[] = {
        {"ends without a line feed", R"({"command":"toggle"})", true, "line feed"},
        {"ends with nothing sent", "", true, "line feed"},
        {"stops sending midway", R"({"command":"tog)", false, "within 0.3 seconds"},
        {"sends nothing", "", false, "within 0.3 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = ConnectRaw();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, c.bytes.constData(), c.bytes.size(), MSG_NOSIGNAL), c.bytes.size());
        if (c.endSending) {
            ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
        }
        // AwaitReplies pumps events, so the server gets to accept, to time out and to answer this
        // client.
        const QByteArray line = AwaitReplies({fd}).front();
        const std::optional<InstanceReply> reply = kv::DecodeReply(line.trimmed());
        ASSERT_TRUE(reply) << line.toStdString();
        EXPECT_FALSE(reply->ok);
        EXPECT_TRUE(reply->error.contains(c.errorPart)) << reply->error.toStdString();
    }
    EXPECT_FALSE(handled);
    // Every connection is released, whether it was cut off or timed out.
    EXPECT_EQ(server.LiveConnections(), 0);
}

TEST_F(InstanceSocketTest, AFloodOfIdleConnectionsIsBoundedAnsweredAndFreed) {
    // Long enough for the whole flood to be taken before the first connection times out.
    server.SetRequestTimeout(2000);
    ASSERT_TRUE(server.Listen(SocketPath()));
    // 72 more connections than the server keeps at once, so exactly the excess must be turned away
    // as busy.
    constexpr int kFlood = kv::InstanceServer::kMaxConnections + 72;
    std::vector<int> fds;
    for (int i = 0; i < kFlood; ++i) {
        const int fd = ConnectRaw();
        ASSERT_GE(fd, 0) << "connection " << i << " refused: " << std::strerror(errno);
        fds.push_back(fd);
    }
    int peakLive = 0;
    const std::vector<QByteArray> lines = AwaitReplies(fds, &peakLive);
    int late = 0;
    int busy = 0;
    for (int i = 0; i < kFlood; ++i) {
        const std::optional<InstanceReply> reply = kv::DecodeReply(lines[i].trimmed());
        ASSERT_TRUE(reply) << "connection " << i << ": " << lines[i].toStdString();
        EXPECT_FALSE(reply->ok);
        // Connections that were taken in wait for the timeout and get the "within" error; the rest
        // are refused at once with "busy".
        late += reply->error.contains("within") ? 1 : 0;
        busy += reply->error.contains("busy") ? 1 : 0;
    }
    EXPECT_EQ(late, kv::InstanceServer::kMaxConnections);
    EXPECT_EQ(busy, kFlood - kv::InstanceServer::kMaxConnections);
    // The server never holds more live connections than its limit, as far as the per-slice samples
    // show.
    EXPECT_LE(peakLive, kv::InstanceServer::kMaxConnections);
    EXPECT_EQ(server.LiveConnections(), 0);
    // Once the flood is over, the server serves as before.
    EXPECT_TRUE(Ask({InstanceRequest::Command::Toggle}).reply.ok);
}

TEST_F(InstanceSocketTest, TellsNoInstanceFromOneThatDoesNotAnswer) {
    // Nothing listens yet, so the client has to report no instance rather than an instance that
    // did not answer.
    EXPECT_EQ(Ask({InstanceRequest::Command::Toggle}).status, InstanceAnswer::Status::NoInstance);

    // Something listens but never answers, and then something answers nonsense.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(SocketPath()));
    // The QLocalServer accepts but never writes, so the 500 ms client timeout runs out.
    InstanceAnswer answer = Ask({InstanceRequest::Command::Toggle}, 500);
    EXPECT_EQ(answer.status, InstanceAnswer::Status::NoAnswer);
    EXPECT_TRUE(answer.error.contains("did not answer")) << answer.error.toStdString();

    // From now on each connection gets a reply whose ok is a string instead of a boolean, and is
    // then closed.
    QObject::connect(&silent, &QLocalServer::newConnection, [&silent] {
        while (QLocalSocket* socket = silent.nextPendingConnection()) {
            socket->write("{\"ok\":\"yes\"}\n");
            socket->disconnectFromServer();
        }
    });
    answer = Ask({InstanceRequest::Command::Toggle});
    EXPECT_EQ(answer.status, InstanceAnswer::Status::NoAnswer);
    EXPECT_TRUE(answer.error.contains("not valid")) << answer.error.toStdString();
}

// Another user's process, as the server sees it: a connection whose peer is not the admitted
// user is closed without an answer and without acting.
TEST_F(InstanceSocketTest, RefusesAConnectionFromAUserOtherThanTheAdmittedOne) {
    // Only a user ID one above ours is admitted, so our own connections count as another user's.
    server.AdmitOnlyUser(static_cast<long long>(::geteuid()) + 1);
    ASSERT_TRUE(server.Listen(SocketPath()));
    // An empty result means that the server closed the connection without writing anything.
    EXPECT_EQ(SendRaw(R"({"command":"toggle"})"
                      "\n"),
              "");
    EXPECT_FALSE(handled);

    server.AdmitOnlyUser(static_cast<long long>(::geteuid()));
    EXPECT_TRUE(Ask({InstanceRequest::Command::Toggle}).reply.ok);
    // The same server admits our user again after AdmitOnlyUser is called a second time.
    EXPECT_TRUE(handled);
}

TEST_F(InstanceSocketTest, RefusesAnotherUsersProcessEvenThroughAnOpenSocket) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // The private folder normally keeps others out; here folder and socket are opened to all,
    // so only the check of the peer's user ID stands in the way.
    // Outside the test's home, whose folders are closed to others.
    QTemporaryDir open(QStringLiteral("/tmp/kv-peer-XXXXXX"));
    ASSERT_TRUE(open.isValid());
    // The folder is readable by all and the socket writable by all, so only the peer check can
    // stop the other user.
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0755), 0);
    const QString path = open.filePath("Korvalen.socket");
    ASSERT_TRUE(server.Listen(path));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);

    QProcess stranger;
    // runuser starts a Python client as nobody. It prints what it received, and an OSError while
    // sending or reading prints the same empty bytes.
    stranger.start("runuser", {"-u", "nobody", "--", "python3", "-c",
                               "import socket,sys\n"
                               "s=socket.socket(socket.AF_UNIX)\n"
                               "s.connect(sys.argv[1])\n"
                               "try:\n"
                               "  s.sendall(b'{\"command\":\"toggle\"}\\n')\n"
                               "  r=s.recv(1000)\n"
                               "except OSError:\n"
                               "  r=b''\n"
                               "print('reply:', r)\n",
                               path});
    ASSERT_TRUE(stranger.waitForStarted(10000));
    const QDeadlineTimer deadline(30000);
    while (stranger.state() != QProcess::NotRunning && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QByteArray output = stranger.readAllStandardOutput() + stranger.readAllStandardError();
    // Exit code 0 shows that the client itself ran and connected, so an empty reply comes from the
    // server.
    ASSERT_EQ(stranger.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(output.trimmed(), "reply: b''");
    EXPECT_FALSE(handled);
}

TEST(InstanceLineReaderTest, TheLimitHoldsForALineThatComesInPieces) {
    const QByteArray piece(4096, 'x');
    kv::InstanceLineReader atLimit;
    kv::InstanceLineReader overLimit;
    // Both readers get 4096-byte pieces until the limit is held; the size check on atLimit below
    // shows that the limit is a whole number of pieces.
    for (qsizetype held = 0; held < kv::kMaxInstanceLineBytes; held += piece.size()) {
        EXPECT_EQ(atLimit.Add(piece), kv::InstanceLineReader::State::Incomplete);
        EXPECT_EQ(overLimit.Add(piece), kv::InstanceLineReader::State::Incomplete);
    }
    // The line feed itself does not count: a line of exactly the limit is complete.
    EXPECT_EQ(atLimit.Add("\n"), kv::InstanceLineReader::State::Complete);
    EXPECT_EQ(atLimit.Line().size(), kv::kMaxInstanceLineBytes);
    // A single byte over the limit is refused, and a refused reader holds no line.
    EXPECT_EQ(overLimit.Add("x\n"), kv::InstanceLineReader::State::TooLong);
    EXPECT_TRUE(overLimit.Line().isEmpty());
}

TEST(InstancePeerTest, APeerIsKnownByItsUserId) {
    QLocalServer server;
    const QString path = TempHome::Current().RuntimeDir() + "/peer.socket";
    ASSERT_TRUE(server.listen(path));
    QLocalSocket client;
    client.connectToServer(path);
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QLocalSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    // PeerUserId gives the connecting process's user ID, and -1 for a descriptor that is not a
    // socket.
    EXPECT_EQ(kv::PeerUserId(accepted->socketDescriptor()), static_cast<long long>(::geteuid()));
    EXPECT_EQ(kv::PeerUserId(-1), -1);
}

}  // namespace
}  // namespace kvtest
