/*
 * Describes the store's two fixed tables as lists of named, typed fields, and checks a value
 * against a field before it is written. A field is found by name in any letter case. Only Text
 * fields have a limit, kTextFieldSize characters.
 */
#include "store/table_schema.h"

#include <sqlite3.h>

namespace kv {

int TableSchema::FieldIndex(const QString& fieldName) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        // The name is compared case-insensitively, so "id" and "ID" both find field 0 of
        // Definitions, and the first match wins.
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

const TableSchema& DefinitionsTable() {
    using K = FieldSchema::Kind;
    // This is built once, on the first call, and kept for the program's life. ID is the only
    // auto-increment field; every other field keeps the default false.
    static const TableSchema table{QStringLiteral("Definitions"),
                                   {{QStringLiteral("ID"), K::Long, true},
                                    {QStringLiteral("Name"), K::Text},
                                    {QStringLiteral("Data"), K::Memo},
                                    {QStringLiteral("DataX"), K::Memo},
                                    {QStringLiteral("Data1"), K::Memo},
                                    {QStringLiteral("Data2"), K::Memo},
                                    {QStringLiteral("PostMethod"), K::Boolean},
                                    {QStringLiteral("Order"), K::Long},
                                    {QStringLiteral("Icon"), K::Memo}}};
    return table;
}

const TableSchema& SettingsTable() {
    using K = FieldSchema::Kind;
    static const TableSchema table{QStringLiteral("Settings"),
                                   {{QStringLiteral("Version"), K::Text},
                                    {QStringLiteral("INI"), K::Memo},
                                    {QStringLiteral("Data"), K::Memo}}};
    return table;
}

StoreError CheckFieldValue(const FieldSchema& field, const QVariant& value) {
    // Only the Text kind is checked. A value whose toString() has 256 characters fails and one
    // with 255 passes; Long, Boolean and Memo values always pass.
    if (field.kind == FieldSchema::Kind::Text && value.toString().size() > kTextFieldSize) {
        return {SQLITE_TOOBIG, QStringLiteral("The field %1 holds at most %2 characters.")
                                   .arg(field.name)
                                   .arg(kTextFieldSize)};
    }
    return {};
}

StoreError CheckFieldValue(const TableSchema& table, const QString& fieldName,
                           const QVariant& value) {
    const int index = table.FieldIndex(fieldName);
    // An unknown name is reported as an error rather than passing unchecked.
    if (index < 0) return {SQLITE_ERROR, QStringLiteral("Unknown field: ") + fieldName};
    return CheckFieldValue(table.fields[index], value);
}

}  // namespace kv
