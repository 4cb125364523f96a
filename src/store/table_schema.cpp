#include "store/table_schema.h"

namespace kv {

int TableSchema::FieldIndex(const QString& fieldName) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return -1;
}

const TableSchema& DefinitionsTable() {
    using K = FieldSchema::Kind;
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

}  // namespace kv
