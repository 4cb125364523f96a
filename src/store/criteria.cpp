#include "store/criteria.h"

#include <QRegularExpression>

namespace kv {

bool Comparison::Holds(qint64 fieldValue) const {
    switch (op) {
        case Op::Equal:
            return fieldValue == value;
        case Op::NotEqual:
            return fieldValue != value;
        case Op::Less:
            return fieldValue < value;
        case Op::LessOrEqual:
            return fieldValue <= value;
        case Op::Greater:
            return fieldValue > value;
        case Op::GreaterOrEqual:
            return fieldValue >= value;
    }
    return false;
}

std::optional<Criteria> ParseCriteria(const QString& text, const QStringList& fieldNames) {
    static const QRegularExpression kAnd(QStringLiteral("\\s+AND\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kComparison(QStringLiteral(
        "^\\s*\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?\\s*(<=|>=|<>|=|<|>)\\s*([+-]?\\d{1,18})\\s*$"));
    Criteria criteria;
    for (const QString& part : text.split(kAnd)) {
        const QRegularExpressionMatch match = kComparison.match(part);
        if (!match.hasMatch()) return std::nullopt;
        Comparison comparison;
        for (int i = 0; i < fieldNames.size(); ++i) {
            if (fieldNames[i].compare(match.captured(1), Qt::CaseInsensitive) == 0)
                comparison.field = i;
        }
        if (comparison.field < 0) return std::nullopt;
        const QString op = match.captured(2);
        using Op = Comparison::Op;
        comparison.op = op == "="    ? Op::Equal
                        : op == "<>" ? Op::NotEqual
                        : op == "<"  ? Op::Less
                        : op == "<=" ? Op::LessOrEqual
                        : op == ">"  ? Op::Greater
                                     : Op::GreaterOrEqual;
        comparison.value = match.captured(3).toLongLong();
        criteria.push_back(comparison);
    }
    return criteria;
}

}  // namespace kv
