#pragma once

#include "exchange/import_source.h"
#include "platform/instance/instance_protocol.h"
#include "store/engine_catalogue.h"
#include "ui/manager/import_plan.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

// `korvalen --import`: the engines of other browsers and of OpenSearch files added by the
// command line, by the running instance when there is one and by the command itself otherwise.
namespace kv {

// The sources an import names: "firefox" (every Firefox profile's engines and keyword
// bookmarks), "chromium" (the site searches of Chromium and the browsers made from it) or the
// path of an OpenSearch description. Each is read; one that fails carries its error, and a
// browser without profiles gives a source that says so.
std::vector<ImportSource> ReadNamedSources(const QStringList& sources);

struct ImportReport {
    // For the standard output: one line for each engine, what became of it.
    QStringList lines{};
    // For the standard error: each source that could not be read, a refused write.
    QStringList problems{};
    // At least one source was read.
    bool anythingRead = false;
    // The engines to add were stored (or there were none, or it was a dry run).
    bool stored = true;

    bool Succeeded() const { return anythingRead && stored; }
    InstanceReply ToReply() const;
};

// Stores `rows` after the last engine, all or none; false, with the reason in *error, when the
// store refused them.
using ImportWriter = std::function<bool(const std::vector<EngineFields>& rows, QString* error)>;

// Examines every engine of `sources` with `plan` (which knows the stored engines) and, unless
// `dryRun`, stores the new ones with `write` in one step. An engine whose name another has is
// skipped, or with `rename` added under a free name; one the store already has is skipped.
ImportReport ImportSources(ImportPlan plan, const std::vector<ImportSource>& sources, bool dryRun,
                           bool rename, const ImportWriter& write);

// Carries out `request` (an import) on the user's store, which this process opens itself,
// making it with the default engines first when there is none (except on a dry run). The
// caller holds the single-instance lock. Prints the report and gives the exit code.
int ImportIntoStore(const InstanceRequest& request, std::FILE* output, std::FILE* errors);

// Prints what an import said; gives the exit code.
int PrintImportReply(const InstanceReply& reply, std::FILE* output, std::FILE* errors);

}  // namespace kv
