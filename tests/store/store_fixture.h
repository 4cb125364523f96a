#pragma once

#include "search/file_helpers.h"
#include "store/engine_store.h"
#include "support/engine_rows.h"
#include "support/temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace kvtest {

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

    QString path;
    kv::EngineStore store;
    std::vector<kv::StoreMessage> messages;
};

}  // namespace kvtest
