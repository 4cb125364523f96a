// The store file under interruptions: creation and compaction killed at any moment, a disk
// that fills up, links, modes, other connections, and what interrupted runs leave behind.
#include "store/default_engines.h"
#include "store_fixture.h"

#include <QRandomGenerator>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kvtest {
namespace {

using std::chrono::microseconds;
using Clock = std::chrono::steady_clock;

// The number of engines a default store holds, as CreateDefaultStore makes it.
constexpr int kDefaultEngineCount = 9;

// Runs `work` in a child process and kills it with SIGKILL, as a crash or a power cut would
// end it, `delay` after the child began the work.
void KillDuring(const std::function<void()>& work, microseconds delay) {
    // The child writes one byte just before it starts the work, and the parent waits for that
    // byte, so `delay` is counted from the start of the work, not from fork.
    int began[2];
    ASSERT_EQ(pipe(began), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(began[0]);
        if (write(began[1], "b", 1) != 1) _exit(1);
        work();
        // _exit ends the forked copy without running the exit handlers and test teardown that
        // belong to the parent.
        _exit(0);
    }
    close(began[1]);
    char byte = 0;
    EXPECT_EQ(read(began[0], &byte, 1), 1);
    close(began[0]);
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the killed child so no zombie is left; its status is not checked.
    waitpid(child, &status, 0);
}

// Times one uninterrupted run of `work`, to scale the kill moments.
microseconds Duration(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration_cast<microseconds>(Clock::now() - start);
}

// Kill moments spread over the whole of a run that takes `full`, and a little past it.
class KillMoments {
public:
    // The bound is 125% of the full run plus one, which keeps it above zero. A run of 8000 us
    // gives kill moments from 0 to 10000 us.
    explicit KillMoments(microseconds full) : bound_(full.count() * 5 / 4 + 1) {}
    microseconds Next() { return microseconds(random_.bounded(bound_)); }

private:
    qint64 bound_;
    // A fixed seed, so every run of the test tries the same moments.
    QRandomGenerator random_{20240611};
};

// Opens an existing store file read-write without creating it, as a separate SQLite connection the
// store does not know about.
sqlite3* OpenOther(const QString& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    return db;
}

// Result rows are discarded; only the SQLite result code comes back.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

mode_t ModeOf(const QString& file) {
    struct stat info {};
    EXPECT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
    return info.st_mode & 07777;
}

class StoreFilesTest : public StoreTest {
protected:
    // A store of `kept` engines that once held many more, so compaction has work to do.
    void MakeStoreWithFreeSpace(int kept) {
        CreateAndOpen();
        // For example, kept = 10 adds orders 1..40, each with a 3000-character value, then deletes
        // 11..40, leaving space for compaction to reclaim.
        for (int order = 1; order <= kept * 4; ++order) {
            AddEngine(QString::number(order), order, QString(3000, 'i'));
        }
        kv::Recordset& definitions = store.Definitions();
        for (int order = kept + 1; order <= kept * 4; ++order) {
            ASSERT_TRUE(definitions.FindFirst(QStringLiteral("Order=%1").arg(order)));
            ASSERT_TRUE(definitions.Delete());
        }
        // Closed, so each test starts from a store that no connection here holds open.
        store.CloseStore();
    }
};

TEST_F(StoreFilesTest, CreationKilledAtAnyMomentLeavesNoStoreOrAWholeOne) {
    const auto create = [this] { EXPECT_TRUE(kv::CreateDefaultStore(store, path)); };
    // The timing run makes a real store, which is removed before the attempts.
    KillMoments moments(Duration(create));
    ASSERT_TRUE(QFile::remove(path));

    for (int attempt = 0; attempt < 25; ++attempt) {
        const microseconds delay = moments.Next();
        SCOPED_TRACE(testing::Message()
                     << "attempt " << attempt << ", killed after " << delay.count() << " us");
        KillDuring(create, delay);
        // A kill before the file appeared must leave nothing behind; the full run then makes the
        // store, so both outcomes are checked the same way below.
        if (!QFileInfo::exists(path)) create();  // the next start makes the store
        ASSERT_TRUE(store.OpenStore(path));
        EXPECT_EQ(store.CountEngines(), kDefaultEngineCount);
        store.CloseStore();
        // Only the store remains: no temp or journal file from the killed run.
        EXPECT_EQ(FolderFiles(), QStringList{"Data.kvd"});
        ASSERT_TRUE(QFile::remove(path));
    }
    // Neither a killed nor a completed creation may raise a store message.
    EXPECT_TRUE(messages.empty());
}

TEST_F(StoreFilesTest, CreationThatFailsHalfWayLeavesNothingBehind) {
    {
        // While this limit is in scope, writes past 24 KiB fail, so creation stops part way;
        // leaving the block lifts the limit.
        const FileSizeLimit fullDisk(24 * 1024);
        EXPECT_FALSE(kv::CreateDefaultStore(store, path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(FolderFiles(), QStringList());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, kv::StoreMessage::Kind::CreateFailed);

    // With room on the disk again, the next start makes the whole store.
    ASSERT_TRUE(kv::CreateDefaultStore(store, path));
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.CountEngines(), kDefaultEngineCount);
}

// The fill writes a row, then gives up: where there was no store there is none, and a store
// that was there stays as it was.
TEST_F(StoreFilesTest, CreationWhoseFillFailsPutsNoFileInPlace) {
    const auto failingFill = [this] {
        // Adds a row before failing, so a partly filled file exists that must not be put in place.
        EXPECT_NE(store.Catalogue().Add({QStringLiteral("Half"), {}, {}, false, {}}, 1), 0);
        return false;
    };
    for (const bool storeThere : {false, true}) {
        SCOPED_TRACE(storeThere ? "over an existing store" : "where there is none");
        messages.clear();
        if (storeThere) {
            ASSERT_TRUE(kv::CreateDefaultStore(store, path));
        }
        const QByteArray before = FileBytes(path);

        // A fill that returns false must leave the path exactly as it was before, byte for byte.
        EXPECT_FALSE(store.CreateStore(path, failingFill));
        EXPECT_EQ(QFileInfo::exists(path), storeThere);
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_EQ(FolderFiles(), storeThere ? QStringList{"Data.kvd"} : QStringList());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, kv::StoreMessage::Kind::CreateFailed);
        EXPECT_TRUE(messages[0].text.contains("could not be filled"))
            << messages[0].text.toStdString();
    }
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.CountEngines(), kDefaultEngineCount);
}

TEST_F(StoreFilesTest, AStoreReachedThroughALinkStaysTheLinkedFileWithItsMode) {
    const QString linked = TempHome::Current().Root() + "/elsewhere/Linked.kvd";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(linked).absolutePath()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(linked, path));  // leads nowhere until the store is made

    ASSERT_TRUE(kv::CreateDefaultStore(store, path));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    ASSERT_TRUE(QFileInfo(linked).isFile());
    ASSERT_TRUE(store.OpenStore(path));
    // Fifty large engines are added, then everything past order 9 is deleted, giving the file
    // space to reclaim while keeping the default engines.
    for (int order = 10; order < 60; ++order) AddEngine("Spare", order, QString(3000, 's'));
    kv::Recordset& definitions = store.Definitions();
    while (definitions.FindFirst("Order>9")) ASSERT_TRUE(definitions.Delete());
    store.CloseStore();
    const qint64 uncompacted = QFileInfo(linked).size();

    for (const mode_t mode : {0640, 0444}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        ASSERT_EQ(chmod(QFile::encodeName(linked).constData(), mode), 0);
        // Compaction works through the link: the link, its target and the target's mode must all
        // survive, whatever the outcome.
        const bool compacted = kv::EngineStore::CompactStore(path);
        // A store this user cannot write is left alone (root can write it).
        if (mode == 0640 || geteuid() == 0) {
            EXPECT_TRUE(compacted);
        }
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), linked);
        EXPECT_EQ(ModeOf(linked), mode);
    }
    // At least the run at mode 0640 has shrunk the target.
    EXPECT_LT(QFileInfo(linked).size(), uncompacted);
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.CountEngines(), kDefaultEngineCount);
}

TEST_F(StoreFilesTest, CompactionKilledAtAnyMomentLosesNothing) {
    // 40 engines are kept out of 160.
    MakeStoreWithFreeSpace(40);
    // Whether it compacted or not, the store must hold everything it held: checked below.
    const auto compact = [this] { (void)kv::EngineStore::CompactStore(path); };
    KillMoments moments(Duration(compact));

    for (int attempt = 0; attempt < 20; ++attempt) {
        const microseconds delay = moments.Next();
        SCOPED_TRACE(testing::Message()
                     << "attempt " << attempt << ", killed after " << delay.count() << " us");
        KillDuring(compact, delay);
        ASSERT_TRUE(store.OpenStore(path));
        // All 40 kept engines and the highest order survive every kill moment.
        EXPECT_EQ(store.CountEngines(), 40);
        EXPECT_EQ(store.MaxOrder(), 40);
        store.CloseStore();
        // No temp or journal file remains once the store has been opened again.
        EXPECT_EQ(FolderFiles(), QStringList{"Data.kvd"});
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(StoreFilesTest, WritesThroughAnotherIdleConnectionSurviveCompaction) {
    MakeStoreWithFreeSpace(10);
    sqlite3* other = OpenOther(path);
    // The query makes the other connection actually open the file; it then sits idle with no
    // transaction.
    ASSERT_EQ(Exec(other, "SELECT count(*) FROM Definitions"), SQLITE_OK);

    EXPECT_TRUE(kv::EngineStore::CompactStore(path));
    // An insert made through the old connection after compaction must land in the compacted store:
    // 10 kept plus this one make 11.
    ASSERT_EQ(Exec(other, "INSERT INTO Definitions (Name, \"Order\") VALUES ('Late', 99)"),
              SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_TRUE(store.Definitions().FindFirst("Order=99"));
    EXPECT_EQ(store.CountEngines(), 11);
}

TEST_F(StoreFilesTest, AStoreAnotherConnectionHoldsOpenIsNotCompacted) {
    MakeStoreWithFreeSpace(10);
    ASSERT_TRUE(store.OpenStore(path));
    // Another program opens the store while it is open here, so in write-ahead-log mode.
    sqlite3* other = OpenOther(path);
    ASSERT_EQ(Exec(other, "SELECT count(*) FROM Definitions"), SQLITE_OK);
    store.CloseStore();
    const QByteArray file = FileBytes(path);
    // The other connection keeps the log; compaction must not add its rewrite to it either.
    const QByteArray log = FileBytes(path + "-wal");
    ASSERT_TRUE(QFileInfo::exists(path + "-wal"));

    // Compaction is refused while another connection holds the write-ahead log, and neither the
    // file nor the log changes.
    EXPECT_FALSE(kv::EngineStore::CompactStore(path));
    EXPECT_EQ(FileBytes(path), file);
    EXPECT_EQ(FileBytes(path + "-wal"), log);
    // The other connection can still write afterwards, and its row is found from a fresh open.
    ASSERT_EQ(Exec(other, "INSERT INTO Definitions (Name, \"Order\") VALUES ('Late', 99)"),
              SQLITE_OK);
    sqlite3_close(other);

    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_TRUE(store.Definitions().FindFirst("Order=99"));
}

TEST_F(StoreFilesTest, OpeningRemovesWhatInterruptedRunsLeftAndNothingElse) {
    ASSERT_TRUE(kv::CreateDefaultStore(store, path));
    // Names that interrupted runs leave: $KV plus six letters or digits plus .tmp, or the store
    // name plus .kvnew- and six letters or digits, bare or with a single journal, -wal or -shm
    // suffix as shown.
    const QStringList leftovers = {
        "$KVa1B2c3.tmp",         "$KVa1B2c3.tmp-journal",         "$KV000000.tmp-shm",
        "Data.kvd.kvnew-Zz9Yy8", "Data.kvd.kvnew-Zz9Yy8-journal", "Data.kvd.kvnew-aaaaaa-wal"};
    // Near misses that must stay: a wrong length, case or character, extra suffixes, a trailing
    // newline, a non-ASCII letter, an empty tag, or another base name.
    const QStringList others = {"$KVa1B2.tmp",
                                "$KVa1B2c3.tmp.bak",
                                "$kva1B2c3.tmp",
                                "$KVa1B2c3.tmp-journal-wal",
                                "$KVa1B2c3.tmp-JOURNAL",
                                "$KVa1-2c3.tmp",
                                "$KVa1B2c3.tmp\n",
                                "Data.kvd.bak",
                                "Data.kvd.kvnew-Zz9Yy8.old",
                                "Data.kvd.kvnew-Zz9Yy8X",
                                "Data.kvd.kvnew-Zz9Y\u00e98",
                                "Data.kvd.kvnew-",
                                "Data.kvdXkvnew-Zz9Yy8",
                                "xData.kvd.kvnew-Zz9Yy8",
                                "Other.kvd.kvnew-Zz9Yy8",
                                "notes.txt"};
    const QDir folder(QFileInfo(path).absolutePath());
    for (const QString& name : leftovers + others) {
        ASSERT_TRUE(kv::WriteTextFile(folder.filePath(name), "x")) << name.toStdString();
    }

    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.CountEngines(), kDefaultEngineCount);
    store.CloseStore();
    QStringList expected = others;
    // The store file itself is expected too; the list is sorted to compare as a list.
    expected << "Data.kvd";
    expected.sort();
    EXPECT_EQ(FolderFiles(), expected);
}

}  // namespace
}  // namespace kvtest
