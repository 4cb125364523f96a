#pragma once

#include <QString>

namespace kv {

// The database engine's error number and description, as the store's messages show them.
struct StoreError {
    int code = 0;
    QString description;

    bool IsSet() const { return code != 0; }
};

}  // namespace kv
