/*
 * Turns the program's arguments into a CommandLine: one command for the running instance, help,
 * version, or an error text to print. ParseCommandLine and CommandLineHelp each build a fresh
 * QCommandLineParser through DescribeOptions, so the options it accepts and the ones the help
 * lists come from the same place. The checks run in a fixed order: parse errors, stray words,
 * repeated options, then help and version, then clashes between commands and options that need
 * another, and last the command's own values.
 */
#include "app/command_line.h"

#include "platform/maker_addresses.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>

namespace kv {
namespace {

// Option names as typed after two dashes; the same constants declare the options, query them and
// name them in error texts.
const QString kToggle = QStringLiteral("toggle");
const QString kSearch = QStringLiteral("search");
const QString kEngine = QStringLiteral("engine");
const QString kManage = QStringLiteral("manage");
const QString kSettings = QStringLiteral("settings");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kImport = QStringLiteral("import");
const QString kDryRun = QStringLiteral("dry-run");
const QString kRename = QStringLiteral("rename");

void DescribeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Korvalen searches the web from a strip that its hotkey opens. Started "
                       "without options it runs in the notification area; the options below "
                       "act on the running Korvalen, starting it first when it is not running."));
    // With this mode "-toggle" counts as "--toggle", not as a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({kToggle, QStringLiteral("Show the search strip, or hide it when shown.")});
    parser.addOption({kSearch,
                      QStringLiteral("Search the web for <words>. A first word that is an "
                                     "engine's keyword (\"w cats\") searches with that engine."),
                      QStringLiteral("words")});
    parser.addOption({kEngine,
                      QStringLiteral("With --search: the engine to use, by its name as listed "
                                     "(default: the engine chosen in the search strip)."),
                      QStringLiteral("name")});
    parser.addOption({kManage, QStringLiteral("Open the search manager.")});
    parser.addOption({kSettings, QStringLiteral("Open the settings.")});
    // The parser accepts words after the options, but ParseCommandLine reads them only as import
    // sources and refuses them without --import.
    parser.addPositionalArgument(
        QStringLiteral("sources"),
        QStringLiteral("With --import: firefox, chromium or OpenSearch files."),
        QStringLiteral("[firefox|chromium|FILE...]"));
    parser.addOption(
        {kImport, QStringLiteral("Add the searches of the sources: firefox (every Firefox "
                                 "profile), chromium (Chromium and the browsers made from it) "
                                 "or OpenSearch description files. Prints one line per search, "
                                 "imported or skipped and why; fails when no source could be "
                                 "read. Works without the running Korvalen too.")});
    parser.addOption(
        {kDryRun, QStringLiteral("With --import: say what would be imported, store nothing.")});
    parser.addOption({kRename, QStringLiteral("With --import: add a search whose name is taken "
                                              "as \"Name (2)\" rather than skip it.")});
    parser.addOption({{QStringLiteral("h"), kHelp}, QStringLiteral("Show this help and end.")});
    parser.addOption({kVersion, QStringLiteral("Show the program's name and version and end.")});
}

// An error result: the request stays empty and the caller prints the text.
CommandLine Invalid(const QString& error) {
    return {CommandLine::Action::Invalid, {}, error};
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    DescribeOptions(parser);
    // Unknown options and a missing value, such as --search with nothing after it, end here with
    // Qt's own wording.
    if (!parser.parse(arguments)) return Invalid(parser.errorText());
    if (!parser.positionalArguments().isEmpty() && !parser.isSet(kImport)) {
        return Invalid(QStringLiteral("Unexpected argument: \"%1\". Words to search for go "
                                      "after --search, in quotes.")
                           .arg(parser.positionalArguments().constFirst()));
    }
    // Without this check a repeated option would quietly keep one value: value() gives the last,
    // so two --search words would drop the first.
    for (const QString& name : {kToggle, kSearch, kEngine, kManage, kSettings, kHelp, kVersion,
                                kImport, kDryRun, kRename}) {
        if (parser.optionNames().count(name) > 1) {
            return Invalid(QStringLiteral("--%1 is given more than once.").arg(name));
        }
    }
    // Help and version win over every later check: "--help --toggle" prints the help rather than
    // being refused as a clash.
    if (parser.isSet(kHelp)) return {CommandLine::Action::Help, {}, {}};
    if (parser.isSet(kVersion)) return {CommandLine::Action::Version, {}, {}};
    QStringList commands;
    // Only the options that choose what to do; --engine, --dry-run and --rename qualify one of
    // them and are checked below. The error names the first two in this order: "--settings
    // --toggle" gives "--toggle and --settings cannot be used together."
    for (const QString& name : {kToggle, kSearch, kManage, kSettings, kImport}) {
        if (parser.isSet(name)) commands.append(QStringLiteral("--") + name);
    }
    if (commands.size() > 1) {
        return Invalid(QStringLiteral("%1 and %2 cannot be used together.")
                           .arg(commands.at(0), commands.at(1)));
    }
    if (parser.isSet(kEngine) && !parser.isSet(kSearch)) {
        return Invalid(QStringLiteral("--engine needs --search."));
    }
    for (const QString& name : {kDryRun, kRename}) {
        if (parser.isSet(name) && !parser.isSet(kImport))
            return Invalid(QStringLiteral("--%1 needs --import.").arg(name));
    }
    // From here the request's command comes from whichever single command option is present.
    CommandLine result{CommandLine::Action::Command, {}, {}};
    if (parser.isSet(kImport)) {
        result.request.command = InstanceRequest::Command::Import;
        result.request.dryRun = parser.isSet(kDryRun);
        result.request.rename = parser.isSet(kRename);
        // Each source becomes its own entry, and the list goes as is to whoever does the import.
        for (const QString& source : parser.positionalArguments()) {
            if (source.isEmpty()) return Invalid(QStringLiteral("--import got an empty name."));
            // A file is named by its full path: the running instance that reads it may have
            // started in another folder. A file called "firefox" is "./firefox".
            const bool browser =
                source == QLatin1String("firefox") || source == QLatin1String("chromium");
            result.request.sources << (browser ? source : QFileInfo(source).absoluteFilePath());
        }
        // Reached with --import and no words after it, since the loop added nothing.
        if (result.request.sources.isEmpty()) {
            return Invalid(
                QStringLiteral("--import needs what to import: firefox, chromium or "
                               "OpenSearch files."));
        }
        return result;
    }
    // Commands that carry no value: the request is only the command.
    for (const auto& [name, command] : {std::pair{kToggle, InstanceRequest::Command::Toggle},
                                        std::pair{kManage, InstanceRequest::Command::Manage},
                                        std::pair{kSettings, InstanceRequest::Command::Settings}}) {
        if (parser.isSet(name)) {
            result.request.command = command;
            return result;
        }
    }
    // No command option at all, for instance only the program's name, gives the default
    // CommandLine, whose action is Run.
    if (!parser.isSet(kSearch)) return {};
    result.request.command = InstanceRequest::Command::Search;
    result.request.words = parser.value(kSearch);
    result.request.engine = parser.value(kEngine);
    // The words are kept untrimmed, but words of only spaces count as none: --search "  " is
    // refused.
    if (result.request.words.trimmed().isEmpty()) {
        return Invalid(QStringLiteral("--search needs the words to search for."));
    }
    // The same rule for the engine's name; --engine with no value never gets here, because parse
    // already failed on it.
    if (parser.isSet(kEngine) && result.request.engine.trimmed().isEmpty()) {
        return Invalid(QStringLiteral("--engine needs the name of an engine."));
    }
    return result;
}

// Builds its own parser, as ParseCommandLine does, so the text lists exactly the options it
// accepts.
QString CommandLineHelp() {
    QCommandLineParser parser;
    DescribeOptions(parser);
    // The program's name as a person types it, whatever path started this process.
    return parser.helpText().replace(QRegularExpression(QStringLiteral("^Usage: \\S+")),
                                     QStringLiteral("Usage: korvalen"));
}

// kProductVersion is Latin-1 text; the closing line feed lets callers print the result as is.
QString CommandLineVersion() {
    return QStringLiteral("korvalen ") + QString::fromLatin1(kProductVersion) + QLatin1Char('\n');
}

}  // namespace kv
