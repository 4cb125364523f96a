#pragma once

#include "exchange/foreign_engine.h"
#include "store/engine_catalogue.h"

#include <QSet>
#include <QString>

namespace kv {

// Decides, engine by engine, what an import does with what it is offered: the import dialog
// and `korvalen --import` share it, so both say the same about the same engine.
//
// A duplicate is an engine that sends the same request as one already known: the same
// address (for POST, the same action and fields) in the same charset, whatever its name. A
// name is taken when a known engine has it, without regard to case, so that an engine stays
// reachable by its name (`korvalen --search ... --engine NAME`).
class ImportPlan {
public:
    enum class Verdict {
        New,        // may be added as it is
        Unusable,   // cannot become a search; `note` says why
        Duplicate,  // the same search is already known
        NameTaken,  // a new search whose name another one has
    };
    struct Check {
        Verdict verdict = Verdict::Unusable;
        // Why it is not New, in words for the user; for New, what it comes without (keywords
        // another search has), or empty.
        QString note{};
        // The row it would be stored as (Unusable: empty), without the keywords a known engine
        // has; the icon is empty when the source has none that can be read.
        EngineFields fields{};
    };

    ImportPlan() = default;
    // Knows every engine of the catalogue; one that cannot be read is left out (logged).
    explicit ImportPlan(EngineCatalogue& catalogue);

    // What becomes of `engine` against what is known now. Knows nothing new.
    Check Examine(const ForeignEngine& engine) const;
    // From now on `fields` counts as known: its request, its name and its keywords.
    void Know(const EngineFields& fields);
    bool IsNameTaken(const QString& name) const;
    // `name` when it is free, else "name (2)", "name (3)", ... the first that is free, also of
    // the names in `alsoTaken` (as NameKey gives them); never longer than a stored name may be.
    QString FreeName(const QString& name, const QSet<QString>& alsoTaken = {}) const;

    // `fields` without the keywords a known engine has or that are in `alsoTaken`: a keyword
    // picks one search only, and the one that had it keeps it.
    EngineFields WithFreeKeywords(EngineFields fields, const QSet<QString>& alsoTaken = {}) const;

    // What makes two rows the same search: the request they send and its charset.
    static QString RequestKey(const EngineFields& fields);
    // The form a name is compared in.
    static QString NameKey(const QString& name);

private:
    QSet<QString> requests_;
    QSet<QString> names_;
    QSet<QString> keywords_;
};

}  // namespace kv
