#pragma once

#include "platform/file_helpers.h"
#include "store/engine_store.h"
#include "support/engine_rows.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <vector>

namespace kvtest {

// A full disk, as far as this process can tell: while it lives, no file may grow past `bytes`.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

// An engine store in the test's temporary home that records the messages it would show.
class StoreTest : public testing::Test {
protected:
    void SetUp() override {
        path = TempHome::Current().StorePath();
        store.SetMessageSink(
            [this](const kv::StoreMessage& message) { messages.push_back(message); });
    }

    void CreateAndOpen() {
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
    }

    // Adds an engine row and returns its ID.
    int AddEngine(const QString& name, int order, const QString& icon = QString()) {
        return AddEngineRow(store.Definitions(), {name, order, {}, false, icon});
    }

    static QByteArray FileBytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The names in the store's folder, hidden ones included.
    QStringList FolderFiles() const {
        return QDir(QFileInfo(path).absolutePath())
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QString path;
    kv::EngineStore store;
    std::vector<kv::StoreMessage> messages;
};

}  // namespace kvtest
