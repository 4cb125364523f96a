/*
 * Carries out commands that a later start of the program sends to the running instance and turns
 * each outcome into an InstanceReply. CarryOutCommand dispatches on the command: toggle and the
 * manage and settings windows go through the AppWindows, while search and import use the
 * EngineStore as well. Every failure passes through Failure, which logs it under the command
 * category before returning it. When the systray, the search window or the lists are gone, the
 * command fails with a closing message.
 */
#include "app/instance_commands.h"

#include "app/app_windows.h"
#include "app/command_line_import.h"
#include "app/command_log.h"
#include "app/frm_systray.h"
#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "ui/search/search.h"
#include "ui/search/search_window.h"

#include <QStringList>

namespace kv {
namespace {

InstanceReply Failure(const QString& error) {
    qCWarning(lcCommand) << "A command from the command line failed:" << error;
    return {false, error};
}

// Quotes each name and joins them with commas, e.g. engines A and B give "A", "B", for the
// unknown-engine message.
QString EngineNames(const std::vector<ListedEngine>& engines) {
    QStringList names;
    for (const ListedEngine& engine : engines) names << QLatin1Char('"') + engine.name + '"';
    return names.join(QStringLiteral(", "));
}

InstanceReply RunSearch(AppWindows& windows, EngineStore& store, const InstanceRequest& request) {
    frmSearch* search = windows.SearchWindow();
    if (!search) return Failure(QStringLiteral("Korvalen is closing."));
    // engineId is set by exactly one of the three branches below.
    int engineId = 0;
    QString words = request.words;
    // A keyword before the words picks its engine as it does in the strip; an engine named
    // with --engine is taken as named, with the words as they are.
    const EngineLists* lists = windows.Lists();
    // A keyword is looked for only when no engine was named and the lists still exist; otherwise a
    // default-constructed KeywordUse is used.
    const EngineLists::KeywordUse keyword = request.engine.isEmpty() && lists
                                                ? lists->KeywordAtStart(words)
                                                : EngineLists::KeywordUse{};
    if (keyword.engineId != 0) {
        engineId = keyword.engineId;
        // wordsAt is where the words after the keyword begin; only that tail is searched.
        words = words.mid(keyword.wordsAt);
        if (words.trimmed().isEmpty()) {
            // The message quotes the trimmed original words, which here hold just the keyword.
            return Failure(QStringLiteral("There are no words to search for after the keyword "
                                          "\"%1\".")
                               .arg(request.words.trimmed()));
        }
    } else if (request.engine.isEmpty()) {
        // Without a keyword or a named engine, the engine selected in the search box is used; an
        // ID of zero or below means none is chosen.
        engineId = EngineIdFromKey(search->SearchBox()->SelectedKey());
        if (engineId <= 0) {
            return Failure(
                QStringLiteral("No engine is chosen in the search strip; add one in "
                               "Manage Searches."));
        }
    } else {
        const std::vector<ListedEngine> engines = store.Catalogue().EnginesByOrder();
        const std::optional<int> named = EngineIdNamed(engines, request.engine);
        if (!named) {
            return Failure(QStringLiteral("Unknown engine \"%1\". The engines are: %2.")
                               .arg(request.engine, EngineNames(engines)));
        }
        engineId = *named;
    }
    // Whichever branch chose the ID, the record is read again from the catalogue, so an engine
    // that cannot be read fails here.
    const std::optional<EngineRecord> engine = store.Catalogue().Engine(engineId);
    if (!engine) return Failure(QStringLiteral("The engine could not be read from the store."));
    QString error;
    if (!search->SearchWithEngine(*engine, words, &error)) {
        return Failure(QStringLiteral("The search could not be opened: ") + error);
    }
    return {true, {}};
}

// Reads the sources here, in the event loop's thread: the files are the user's own and read in
// a moment, and the engines go through the lists that every window shows.
InstanceReply RunImport(AppWindows& windows, EngineStore& store, const InstanceRequest& request) {
    EngineLists* lists = windows.Lists();
    if (!lists) return Failure(QStringLiteral("Korvalen is closing."));
    // The plan starts from the stored catalogue, and writes go through the lists rather than the
    // store directly.
    const ImportReport report = ImportSources(
        ImportPlan(store.Catalogue()), ReadNamedSources(request.sources), request.dryRun,
        request.rename, [lists, &store](const std::vector<EngineFields>& rows, QString* error) {
            // A non-empty result from the lists counts as stored; on an empty one the catalogue's
            // last error becomes the reason.
            if (!lists->AddEngineRecordsWithNextOrders(rows).empty()) return true;
            *error = store.Catalogue().LastError().description;
            return false;
        });
    // The reply is built from the report either way; a failed import only adds its problems to the
    // log.
    if (!report.Succeeded())
        qCWarning(lcCommand) << "An import from the command line failed:" << report.problems;
    return report.ToReply();
}

}  // namespace

// Returns at the first exact match; case-blind matches are only counted, e.g. "Wiki" against
// engines "wiki" and "WIKI" gives two matches and so nothing, while against "wiki" alone it gives
// that engine's ID.
std::optional<int> EngineIdNamed(const std::vector<ListedEngine>& engines, const QString& name) {
    std::optional<int> caseBlind;
    int caseBlindMatches = 0;
    for (const ListedEngine& engine : engines) {
        if (engine.name == name) return engine.id;
        if (engine.name.compare(name, Qt::CaseInsensitive) == 0) {
            caseBlind = engine.id;
            ++caseBlindMatches;
        }
    }
    if (caseBlindMatches == 1) return caseBlind;
    return std::nullopt;
}

InstanceReply CarryOutCommand(AppWindows& windows, EngineStore& store,
                              const InstanceRequest& request) {
    switch (request.command) {
        case InstanceRequest::Command::Toggle:
            if (!windows.Systray()) return Failure(QStringLiteral("Korvalen is closing."));
            windows.Systray()->ToggleSearch();
            return {true, {}};
        case InstanceRequest::Command::Search:
            return RunSearch(windows, store, request);
        case InstanceRequest::Command::Manage:
        // Manage and Settings share the closing check on the systray, then branch to their own
        // windows.
        case InstanceRequest::Command::Settings:
            if (!windows.Systray()) return Failure(QStringLiteral("Korvalen is closing."));
            if (request.command == InstanceRequest::Command::Manage) {
                windows.ManageSearches();
            } else {
                windows.OpenSettings();
            }
            return {true, {}};
        case InstanceRequest::Command::Import:
            return RunImport(windows, store, request);
    }
    // Reached only for a command value outside the named cases of the switch.
    return Failure(QStringLiteral("Unknown command."));
}

}  // namespace kv
