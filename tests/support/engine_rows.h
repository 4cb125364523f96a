#pragma once

// Adds engine rows to a test store through the store's own cursor. Header-only: only tests
// that link the store use it.
#include "store/recordset.h"

#include <QString>

#include <gtest/gtest.h>

namespace kvtest {

struct EngineRow {
    QString name;
    int order = 1;
    QString data1 = QStringLiteral("http://127.0.0.1/?q=%^#*)(!*@^$*");
    bool postMethod = false;
    QString icon;
};

// Adds the row and returns its ID.
inline int AddEngineRow(kv::Recordset& definitions, const EngineRow& row) {
    EXPECT_TRUE(definitions.AddNew());
    const int id = definitions.Value("ID").toInt();
    EXPECT_TRUE(definitions.SetValue("Name", row.name));
    EXPECT_TRUE(definitions.SetValue("Data1", row.data1));
    EXPECT_TRUE(definitions.SetValue("PostMethod", row.postMethod));
    EXPECT_TRUE(definitions.SetValue("Order", row.order));
    EXPECT_TRUE(definitions.SetValue("Icon", row.icon));
    EXPECT_TRUE(definitions.Update()) << definitions.LastError().description.toStdString();
    return id;
}

}  // namespace kvtest
