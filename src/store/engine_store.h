#pragma once

#include "store/recordset.h"
#include "store/store_error.h"

#include <QString>

#include <functional>
#include <memory>

struct sqlite3;

namespace kv {

// A message the store wants shown to the user; the window layer decides how.
struct StoreMessage {
    enum class Kind { CreateFailed, OpenFailed };
    Kind kind;
    QString title;
    QString text;
};

// The engine store "Data.kvd": the engine definitions and the one settings row, open from
// start-up to exit with one cursor on each table.
class EngineStore {
public:
    using MessageSink = std::function<void(const StoreMessage&)>;

    EngineStore();
    ~EngineStore();
    EngineStore(const EngineStore&) = delete;
    EngineStore& operator=(const EngineStore&) = delete;

    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    // Run when the store has opened (to load the settings) and before it closes (to save them).
    void SetSettingsHooks(std::function<void()> load, std::function<void()> save);

    // Makes a new, empty store at `path`, replacing any file there; leaves it closed.
    bool CreateStore(const QString& path);
    bool OpenStore(const QString& path);
    void CloseStore();
    bool IsOpen() const { return db_ != nullptr; }
    const QString& Path() const { return path_; }

    // Rewrites the closed store at `path` compactly. The new file replaces the old one in a
    // single rename, so a failure at any step leaves the old store as it was.
    static bool CompactStore(const QString& path);

    QString ReadSettingsText() const;
    bool WriteSettingsText(const QString& text);

    int CountEngines();
    int MaxOrder();

    // The shared cursor over Definitions; valid while the store is open.
    Recordset& Definitions() { return *definitions_; }
    const StoreError& LastError() const { return error_; }

private:
    void Report(StoreMessage::Kind kind, const StoreError& error);
    void CloseHandles();

    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<Recordset> definitions_;
    std::unique_ptr<Recordset> settings_;
    MessageSink messageSink_;
    std::function<void()> loadSettings_;
    std::function<void()> saveSettings_;
    StoreError error_;
};

QString CreateFailedText(const StoreError& error);
QString OpenFailedText(const StoreError& error);

}  // namespace kv
