/*
 * Reads searches from browser profiles and OpenSearch files and adds the new ones to the engine
 * store, writing one line per search for the person at the terminal. ReadNamedSources turns the
 * requested names into ImportSource records, each holding engines or an error. ImportSources
 * checks every engine against an ImportPlan and hands the accepted rows to a writer in one call.
 * ImportReport::ToReply and PrintImportReply turn the outcome into text and an exit code, and
 * ImportIntoStore runs this whole path against the store file itself.
 */
#include "app/command_line_import.h"

#include "app/command_log.h"
#include "exchange/browser_profiles.h"
#include "exchange/opensearch_description.h"
#include "platform/file_helpers.h"
#include "platform/paths.h"
#include "store/default_engines.h"
#include "store/engine_store.h"
#include "ui/widgets/default_engine_picture.h"

#include <QFileInfo>

namespace kv {
namespace {

// A reason may hold line feeds; each engine keeps to its one line.
QString OneLine(const QString& text) {
    // simplified() turns each run of spaces, tabs and line feeds into one space and trims both
    // ends: "bad\nfile" becomes "bad file".
    return text.simplified();
}

// Adds every source the family yields. When it yields none, it adds one source carrying an error
// instead, so the browser still gets a line in the report.
void ReadBrowser(BrowserFamily family, const QString& browser, std::vector<ImportSource>& sources) {
    const size_t before = sources.size();
    ReadBrowserFamilySources(
        [&sources](ImportSource source) {
            sources.push_back(std::move(source));
            return true;
        },
        family);
    if (sources.size() == before)
        sources.push_back(
            {.title = browser,
             .error = QStringLiteral("No %1 profile with searches was found.").arg(browser)});
}

QString Quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace

// Sources come out in the order the names were given: a browser gives whatever its profiles yield,
// and a file gives exactly one.
std::vector<ImportSource> ReadNamedSources(const QStringList& names) {
    std::vector<ImportSource> sources;
    for (const QString& name : names) {
        if (name == QLatin1String("firefox")) {
            ReadBrowser(BrowserFamily::Firefox, QStringLiteral("Firefox"), sources);
        } else if (name == QLatin1String("chromium")) {
            ReadBrowser(BrowserFamily::Chromium, QStringLiteral("Chromium"), sources);
        } else {
            ImportSource source{.title = name};
            // A file that cannot be read is still added, with its error and no engines, so
            // ImportSources reports it as a problem.
            if (const auto engine = ReadOpenSearchDescriptionFile(name, &source.error))
                source.engines.push_back(*engine);
            else
                qCWarning(lcCommand) << "Cannot import" << name << ":" << source.error;
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

ImportReport ImportSources(ImportPlan plan, const std::vector<ImportSource>& sources, bool dryRun,
                           bool rename, const ImportWriter& write) {
    ImportReport report;
    std::vector<EngineFields> rows;
    // A dry run reports the same lines, with "would import" in place of "imported".
    const QString added = dryRun ? QStringLiteral("would import") : QStringLiteral("imported");
    for (const ImportSource& source : sources) {
        if (!source.error.isEmpty()) {
            report.problems << QStringLiteral("%1: %2").arg(source.title, OneLine(source.error));
            continue;
        }
        // Set by any source read without error, even one holding no engines.
        report.anythingRead = true;
        for (const ForeignEngine& engine : source.engines) {
            const QString from =
                QStringLiteral("%1 (from %2)").arg(Quoted(OneLine(engine.name)), source.title);
            ImportPlan::Check check = plan.Examine(engine);
            // Renaming applies only to a taken name; any other verdict than New is skipped with
            // the plan's note, with or without --rename.
            const bool renamed = rename && check.verdict == ImportPlan::Verdict::NameTaken;
            if (check.verdict != ImportPlan::Verdict::New && !renamed) {
                report.lines << QStringLiteral("skipped: %1: %2").arg(from, OneLine(check.note));
                continue;
            }
            // Stored with the picture a captured engine without an icon gets. An icon the
            // source only names by web address is not fetched here.
            // A keyword another search has stays with it.
            EngineFields fields =
                plan.WithFreeKeywords(ToEngineFields(engine, DefaultEngineIconBlob()));
            // FreeName gives a name the plan does not hold yet, in the "Name (2)" form the
            // option's help describes.
            if (renamed) fields.name = plan.FreeName(fields.name);
            // The plan learns each accepted engine, so a second copy later in the same import is
            // judged against the first.
            plan.Know(fields);
            rows.push_back(fields);
            // For example: imported: "Wiki" (from Firefox), or with a rename: imported: "Wiki"
            // (from Firefox) as "Wiki (2)".
            QString line =
                renamed ? QStringLiteral("%1: %2 as %3").arg(added, from, Quoted(fields.name))
                        : QStringLiteral("%1: %2").arg(added, from);
            if (!renamed && !check.note.isEmpty()) line += QStringLiteral(": ") + check.note;
            report.lines << line;
        }
    }
    // All rows go to the writer in one call, after every source was checked; a dry run or an
    // import with nothing new writes nothing.
    if (dryRun || rows.empty()) return report;
    if (QString error; !write(rows, &error)) {
        report.stored = false;
        report.problems << QStringLiteral(
                               "Nothing was imported: the store refused the %1 "
                               "searches (%2).")
                               .arg(rows.size())
                               .arg(error);
        // The lines said "imported"; they must not stand as if it were so.
        report.lines.clear();
    }
    return report;
}

// Each line ends with a line feed, the problems are joined into one error text, and ok comes from
// Succeeded().
InstanceReply ImportReport::ToReply() const {
    QString output;
    for (const QString& line : lines) output += line + QLatin1Char('\n');
    return {Succeeded(), problems.join(QLatin1Char('\n')), output};
}

int PrintImportReply(const InstanceReply& reply, std::FILE* output, std::FILE* errors) {
    // Flushed before any problem is written, so on a shared terminal the lines come before the
    // errors.
    std::fputs(reply.output.toLocal8Bit().constData(), output);
    std::fflush(output);
    if (!reply.error.isEmpty()) {
        for (const QString& problem : reply.error.split(QLatin1Char('\n')))
            std::fprintf(errors, "korvalen: %s\n", qPrintable(problem));
    }
    if (reply.ok) return 0;
    // A failure with no problem text still gets a reason on the error stream.
    if (reply.error.isEmpty()) std::fputs("korvalen: Nothing could be read.\n", errors);
    return 1;
}

int ImportIntoStore(const InstanceRequest& request, std::FILE* output, std::FILE* errors) {
    // Runs in the command's own process, while RunImportCommand holds the instance lock.
    const QString storePath = StorePathIn(DataFolder());
    EngineStore store;
    QStringList storeMessages;
    // Messages the store sends while opening or writing are gathered and added to the text of a
    // failure.
    store.SetMessageSink(
        [&storeMessages](const StoreMessage& message) { storeMessages << message.text; });
    const auto failed = [&](const QString& what) {
        InstanceReply reply{false, what, {}};
        if (!storeMessages.isEmpty())
            reply.error += QLatin1Char(' ') + OneLine(storeMessages.join(QLatin1Char(' ')));
        return PrintImportReply(reply, output, errors);
    };
    ImportPlan plan;
    // The plan starts from the engines the store holds, or would hold, so the defaults count as
    // already there.
    if (FileExists(storePath)) {
        if (!store.OpenStore(storePath))
            return failed(QStringLiteral("The searches could not be read from %1.").arg(storePath));
        plan = ImportPlan(store.Catalogue());
    } else if (request.dryRun) {
        // What the program starts with, without making it: a dry run writes nothing.
        for (const DefaultEngine& engine : DefaultEngines())
            plan.Know({engine.name, engine.searchTemplate, engine.formData, engine.postMethod,
                       engine.icon});
    } else {
        // The user's first searches stay theirs: the store starts as the program makes it.
        if (!CreateDefaultStore(store, storePath) || !store.OpenStore(storePath))
            return failed(QStringLiteral("The store %1 could not be made.").arg(storePath));
        plan = ImportPlan(store.Catalogue());
    }
    const ImportReport report = ImportSources(
        std::move(plan), ReadNamedSources(request.sources), request.dryRun, request.rename,
        [&store](const std::vector<EngineFields>& rows, QString* error) {
            // A non-empty result from AddAllWithNextOrders counts as stored; an empty one takes
            // the catalogue's last error as the reason.
            if (!store.Catalogue().AddAllWithNextOrders(rows).empty()) return true;
            *error = store.Catalogue().LastError().description;
            return false;
        });
    // A dry run with no store file never opened one, so it has nothing to close.
    if (store.IsOpen()) store.CloseStore();
    return PrintImportReply(report.ToReply(), output, errors);
}

}  // namespace kv
