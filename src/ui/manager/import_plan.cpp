/*
 * Builds the keys an import is compared by and keeps three sets of them for every known engine:
 * request keys, case-folded names and keywords. The constructor fills the sets from the catalogue
 * in Order. Examine only reads them, and Know adds a row, so a caller that accepts an engine calls
 * Know to have later offers compared with it. FreeName and WithFreeKeywords use the same sets to
 * give a row a name and keywords that no known engine has.
 */
#include "ui/manager/import_plan.h"

#include "exchange/exchange_log.h"
#include "search/charset_text.h"
#include "search/post_page_reader.h"
#include "store/engine_keywords.h"
#include "store/property_bag.h"
#include "store/table_schema.h"

namespace kv {
namespace {

// A charset IsUtf8Charset accepts becomes "utf-8"; any other is compared trimmed and lowercased,
// so "ISO-8859-1 " and "iso-8859-1" give the same key.
QString CharsetKey(const QString& charset) {
    return IsUtf8Charset(charset) ? QStringLiteral("utf-8") : charset.trimmed().toLower();
}

}  // namespace

// Engines are read one by one; one that fails is logged and skipped, so it cannot make an import a
// duplicate or its name taken.
ImportPlan::ImportPlan(EngineCatalogue& catalogue) {
    for (const ListedEngine& listed : catalogue.EnginesByOrder()) {
        if (const std::optional<EngineRecord> engine = catalogue.Engine(listed.id))
            Know(engine->fields);
        else
            qCWarning(lcExchange) << "Engine" << listed.name
                                  << "cannot be read; imports are not compared with it";
    }
}

// Joins the parts of a request with newlines. A GET row gives "GET", the address and the charset
// key. A POST row whose page can be read gives "POST", the page's action, the page's charset (or
// the row's when the page has none), then one "name=value" line per field in the page's order, so
// the same fields in another order give another key. A page that cannot be read is compared by its
// whole stored text.
QString ImportPlan::RequestKey(const EngineFields& fields) {
    const QString charset = DecodeFormData(fields.data2).GetData(QLatin1String(kCharsetKey));
    if (!fields.postMethod)
        return QStringLiteral("GET\n%1\n%2").arg(fields.data1, CharsetKey(charset));
    // The stored page names the engine too; only what it sends counts.
    const std::optional<PostPage> page = ReadPostPage(fields.data1);
    if (!page) return QStringLiteral("POST page\n%1\n%2").arg(fields.data1, CharsetKey(charset));
    QString key =
        QStringLiteral("POST\n%1\n%2")
            .arg(page->action, CharsetKey(page->charset.isEmpty() ? charset : page->charset));
    for (const auto& [name, value] : page->fields)
        key += QStringLiteral("\n%1=%2").arg(name, value);
    return key;
}

// Names are compared trimmed and case-folded, so " Wiki" and "wiki" count as the same name.
QString ImportPlan::NameKey(const QString& name) {
    return name.trimmed().toCaseFolded();
}

// Checks in a fixed order: first whether the engine is usable, using the foreign engine's own
// error and then the Name column's rules; then whether it is a duplicate; then whether its name is
// taken; and last which keywords it loses. The first verdict found returns.
ImportPlan::Check ImportPlan::Examine(const ForeignEngine& engine) const {
    QString error = ForeignEngineError(engine);
    if (error.isEmpty())
        error = CheckFieldValue(DefinitionsTable(), QStringLiteral("Name"), engine.name.trimmed())
                    .description;
    if (!error.isEmpty()) return {Verdict::Unusable, error, {}};
    // The empty icon argument leaves the row's icon empty when the source has no picture that can
    // be read; the dialog adds its default only when storing.
    Check check{Verdict::New, {}, ToEngineFields(engine, QString())};
    if (requests_.contains(RequestKey(check.fields))) {
        check.verdict = Verdict::Duplicate;
        check.note = QStringLiteral("You already have this search.");
        return check;
    }
    // Read before the keywords are stripped, so the note below can name the ones that were
    // removed.
    const QStringList keywords = EngineKeywords(check.fields.data2);
    check.fields = WithFreeKeywords(std::move(check.fields));
    if (IsNameTaken(check.fields.name)) {
        check.verdict = Verdict::NameTaken;
        check.note = QStringLiteral("Another search has this name.");
        return check;
    }
    QStringList taken;
    for (const QString& keyword : keywords)
        if (keywords_.contains(keyword)) taken << QStringLiteral("\"%1\"").arg(keyword);
    if (!taken.isEmpty())
        check.note = QStringLiteral("Another search has the keyword %1; this one comes without it.")
                         .arg(taken.join(QStringLiteral(", ")));
    return check;
}

// Adding a key that is already in a set changes nothing, so knowing the same row twice does no
// harm.
void ImportPlan::Know(const EngineFields& fields) {
    requests_.insert(RequestKey(fields));
    names_.insert(NameKey(fields.name));
    for (const QString& keyword : EngineKeywords(fields.data2)) keywords_.insert(keyword);
}

// Keeps the keywords that are neither known nor in alsoTaken, in their order. The row is rewritten
// only when at least one keyword was dropped.
EngineFields ImportPlan::WithFreeKeywords(EngineFields fields,
                                          const QSet<QString>& alsoTaken) const {
    const QStringList keywords = EngineKeywords(fields.data2);
    QStringList free;
    for (const QString& keyword : keywords)
        if (!keywords_.contains(keyword) && !alsoTaken.contains(keyword)) free << keyword;
    // A row without keywords is left as it came.
    if (free != keywords) fields.data2 = WithEngineKeywords(fields.data2, free);
    return fields;
}

bool ImportPlan::IsNameTaken(const QString& name) const {
    return names_.contains(NameKey(name));
}

// Tries the trimmed name, then adds " (2)", " (3)", and so on. If "Wiki" and "Wiki (2)" are taken,
// the result is "Wiki (3)". The base is cut so that base plus suffix fits kTextFieldSize. The loop
// ends because the known names and alsoTaken are finite sets.
QString ImportPlan::FreeName(const QString& name, const QSet<QString>& alsoTaken) const {
    const auto taken = [&](const QString& candidate) {
        return IsNameTaken(candidate) || alsoTaken.contains(NameKey(candidate));
    };
    const QString base = name.trimmed();
    if (!taken(base)) return base;
    for (int number = 2;; ++number) {
        // Shortened where the number would make the name too long to store.
        const QString suffix = QStringLiteral(" (%1)").arg(number);
        const QString candidate = base.left(kTextFieldSize - suffix.size()) + suffix;
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace kv
