#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv {

// A parsed search condition: comparisons of whole-number fields joined by AND, such as
// "ID=12", "Order<5" or "Order>2 AND Order<5". Field names compare without case and may be
// written in brackets; anything else is rejected, so no criteria text ever reaches SQL.
struct Comparison {
    enum class Op { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
    int field = -1;  // index into the table's field list
    Op op = Op::Equal;
    qint64 value = 0;

    bool Holds(qint64 fieldValue) const;
};

using Criteria = std::vector<Comparison>;

// Parses `text` against the given field names; nullopt when it is not a valid condition.
[[nodiscard]] std::optional<Criteria> ParseCriteria(const QString& text,
                                                    const QStringList& fieldNames);

}  // namespace kv
