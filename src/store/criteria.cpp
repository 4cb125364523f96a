/*
 * Parses AND-joined comparisons with a cursor-based Scanner that reads blanks, a plain or
 * bracketed name, an operator and a signed whole number in turn, failing at the first piece that
 * does not fit.
 */
#include "store/criteria.h"

namespace kv {
namespace {

// A small hand-written scanner: listings run one search per Order value, so parsing must
// cost next to nothing.
class Scanner {
public:
    explicit Scanner(const QString& text) : text_(text) {}

    void SkipBlanks() {
        while (pos_ < text_.size() && text_[pos_].isSpace()) ++pos_;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    bool Take(QChar c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // May return an empty view; the caller then finds no field and rejects the text.
    QStringView Identifier() {
        const qsizetype start = pos_;
        while (pos_ < text_.size() &&
               (text_[pos_].isLetterOrNumber() || text_[pos_] == QLatin1Char('_'))) {
            ++pos_;
        }
        return QStringView(text_).mid(start, pos_ - start);
    }
    std::optional<qint64> Number() {
        const qsizetype start = pos_;
        if (pos_ < text_.size() &&
            (text_[pos_] == QLatin1Char('-') || text_[pos_] == QLatin1Char('+'))) {
            ++pos_;
        }
        const qsizetype digitsStart = pos_;
        while (pos_ < text_.size() && text_[pos_] >= QLatin1Char('0') &&
               text_[pos_] <= QLatin1Char('9')) {
            ++pos_;
        }
        // Up to 18 digits always fit in qint64, so toLongLong cannot overflow; a lone sign or 19
        // digits give nullopt.
        if (pos_ == digitsStart || pos_ - digitsStart > 18) return std::nullopt;
        return QStringView(text_).mid(start, pos_ - start).toLongLong();
    }
    std::optional<Comparison::Op> Operator() {
        using Op = Comparison::Op;
        if (Take(QLatin1Char('='))) return Op::Equal;
        // "<=" and "<>" are tried before falling back to "<", so "<=5" is never read as "<"
        // followed by "=5".
        if (Take(QLatin1Char('<'))) {
            if (Take(QLatin1Char('='))) return Op::LessOrEqual;
            if (Take(QLatin1Char('>'))) return Op::NotEqual;
            return Op::Less;
        }
        if (Take(QLatin1Char('>')))
            return Take(QLatin1Char('=')) ? Op::GreaterOrEqual : Op::Greater;
        return std::nullopt;
    }
    // "AND" between blanks.
    bool TakeAnd() {
        // The word needs a blank on both sides, so "Order>2 AND" with nothing after it is not
        // taken; the position then goes back to before the blanks, and the trailing check rejects
        // the text.
        const qsizetype start = pos_;
        SkipBlanks();
        if (pos_ == start) return false;
        if (QStringView(text_).mid(pos_, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) ==
                0 &&
            pos_ + 3 < text_.size() && text_[pos_ + 3].isSpace()) {
            pos_ += 3;
            return true;
        }
        pos_ = start;
        return false;
    }

private:
    // This is a reference, so a Scanner must not outlive the text it scans.
    const QString& text_;
    qsizetype pos_ = 0;
};

}  // namespace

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
    // Reached only for a value outside the six operators.
    return false;
}

// With fields ID and Order, "order >= 3 and [ID]<>7" gives {1, GreaterOrEqual, 3} and then {0,
// NotEqual, 7}.
std::optional<Criteria> ParseCriteria(const QString& text, const QStringList& fieldNames) {
    Scanner scanner(text);
    Criteria criteria;
    do {
        scanner.SkipBlanks();
        // "[Order]" and "Order" both name a field; "[Order" without the closing bracket is
        // rejected.
        const bool bracketed = scanner.Take(QLatin1Char('['));
        const QStringView name = scanner.Identifier();
        if (bracketed && !scanner.Take(QLatin1Char(']'))) return std::nullopt;
        Comparison comparison;
        // The loop runs to the end, so when two names match without regard to case, the later
        // index wins.
        for (int i = 0; i < fieldNames.size(); ++i) {
            if (!name.isEmpty() && name.compare(fieldNames[i], Qt::CaseInsensitive) == 0)
                comparison.field = i;
        }
        if (comparison.field < 0) return std::nullopt;
        scanner.SkipBlanks();
        const auto op = scanner.Operator();
        if (!op) return std::nullopt;
        comparison.op = *op;
        scanner.SkipBlanks();
        const auto number = scanner.Number();
        if (!number) return std::nullopt;
        comparison.value = *number;
        criteria.push_back(comparison);
    } while (scanner.TakeAnd());
    scanner.SkipBlanks();
    // Text left after the last comparison, such as "ID=12x", rejects the whole condition.
    if (!scanner.AtEnd()) return std::nullopt;
    return criteria;
}

}  // namespace kv
