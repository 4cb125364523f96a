#pragma once

#include "store/store_error.h"

struct sqlite3;

namespace kv {

// One all-or-nothing change of the store: what it wrote is kept only when Commit succeeds, and
// a failure, an early return or a killed process leaves the store as it was before Begin.
// Inside another transaction (the store being built) it nests as a savepoint.
class StoreTransaction {
public:
    explicit StoreTransaction(sqlite3* db) : db_(db) {}
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    // Takes the write lock at once, so the rows read inside cannot change before the writes.
    StoreError Begin();
    StoreError Commit();
    // Undoes everything since Begin; also what the destructor does when Commit was not reached.
    void Rollback();

private:
    enum class State { Idle, Open, Nested };
    sqlite3* db_;
    State state_ = State::Idle;
};

}  // namespace kv
