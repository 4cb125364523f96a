#include "store/engine_store.h"

#include "search/file_helpers.h"
#include "store/sqlite_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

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

StoreError ErrorOf(sqlite3* db, int fallbackCode) {
    if (db == nullptr) return {fallbackCode, QString::fromUtf8(sqlite3_errstr(fallbackCode))};
    return {sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))};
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

// Old journal files beside a replaced store would otherwise be applied to the new file.
void RemoveJournals(const QString& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) QFile::remove(path + suffix);
}

bool SyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

QString CreateFailedText(const StoreError& error) {
    return ErrorText("An error has occured while creating a database!", error);
}

QString OpenFailedText(const StoreError& error) {
    return ErrorText("An error has occured while opening a database!", error);
}

EngineStore::EngineStore() = default;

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

bool EngineStore::CreateStore(const QString& path) {
    const QString bare = StripQuotes(path);
    EnsureFileFolder(bare);
    DeleteFile(bare);
    RemoveJournals(bare);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(bare).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        UseStrictQuoting(db);
        char* message = nullptr;
        rc = sqlite3_exec(db, kSchema, nullptr, nullptr, &message);
        sqlite3_free(message);
    }
    const StoreError error = rc == SQLITE_OK ? StoreError{} : ErrorOf(db, rc);
    sqlite3_close_v2(db);
    if (error.IsSet()) {
        Report(StoreMessage::Kind::CreateFailed, error);
        return false;
    }
    return true;
}

bool EngineStore::OpenStore(const QString& path) {
    CloseHandles();
    error_ = {};
    path_ = StripQuotes(path);

    // Opened without SQLITE_OPEN_CREATE and checked before any write: a file that is not a
    // store is reported and left exactly as it was.
    int rc =
        sqlite3_open_v2(QFile::encodeName(path_).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    StoreError error;
    if (rc != SQLITE_OK) {
        error = ErrorOf(db_, rc);
    } else {
        sqlite3_extended_result_codes(db_, 1);
        UseStrictQuoting(db_);
        definitions_ = std::make_unique<Recordset>(db_, DefinitionsTable());
        settings_ = std::make_unique<Recordset>(db_, SettingsTable());
        if (!definitions_->Requery()) {
            error = definitions_->LastError();
        } else if (!settings_->Requery()) {
            error = settings_->LastError();
        } else if (settings_->RecordCount() == 0) {
            error = {SQLITE_CORRUPT, QStringLiteral("The table Settings has no row.")};
        }
    }
    if (error.IsSet()) {
        CloseHandles();
        Report(StoreMessage::Kind::OpenFailed, error);
        return false;
    }
    // Settings are saved on every move of the search window: a write-ahead log with normal
    // syncing keeps each save cheap and still survives a crash of the program.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                 nullptr);
    settings_->MoveFirst();
    if (loadSettings_) loadSettings_();
    return true;
}

void EngineStore::CloseStore() {
    if (db_ != nullptr && saveSettings_) saveSettings_();
    CloseHandles();
}

void EngineStore::CloseHandles() {
    definitions_.reset();
    settings_.reset();
    if (db_ == nullptr) return;
    // Back to a rollback journal: the closed store is one self-contained file that can be
    // copied, compacted or replaced without a log beside it.
    sqlite3_exec(db_, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool EngineStore::CompactStore(const QString& path) {
    const QString bare = StripQuotes(path);
    if (!QFileInfo(bare).isFile()) return false;
    // The compacted copy is written beside the store so that it can replace it by rename.
    const QString folder = QFileInfo(bare).absolutePath();
    const QString temp = NewTempFileNameIn(folder, QStringLiteral(".tmp"));
    if (temp.isEmpty()) return false;

    sqlite3* db = nullptr;
    bool compacted = sqlite3_open_v2(QFile::encodeName(bare).constData(), &db, SQLITE_OPEN_READONLY,
                                     nullptr) == SQLITE_OK;
    if (compacted) {
        SqliteStatement vacuum(db, QStringLiteral("VACUUM INTO ?1"));
        vacuum.Bind(1, temp);
        compacted = vacuum.IsValid() && vacuum.Step() == SQLITE_DONE;
    }
    sqlite3_close_v2(db);

    // A log beside the store means it is still open or was not closed cleanly; replacing the
    // file under it would lose what the log holds.
    compacted =
        compacted && !QFileInfo::exists(bare + QStringLiteral("-wal")) && SyncFile(temp) &&
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(bare).constData()) == 0;
    if (!compacted) {
        QFile::remove(temp);
        return false;
    }
    SyncFile(folder);
    return true;
}

QString EngineStore::ReadSettingsText() const {
    if (!settings_) return {};
    return settings_->Value(QStringLiteral("INI")).toString();
}

bool EngineStore::WriteSettingsText(const QString& text) {
    if (!settings_ || !settings_->Edit()) return false;
    settings_->SetValue(QStringLiteral("INI"), text);
    const bool written = settings_->Update();
    if (!written) settings_->CancelUpdate();
    settings_->MoveFirst();
    return written;
}

int EngineStore::CountEngines() {
    if (!definitions_) return 0;
    int count = 0;
    if (!definitions_->MoveFirst()) return 0;
    while (!definitions_->IsEOF()) {
        ++count;
        definitions_->MoveNext();
    }
    return count;
}

int EngineStore::MaxOrder() {
    if (!definitions_) return 0;
    int highest = 0;
    if (!definitions_->MoveFirst()) return 0;
    while (!definitions_->IsEOF()) {
        highest = std::max(highest, definitions_->Value(QStringLiteral("Order")).toInt());
        definitions_->MoveNext();
    }
    return highest;
}

}  // namespace kv
