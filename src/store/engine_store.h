#pragma once

#include "store/engine_catalogue.h"
#include "store/recordset.h"
#include "store/store_error.h"
#include "store/write_failure_notice.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

struct sqlite3;

namespace kv {

// A message the store wants shown to the user; the window layer decides how.
struct StoreMessage {
    // WriteFailed comes from inside the write that failed: a sink that shows a dialog should
    // post it rather than run a nested event loop there.
    enum class Kind { CreateFailed, OpenFailed, WriteFailed };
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

    // How long a write or read waits for another program's lock before it fails.
    static constexpr std::chrono::milliseconds kBusyTimeout{2000};

    // Makes a new store at `path`, replacing any file there; leaves it closed. The store is
    // built beside its final name and renamed into place, so the path holds the old file or
    // the whole new store, never a part of it. `fill` runs on the new store, open with its
    // settings loaded, in the transaction that makes it; the settings are saved after it. When
    // `fill` returns false or any write fails, nothing is created.
    [[nodiscard]] bool CreateStore(const QString& path, const std::function<bool()>& fill = {});
    // Opens the store; what interrupted runs left beside it is removed first.
    [[nodiscard]] bool OpenStore(const QString& path);
    void CloseStore();
    bool IsOpen() const { return db_ != nullptr; }
    const QString& Path() const { return path_; }

    // Compacts the closed store at `path` in place, within SQLite's own journal, so that a
    // failure or a kill at any step leaves the old content, and the file keeps its mode and
    // links. A store that another connection holds, or one that cannot be written, is left
    // as it is. False when it was not compacted.
    [[nodiscard]] static bool CompactStore(const QString& path);

    QString ReadSettingsText() const;
    [[nodiscard]] bool WriteSettingsText(const QString& text);

    int CountEngines();
    int MaxOrder();

    // Reads and changes the engines; valid while the store is open.
    EngineCatalogue& Catalogue() { return *catalogue_; }
    // The shared cursor over Definitions; valid while the store is open. It reads the rows
    // again after a change made through the catalogue.
    Recordset& Definitions() { return *definitions_; }
    const StoreError& LastError() const { return error_; }

    // Every failed write to the store goes here (and to the log); the user hears of it as a
    // WriteFailed message. Writers of the user's other files report to it as well.
    WriteFailureNotice& WriteFailures() { return writeFailures_; }

private:
    void Report(StoreMessage::Kind kind, const StoreError& error);
    // Opens the database at `file` (not yet its tables); an unset error on success.
    StoreError Connect(const QString& file, int openFlags);
    StoreError ReadTables();
    StoreError Build(const QString& file, const std::function<bool()>& fill);
    void NoteWrite(const StoreError& error);
    void CloseHandles();

    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<Recordset> definitions_;
    std::unique_ptr<Recordset> settings_;
    std::unique_ptr<EngineCatalogue> catalogue_;
    MessageSink messageSink_;
    std::function<void()> loadSettings_;
    std::function<void()> saveSettings_;
    StoreError error_;
    WriteFailureNotice writeFailures_;
    // While a new store is built, the first failed write, which fails the build.
    bool building_ = false;
    StoreError buildError_;
};

QString CreateFailedText(const StoreError& error);
QString OpenFailedText(const StoreError& error);
// "Korvalen could not save your changes: " and why, in plain words.
QString WriteFailedText(const QString& reason);
// Why a write to the store at `path` failed, in words a user understands.
QString WriteFailureReason(const StoreError& error, const QString& path);

}  // namespace kv
