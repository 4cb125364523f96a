#pragma once

#include "store/store_error.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace kv {

// What the store needs to know of one table's fields to read, write and search it.
struct FieldSchema {
    enum class Kind { Long, Boolean, Text, Memo };
    QString name;
    Kind kind = Kind::Memo;
    bool autoIncrement = false;
};

struct TableSchema {
    QString name;
    std::vector<FieldSchema> fields;

    int FieldIndex(const QString& fieldName) const;
};

// Definitions: ID, Name, Data, DataX, Data1, Data2, PostMethod, Order, Icon.
const TableSchema& DefinitionsTable();
// Settings: Version, INI, Data.
const TableSchema& SettingsTable();

// The longest text a Text field holds.
inline constexpr int kTextFieldSize = 255;

// Why `value` does not fit the field, or an unset error when it does.
StoreError CheckFieldValue(const FieldSchema& field, const QVariant& value);
StoreError CheckFieldValue(const TableSchema& table, const QString& fieldName,
                           const QVariant& value);

}  // namespace kv
