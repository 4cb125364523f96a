/*
 * Runs one SQLite write inside BEGIN IMMEDIATE and COMMIT, or inside the savepoint kv_change when
 * a transaction is already open. It records which of the two it began, so Commit and Rollback send
 * the matching statements, and the destructor undoes anything left uncommitted.
 */
#include "store/store_transaction.h"

#include "store/store_log.h"

#include <sqlite3.h>

namespace kv {
namespace {

StoreError Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return {};
    return {sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))};
}

}  // namespace

StoreTransaction::~StoreTransaction() {
    Rollback();
}

StoreError StoreTransaction::Begin() {
    // sqlite3_get_autocommit returns zero while a transaction is open, so a Begin inside one
    // becomes a savepoint instead of failing.
    const bool nested = sqlite3_get_autocommit(db_) == 0;
    StoreError error = Exec(db_, nested ? "SAVEPOINT kv_change" : "BEGIN IMMEDIATE");
    if (!error.IsSet()) state_ = nested ? State::Nested : State::Open;
    return error;
}

StoreError StoreTransaction::Commit() {
    if (state_ == State::Idle) return {SQLITE_MISUSE, QStringLiteral("No change was begun.")};
    StoreError error = Exec(db_, state_ == State::Nested ? "RELEASE kv_change" : "COMMIT");
    if (error.IsSet()) {
        // A failed COMMIT or RELEASE can leave the change open, so it is undone here to return the
        // store to its state before Begin.
        Rollback();
    } else {
        state_ = State::Idle;
    }
    return error;
}

void StoreTransaction::Rollback() {
    if (state_ == State::Idle) return;
    const char* undo =
        state_ == State::Nested ? "ROLLBACK TO kv_change; RELEASE kv_change" : "ROLLBACK";
    // The state goes to Idle before the undo runs, so a failed undo is not tried again by the
    // destructor.
    state_ = State::Idle;
    // SQLite may have rolled back by itself already (after some I/O errors); then there is
    // nothing left to undo.
    if (sqlite3_get_autocommit(db_) != 0) return;
    if (const StoreError error = Exec(db_, undo); error.IsSet()) {
        qCWarning(lcStore) << "Cannot undo a change of the store:" << error.description;
    }
}

}  // namespace kv
