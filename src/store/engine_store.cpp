#include "store/engine_store.h"

#include "platform/file_helpers.h"
#include "store/store_files.h"
#include "store/store_log.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace kv {
namespace {

constexpr char kSchema[] = R"sql(
CREATE TABLE "Definitions" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    "Name" TEXT CHECK ("Name" IS NULL OR length("Name") <= 255),
    "Data" TEXT,
    "DataX" TEXT,
    "Data1" TEXT,
    "Data2" TEXT,
    "PostMethod" INTEGER NOT NULL DEFAULT 0 CHECK ("PostMethod" IN (0, 1)),
    "Order" INTEGER CHECK ("Order" IS NULL OR "Order" BETWEEN -2147483648 AND 2147483647),
    "Icon" TEXT
);
CREATE TABLE "Settings" (
    "Version" TEXT CHECK ("Version" IS NULL OR length("Version") <= 255),
    "INI" TEXT,
    "Data" TEXT
);
INSERT INTO "Settings" ("Version", "INI") VALUES ('1.00', '[General]');
PRAGMA application_id = 1263946571;
)sql";

constexpr int kCompactionLockWaitMs = 250;

StoreError ErrorOf(sqlite3* db, int fallbackCode) {
    if (db == nullptr) return {fallbackCode, QString::fromUtf8(sqlite3_errstr(fallbackCode))};
    return {sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))};
}

StoreError Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? StoreError{} : ErrorOf(db, rc);
}

QString ErrorText(const char* headline, const StoreError& error) {
    return QStringLiteral("%1\n\nErr. code: %2\nErr. Descr: %3")
        .arg(QLatin1String(headline))
        .arg(error.code)
        .arg(error.description);
}

// SQLite reads an unknown "name" as a string literal unless told not to; a damaged table
// must fail to read instead.
void UseStrictQuoting(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

QDebug operator<<(QDebug debug, const StoreError& error) {
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << error.description << " (" << error.code << ")";
    return debug;
}

}  // namespace

QString CreateFailedText(const StoreError& error) {
    return ErrorText("An error has occured while creating a database!", error);
}

QString OpenFailedText(const StoreError& error) {
    return ErrorText("An error has occured while opening a database!", error);
}

QString WriteFailedText(const QString& reason) {
    return QStringLiteral("Korvalen could not save your changes: %1.").arg(reason);
}

QString WriteFailureReason(const StoreError& error, const QString& path) {
    const QString file = QDir::toNativeSeparators(path);
    switch (error.code & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return QStringLiteral("its data file %1 is read-only").arg(file);
        case SQLITE_FULL:
            return QStringLiteral("the disk that holds %1 is full").arg(file);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("another program is using its data file %1").arg(file);
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return QStringLiteral("its data file %1 could not be written").arg(file);
        default:
            return error.description;
    }
}

EngineStore::EngineStore() {
    writeFailures_.SetSink([this](const QString& reason) {
        if (messageSink_) {
            messageSink_({StoreMessage::Kind::WriteFailed, QStringLiteral("Korvalen"),
                          WriteFailedText(reason)});
        }
    });
}

EngineStore::~EngineStore() {
    CloseHandles();
}

void EngineStore::SetSettingsHooks(std::function<void()> load, std::function<void()> save) {
    loadSettings_ = std::move(load);
    saveSettings_ = std::move(save);
}

void EngineStore::Report(StoreMessage::Kind kind, const StoreError& error) {
    error_ = error;
    if (!messageSink_) return;
    if (kind == StoreMessage::Kind::CreateFailed) {
        messageSink_({kind, QStringLiteral("Korvalen error"), CreateFailedText(error)});
    } else {
        messageSink_({kind, QStringLiteral("Korvalen"), OpenFailedText(error)});
    }
}

StoreError EngineStore::Connect(const QString& file, int openFlags) {
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, openFlags, nullptr);
    if (rc != SQLITE_OK) return ErrorOf(db_, rc);
    sqlite3_extended_result_codes(db_, 1);
    // Another program's momentary lock is waited out rather than reported.
    sqlite3_busy_timeout(db_, static_cast<int>(kBusyTimeout.count()));
    UseStrictQuoting(db_);
    return {};
}

StoreError EngineStore::ReadTables() {
    definitions_ = std::make_unique<Recordset>(db_, DefinitionsTable());
    settings_ = std::make_unique<Recordset>(db_, SettingsTable());
    if (!definitions_->Requery()) return definitions_->LastError();
    if (!settings_->Requery()) return settings_->LastError();
    if (settings_->RecordCount() == 0) {
        return {SQLITE_CORRUPT, QStringLiteral("The table Settings has no row.")};
    }
    const auto noteWrite = [this](const StoreError& error) { NoteWrite(error); };
    for (Recordset* cursor : {definitions_.get(), settings_.get()}) {
        cursor->SetWriteListener(noteWrite);
    }
    catalogue_ =
        std::make_unique<EngineCatalogue>(db_, noteWrite, [this] { definitions_->MarkStale(); });
    if (!settings_->MoveFirst()) return settings_->LastError();
    return {};
}

void EngineStore::NoteWrite(const StoreError& error) {
    if (building_) {
        if (error.IsSet() && !buildError_.IsSet()) buildError_ = error;
        return;
    }
    if (!error.IsSet()) {
        writeFailures_.Succeeded(path_);
        return;
    }
    qCWarning(lcStore) << "A write to the store" << path_ << "failed:" << error;
    writeFailures_.Failed(path_, WriteFailureReason(error, path_));
}

bool EngineStore::CreateStore(const QString& path, const std::function<bool()>& fill) {
    CloseHandles();
    error_ = {};
    const QString bare = StripQuotes(path);
    RemoveStoreLeftovers(bare);
    const QString target = LinkTarget(bare);
    const QString folder = QFileInfo(target).absolutePath();

    StoreError error;
    QString built;
    if (!QDir().mkpath(folder)) {
        error = {SQLITE_CANTOPEN, QStringLiteral("Cannot create the folder %1.").arg(folder)};
    } else {
        built = NewFileBeside(target, error);
    }
    if (!error.IsSet()) error = Build(built, fill);
    // `error` tells of a failed rename.
    if (!error.IsSet()) (void)RenameIntoPlace(built, target, error);
    if (error.IsSet()) {
        if (!built.isEmpty()) RemoveWithJournals(built);
        qCWarning(lcStore) << "Cannot create the store" << bare << ":" << error;
        Report(StoreMessage::Kind::CreateFailed, error);
        return false;
    }
    return true;
}

StoreError EngineStore::Build(const QString& file, const std::function<bool()>& fill) {
    // A file that fails half-way is thrown away whole, so its journal need not reach the disk.
    StoreError error = Connect(file, SQLITE_OPEN_READWRITE);
    if (!error.IsSet()) error = Exec(db_, "PRAGMA journal_mode=MEMORY; BEGIN IMMEDIATE;");
    if (!error.IsSet()) error = Exec(db_, kSchema);
    if (!error.IsSet() && fill) error = ReadTables();
    if (!error.IsSet() && fill) {
        building_ = true;
        buildError_ = {};
        if (loadSettings_) loadSettings_();
        const bool filled = fill();
        if (saveSettings_) saveSettings_();
        building_ = false;
        error = buildError_;
        if (!error.IsSet() && !filled) {
            error = {SQLITE_ABORT, QStringLiteral("The new store could not be filled.")};
        }
    }
    if (!error.IsSet()) error = Exec(db_, "COMMIT");
    CloseHandles();
    return error;
}

bool EngineStore::OpenStore(const QString& path) {
    CloseHandles();
    error_ = {};
    path_ = StripQuotes(path);
    RemoveStoreLeftovers(path_);

    // Opened without SQLITE_OPEN_CREATE and checked before any write: a file that is not a
    // store is reported and left exactly as it was.
    StoreError error = Connect(path_, SQLITE_OPEN_READWRITE);
    if (!error.IsSet()) error = ReadTables();
    if (error.IsSet()) {
        CloseHandles();
        qCWarning(lcStore) << "Cannot open the store" << path_ << ":" << error;
        Report(StoreMessage::Kind::OpenFailed, error);
        return false;
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        qCWarning(lcStore) << "The store" << path_ << "is read-only: changes cannot be saved";
    }
    // Settings are saved on every move of the search window: a write-ahead log with normal
    // syncing keeps each save cheap and still survives a crash of the program. It also makes
    // every other connection to the store hold a shared lock while it is open, which tells
    // compaction that the store is in use.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    if (loadSettings_) loadSettings_();
    return true;
}

void EngineStore::CloseStore() {
    if (db_ != nullptr && saveSettings_) saveSettings_();
    CloseHandles();
}

void EngineStore::CloseHandles() {
    catalogue_.reset();
    definitions_.reset();
    settings_.reset();
    if (db_ == nullptr) return;
    // Back to a rollback journal: the closed store is one self-contained file that can be
    // copied or compacted without a log beside it. While another connection still has the
    // store open this fails at once, and the log stays for it.
    sqlite3_busy_timeout(db_, 0);
    sqlite3_exec(db_, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool EngineStore::CompactStore(const QString& path) {
    const QString bare = StripQuotes(path);
    if (!QFileInfo(bare).isFile()) return false;

    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(bare).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    StoreError error = rc == SQLITE_OK ? StoreError{} : ErrorOf(db, rc);
    if (!error.IsSet()) {
        sqlite3_extended_result_codes(db, 1);
        // A reader's momentary lock is waited out; a program that keeps the store open
        // keeps its lock, and exit should not wait long for it.
        sqlite3_busy_timeout(db, kCompactionLockWaitMs);
        if (sqlite3_db_readonly(db, "main") == 1) {
            sqlite3_close_v2(db);
            qCInfo(lcStore) << "The store" << bare << "is read-only and is not compacted";
            return false;
        }
        // The exclusive lock is taken for the whole connection. Any other connection in
        // write-ahead-log mode (which the open store is in) holds a shared lock for as long
        // as it is open, so taking it fails while anyone else has the store open; one in
        // rollback mode reads the rewritten file afresh, as the file stays the same file.
        error = Exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
        if ((error.code & 0xFF) == SQLITE_BUSY) {
            sqlite3_close_v2(db);
            qCInfo(lcStore) << "The store" << bare
                            << "is open in another program and is not compacted";
            return false;
        }
    }
    // VACUUM rewrites the file in place through its journal: a kill leaves a journal that the
    // next open rolls back.
    if (!error.IsSet()) error = Exec(db, "PRAGMA temp_store=MEMORY; VACUUM;");
    if (!error.IsSet()) error = Exec(db, "PRAGMA journal_mode=DELETE;");
    sqlite3_close_v2(db);
    if (error.IsSet()) {
        qCWarning(lcStore) << "Cannot compact the store" << bare << ":" << error;
        return false;
    }
    return true;
}

QString EngineStore::ReadSettingsText() const {
    if (!settings_) return {};
    return settings_->Value(QStringLiteral("INI")).toString();
}

bool EngineStore::WriteSettingsText(const QString& text) {
    // Nothing reaches the write listener here, so this failure is logged on its own.
    if (!settings_) {
        qCWarning(lcStore) << "The settings were not saved: the store" << path_ << "is not open";
        return false;
    }
    if (!settings_->Edit() || !settings_->SetValue(QStringLiteral("INI"), text)) {
        qCWarning(lcStore) << "The settings were not saved to" << path_ << ":"
                           << settings_->LastError();
        settings_->CancelUpdate();
        return false;
    }
    const bool written = settings_->Update();
    if (!written) settings_->CancelUpdate();
    // Back on the one settings row for the next read, which finds an empty table by itself.
    settings_->MoveFirst();
    return written;
}

int EngineStore::CountEngines() {
    return catalogue_ ? catalogue_->Count() : 0;
}

int EngineStore::MaxOrder() {
    return catalogue_ ? catalogue_->MaxOrder() : 0;
}

}  // namespace kv
