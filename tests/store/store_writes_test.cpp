// Writes that meet another program's lock or a full disk: a momentary lock is waited out, a
// failed write is logged and the user is told once per burst of failures.
#include "store_fixture.h"

#include <QLoggingCategory>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

namespace kvtest {
namespace {

using kv::StoreMessage;

// Counts the warnings logged in one category while it lives.
class WarningCount {
public:
    explicit WarningCount(const char* category) {
        category_ = category;
        count_ = 0;
        previous_ = qInstallMessageHandler(&WarningCount::Handle);
    }
    ~WarningCount() { qInstallMessageHandler(previous_); }
    WarningCount(const WarningCount&) = delete;
    WarningCount& operator=(const WarningCount&) = delete;

    int Count() const { return count_; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && qstrcmp(context.category, category_) == 0) ++count_;
        previous_(type, context, text);
    }

    static inline const char* category_ = nullptr;
    static inline int count_ = 0;
    static inline QtMessageHandler previous_ = nullptr;
};

TEST_F(StoreTest, SettingsWrittenWhileTheStoreIsClosedAreLoggedAsLost) {
    CreateAndOpen();
    store.CloseStore();
    WarningCount warnings("korvalen.store");
    EXPECT_FALSE(store.WriteSettingsText(QStringLiteral("[Metrics]\r\nDockable=0\r\n")));
    EXPECT_EQ(warnings.Count(), 1);
}

TEST_F(StoreTest, AMomentaryLockAtStartIsWaitedOut) {
    CreateAndOpen();
    store.CloseStore();

    std::promise<void> locked;
    std::thread otherProgram([this, &locked] {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    locked.get_future().wait();
    EXPECT_TRUE(store.OpenStore(path));
    otherProgram.join();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(store.ReadSettingsText(), "[General]");
}

TEST_F(StoreTest, FailedWritesAreLoggedAndToldOnceUntilAWriteSucceeds) {
    CreateAndOpen();
    const int first = AddEngine("First", 1);
    AddEngine("Second", 2);
    const WarningCount warnings("korvalen.store");

    {
        const FileSizeLimit fullDisk(1024);
        EXPECT_FALSE(store.WriteSettingsText("[One]"));
        EXPECT_FALSE(store.WriteSettingsText("[Two]"));
        kv::Recordset& definitions = store.Definitions();
        ASSERT_TRUE(definitions.FindFirst(QStringLiteral("ID=%1").arg(first)));
        EXPECT_FALSE(definitions.Delete());
    }
    EXPECT_EQ(warnings.Count(), 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, StoreMessage::Kind::WriteFailed);
    EXPECT_EQ(messages[0].title, "Korvalen");
    EXPECT_TRUE(messages[0].text.startsWith("Korvalen could not save your changes: "))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(path)) << messages[0].text.toStdString();

    // A write that succeeds ends the burst: the next failure is told again.
    ASSERT_TRUE(store.WriteSettingsText("[Three]"));
    {
        const FileSizeLimit fullDisk(1024);
        EXPECT_FALSE(store.WriteSettingsText("[Four]"));
    }
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(warnings.Count(), 4);

    // The failed writes changed nothing.
    store.CloseStore();
    ASSERT_TRUE(store.OpenStore(path));
    EXPECT_EQ(store.ReadSettingsText(), "[Three]");
    EXPECT_EQ(store.CountEngines(), 2);
}

TEST_F(StoreTest, PlainReasonsForFailedWrites) {
    const struct {
        int code;
        const char* reason;
    } cases[] = {
        {SQLITE_READONLY, "its data file /d/Data.kvd is read-only"},
        {SQLITE_FULL, "the disk that holds /d/Data.kvd is full"},
        {SQLITE_BUSY, "another program is using its data file /d/Data.kvd"},
        {SQLITE_IOERR_WRITE, "its data file /d/Data.kvd could not be written"},
        {SQLITE_TOOBIG, "The field Name holds at most 255 characters."},
    };
    for (const auto& c : cases) {
        const kv::StoreError error{c.code, "The field Name holds at most 255 characters."};
        EXPECT_EQ(kv::WriteFailureReason(error, "/d/Data.kvd"), c.reason) << c.code;
    }
    EXPECT_EQ(kv::WriteFailedText("the disk is full"),
              "Korvalen could not save your changes: the disk is full.");
}

}  // namespace
}  // namespace kvtest
