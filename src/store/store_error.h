#pragma once

#include <QString>

#include <functional>

namespace kv {

// The database engine's error number and description, as the store's messages show them.
struct [[nodiscard]] StoreError {
    int code = 0;
    QString description;

    bool IsSet() const { return code != 0; }
};

// Told the outcome of a write to the store: an unset error when the database kept it.
using StoreWriteListener = std::function<void(const StoreError& error)>;

}  // namespace kv
