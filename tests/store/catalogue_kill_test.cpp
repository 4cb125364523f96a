// Kills a process that changes the engines at random moments, again and again: each time the
// store must open, pass SQLite's integrity check, and hold exactly the engines and Orders that
// the changes it finished (and perhaps the one it was in) leave.
//
// The child is forked from the test, without exec: it starts in a millisecond where a new
// program would take a fifth of a second to load. Before each change it writes what it is
// about to do, and after it that it is done, each as one line on a pipe:
//   "A <name>"            add an engine with the next Order
//   "S <name> <name>"     swap the Orders of two engines
//   "R <name>"            remove an engine
//   "D"                   the change is kept; "F" it was refused
// "ready" comes once the store is open.
#include "store/engine_store.h"

#include "support/temp_home.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace kvtest {
namespace {

// Kills aimed for; a loaded machine gets through fewer within the time budget, and the run
// still counts as long as it killed often enough to land inside changes.
constexpr int kKills = 200;
constexpr int kFewestKills = 25;
constexpr qint64 kTimeLimitMs = 120'000;
constexpr int kReadyTimeoutMs = 30'000;
constexpr int kLongestRunMicroseconds = 20'000;

using Engines = std::map<QString, int>;  // name -> Order

// One change the child announced.
struct Change {
    QStringList words;  // "A" name, "R" name or "S" name name

    Engines AppliedTo(Engines engines) const {
        if (words[0] == "A") {
            int highest = 0;
            for (const auto& [name, order] : engines) highest = std::max(highest, order);
            engines[words[1]] = highest + 1;
        } else if (words[0] == "R") {
            engines.erase(words[1]);
        } else if (words[0] == "S") {
            std::swap(engines[words[1]], engines[words[2]]);
        }
        return engines;
    }
};

std::optional<Engines> ReadEngines(const QString& path) {
    kv::EngineStore store;
    if (!store.OpenStore(path)) return std::nullopt;
    Engines engines;
    for (const kv::ListedEngine& engine : store.Catalogue().EnginesByOrder())
        engines[engine.name] = engine.order;
    store.CloseStore();
    return engines;
}

QString IntegrityCheck(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    QString result;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

QString Describe(const Engines& engines) {
    QStringList parts;
    for (const auto& [name, order] : engines) parts << QStringLiteral("%1=%2").arg(name).arg(order);
    return parts.join(' ');
}

void Say(int fd, const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // Unbuffered, so that everything said before a kill reaches the test.
    if (write(fd, bytes.constData(), bytes.size()) != bytes.size()) _exit(3);
}

// The child's work: changes the engines through the catalogue until it is killed.
[[noreturn]] void Churn(const QString& path, int fd) {
    kv::EngineStore store;
    if (!store.OpenStore(path)) _exit(1);
    kv::EngineCatalogue& catalogue = store.Catalogue();
    Say(fd, QStringLiteral("ready"));

    std::mt19937 random(static_cast<unsigned>(getpid()));
    for (int serial = 0;; ++serial) {
        const std::vector<kv::ListedEngine> engines = catalogue.EnginesByOrder();
        const auto pick = [&] {
            return engines[std::uniform_int_distribution<size_t>(0, engines.size() - 1)(random)];
        };
        const int choice = std::uniform_int_distribution<int>(0, 9)(random);
        bool kept = false;
        if (engines.size() < 4 || (choice < 3 && engines.size() < 40)) {
            const QString name = QStringLiteral("p%1_%2").arg(getpid()).arg(serial);
            Say(fd, QStringLiteral("A ") + name);
            kept = catalogue.AddWithNextOrder({name, QStringLiteral("http://127.0.0.1/?q=x"),
                                               QString(), false, QString(300, 'i')}) != 0;
        } else if (choice < 5) {
            const kv::ListedEngine removed = pick();
            Say(fd, QStringLiteral("R ") + removed.name);
            kept = catalogue.Remove(removed.id);
        } else {
            const kv::ListedEngine a = pick();
            kv::ListedEngine b = pick();
            while (b.id == a.id) b = pick();
            Say(fd, QStringLiteral("S %1 %2").arg(a.name, b.name));
            kept = catalogue.SwapOrders(a.id, b.id);
        }
        Say(fd, kept ? QStringLiteral("D") : QStringLiteral("F"));
    }
}

// The child's process and the reading end of its output.
class Child {
public:
    explicit Child(const QString& path) {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(pipe[0]);
            Churn(path, pipe[1]);
        }
        ::close(pipe[1]);
        output_ = pipe[0];
    }
    ~Child() {
        Kill();
        if (output_ >= 0) ::close(output_);
    }

    // Reads until the child said "ready"; false when it ended or stayed silent instead.
    bool WaitReady() {
        while (!text_.contains("ready\n")) {
            pollfd wait{output_, POLLIN, 0};
            if (pid_ < 0 || poll(&wait, 1, kReadyTimeoutMs) <= 0 || !ReadSome()) return false;
        }
        return true;
    }

    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    // Everything the child said after "ready", once it is dead.
    QStringList Lines() {
        while (ReadSome()) {
        }
        return QString::fromUtf8(text_.mid(text_.indexOf("ready\n") + 6)).split('\n');
    }

private:
    bool ReadSome() {
        char buffer[4096];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;
        text_.append(buffer, n);
        return true;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    QByteArray text_;
};

TEST(CatalogueKill, EveryKillLeavesAStateThatAFinishedChangeLeaves) {
    const QString path = TempHome::Current().StorePath();
    {
        kv::EngineStore store;
        ASSERT_TRUE(store.CreateStore(path, [&store] {
            for (int i = 1; i <= 10; ++i) {
                if (store.Catalogue().Add({QStringLiteral("start%1").arg(i), {}, {}, false, {}},
                                          i) == 0)
                    return false;
            }
            return true;
        }));
    }
    std::optional<Engines> engines = ReadEngines(path);
    ASSERT_TRUE(engines);

    std::mt19937 random(20261213);
    QElapsedTimer clock;
    clock.start();
    int kills = 0, finished = 0, unreported = 0, keptUnreported = 0;
    while (kills < kKills && clock.elapsed() < kTimeLimitMs) {
        Child child(path);
        ASSERT_TRUE(child.WaitReady()) << "the child did not start";
        usleep(std::uniform_int_distribution<useconds_t>(0, kLongestRunMicroseconds)(random));
        child.Kill();
        ++kills;

        Engines expected = *engines;
        std::optional<Change> pending;
        for (const QString& line : child.Lines()) {
            if (line == "D" && pending) {
                expected = pending->AppliedTo(expected);
                ++finished;
            }
            if (line == "D" || line == "F") {
                pending.reset();
            } else if (!line.isEmpty()) {
                pending = Change{line.split(' ')};
            }
        }

        engines = ReadEngines(path);
        ASSERT_TRUE(engines) << "the store does not open after kill " << kills;
        ASSERT_EQ(IntegrityCheck(path), "ok") << "after kill " << kills;
        const bool asBefore = *engines == expected;
        const bool asAfter = pending && *engines == pending->AppliedTo(expected);
        if (pending) ++unreported;
        if (asAfter) ++keptUnreported;
        ASSERT_TRUE(asBefore || asAfter)
            << "after kill " << kills << " the store holds " << Describe(*engines).toStdString()
            << "\nexpected " << Describe(expected).toStdString()
            << (pending ? "\nor that after " + pending->words.join(' ').toStdString() : "");
        std::set<int> orders;
        for (const auto& [name, order] : *engines) {
            EXPECT_GE(order, 1) << name.toStdString();
            EXPECT_TRUE(orders.insert(order).second) << "two engines have Order " << order;
        }
    }
    std::cout << kills << " kills, " << finished << " changes reported done; " << unreported
              << " kills came between announcing a change and reporting it, " << keptUnreported
              << " of them after the change was kept\n";
    EXPECT_GE(kills, kFewestKills) << "only " << kills << " kills within the time limit";
}

}  // namespace
}  // namespace kvtest
