// korvalen --import: what its arguments ask for, how it travels to the running instance, and the
// real program run as a process with no instance running, writing the real store itself.
#include "app/command_line_import.h"
#include "app/command_line.h"
#include "exchange/foreign_engine.h"
#include "platform/instance/instance_protocol.h"
#include "store/default_engines.h"
#include "store/engine_keywords.h"
#include "store/engine_store.h"
#include "support/opensearch_file.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace kvtest {
namespace {

using kv::CommandLine;
using kv::InstanceRequest;

// One row of the parameterised import test; sources, dryRun, rename and errorPart default to empty
// or false, so a short initialiser describes an accepted import without those options.
struct ImportParseCase {
    QStringList arguments;
    // Sources as the request holds them; "./" stands for the current folder.
    QStringList sources{};
    bool dryRun = false;
    bool rename = false;
    // Set for arguments that are refused.
    QString errorPart{};
};

// Runs GiveTheImportOrWhyNot once for each ImportParseCase listed in INSTANTIATE_TEST_SUITE_P
// below.
class ImportArgumentsTest : public testing::TestWithParam<ImportParseCase> {};

TEST_P(ImportArgumentsTest, GiveTheImportOrWhyNot) {
    const ImportParseCase& c = GetParam();
    // The parser gets a whole argument list whose first entry is the program's name, so the test
    // puts one in front of the case's arguments.
    const CommandLine parsed = kv::ParseCommandLine(QStringList{"korvalen"} + c.arguments);
    // A non-empty errorPart marks a refused case: only the Invalid action and part of its message
    // are checked, since the request of a refused line holds nothing to compare.
    if (!c.errorPart.isEmpty()) {
        ASSERT_EQ(parsed.action, CommandLine::Action::Invalid);
        EXPECT_TRUE(parsed.error.contains(c.errorPart)) << parsed.error.toStdString();
        return;
    }
    ASSERT_EQ(parsed.action, CommandLine::Action::Command) << parsed.error.toStdString();
    EXPECT_EQ(parsed.request.command, InstanceRequest::Command::Import);
    QStringList sources = c.sources;
    // Expected sources are written relative and made absolute here: with the current folder /w,
    // "./a.xml" becomes "/w/a.xml". A bare "firefox" has no "./" and stays a name.
    sources.replaceInStrings(QRegularExpression("^\\./"), QDir::currentPath() + "/");
    EXPECT_EQ(parsed.request.sources, sources);
    EXPECT_EQ(parsed.request.dryRun, c.dryRun);
    EXPECT_EQ(parsed.request.rename, c.rename);
}

// The cases show that a plain name such as "firefox" passes as given, while "a.xml" and
// "./firefox" become full paths. --dry-run and --rename are refused without --import, a bare word
// is refused without it, --import is refused beside another command, and a second --import is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ImportArgumentsTest,
    testing::Values(
        ImportParseCase{{"--import", "firefox", "chromium"}, {"firefox", "chromium"}},
        // Files by their full path: the instance that reads them runs in another folder.
        ImportParseCase{
            {"--import", "--dry-run", "a.xml", "/x/b.xml"}, {"./a.xml", "/x/b.xml"}, true},
        ImportParseCase{{"--rename", "--import", "./firefox"}, {"./firefox"}, false, true},
        ImportParseCase{{"--import"}, {}, false, false, "--import needs what to import"},
        ImportParseCase{{"--dry-run"}, {}, false, false, "--dry-run needs --import"},
        ImportParseCase{{"--rename"}, {}, false, false, "--rename needs --import"},
        ImportParseCase{{"firefox"}, {}, false, false, "Unexpected argument"},
        ImportParseCase{{"--import", "a.xml", "--toggle"}, {}, false, false, "cannot be used"},
        ImportParseCase{
            {"--import", "a.xml", "--import", "b.xml"}, {}, false, false, "more than once"}));

// Engines come with their keywords; one that a stored engine or an engine imported before it
// has stays with that one, and the engine's line says so.
TEST(ImportKeywordsTest, AKeywordAnotherSearchHasStaysWithIt) {
    // The plan is told about a search that is already stored, with keyword "s", before any source
    // is imported. Clashes are judged against it.
    kv::ImportPlan plan;
    plan.Know(kv::ToEngineFields(
        {.name = "Stored", .address = "https://stored.example/?q={searchTerms}", .keywords = {"s"}},
        QString()));
    // "One" brings "S", which matches the stored "s" when case is ignored. "Two" brings "o", which
    // "One", imported just before it, already takes.
    const kv::ImportSource source{.title = "Browser",
                                  .engines = {{.name = "One",
                                               .address = "https://one.example/?q={searchTerms}",
                                               .keywords = {"S", "one", "o"}},
                                              {.name = "Two",
                                               .address = "https://two.example/?q={searchTerms}",
                                               .keywords = {"o", "two"}}}};
    // The writer only captures the rows it is given and reports success, so no store is touched.
    // Its error out-parameter is left unused.
    std::vector<kv::EngineFields> written;
    const kv::ImportReport report =
        kv::ImportSources(plan, {source}, false, false,
                          [&written](const std::vector<kv::EngineFields>& rows, QString*) {
                              written = rows;
                              return true;
                          });
    ASSERT_EQ(written.size(), 2u);
    // "S" is gone and "one" and "o" stay, so keywords clash regardless of case. "Two" keeps only
    // "two" because "One" got "o" first.
    EXPECT_EQ(kv::EngineKeywords(written[0].data2), (QStringList{"one", "o"}));
    EXPECT_EQ(kv::EngineKeywords(written[1].data2), QStringList{"two"});
    EXPECT_EQ(report.lines,
              (QStringList{"imported: \"One\" (from Browser): Another search has the keyword "
                           "\"s\"; this one comes without it.",
                           "imported: \"Two\" (from Browser): Another search has the keyword "
                           "\"o\"; this one comes without it."}));
}

TEST(ImportProtocolTest, TheRequestAndTheLinesOfTheReplyTravelWhole) {
    const InstanceRequest request{.command = InstanceRequest::Command::Import,
                                  .sources = {"firefox", "/a b/c.xml"},
                                  .dryRun = true};
    QString error;
    // chopped(1) drops the last byte EncodeRequest adds to end the line, because DecodeRequest is
    // handed the line without it.
    const QByteArray line = kv::EncodeRequest(request);
    const auto decoded = kv::DecodeRequest(line.chopped(1), &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    EXPECT_EQ(decoded->command, InstanceRequest::Command::Import);
    EXPECT_EQ(decoded->sources, request.sources);
    EXPECT_TRUE(decoded->dryRun);
    EXPECT_FALSE(decoded->rename);
    // An import of nothing, or of something that is not a name, is refused.
    for (const QByteArray& bad :
         {QByteArray(R"({"command":"import","sources":[],"dryRun":false,"rename":false})"),
          QByteArray(R"({"command":"import","sources":[1],"dryRun":false,"rename":false})"),
          QByteArray(R"({"command":"import","sources":["x"]})")})
        EXPECT_FALSE(kv::DecodeRequest(bad, &error)) << bad.toStdString();

    // A reply longer than a request may be is read whole; one without output as before.
    const QString output = QString("imported: \"x\"\n").repeated(5000);
    const QByteArray reply = kv::EncodeReply({true, "a.xml: cannot be read", output});
    ASSERT_GT(reply.size(), kv::kMaxInstanceLineBytes);
    // The reader is sized for replies, and the whole reply arrives in one Add, so it must report
    // Complete at once.
    kv::InstanceLineReader reader(kv::kMaxInstanceReplyBytes);
    ASSERT_EQ(reader.Add(reply), kv::InstanceLineReader::State::Complete);
    const auto answer = kv::DecodeReply(reader.Line());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->output, output);
    EXPECT_EQ(answer->error, "a.xml: cannot be read");
    // This reply has no output field, as replies before imports had, and it still decodes as ok.
    const auto old = kv::DecodeReply(R"({"ok":true,"error":""})");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->ok);
}

// Outcome of one program run. exitCode stays -1 when the run times out or ends abnormally.
struct ImportRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

// The real program, with no instance running and no desktop, as a set-up script runs it.
class ImportProcessTest : public testing::Test {
protected:
    // The fixture is skipped unless KV_KORVALEN names the program. Each test gets its own "files"
    // folder in the temporary home.
    void SetUp() override {
        if (qEnvironmentVariable("KV_KORVALEN").isEmpty()) GTEST_SKIP() << "KV_KORVALEN not set";
        folder = TempHome::Current().Root() + "/files";
        ASSERT_TRUE(QDir().mkpath(folder));
        // The first default engine, as another program would describe it.
        const kv::DefaultEngine first = kv::DefaultEngines().front();
        QString error;
        const auto given = kv::FromEngineFields(
            {first.name, first.searchTemplate, first.formData, first.postMethod, {}}, &error);
        ASSERT_TRUE(given) << error.toStdString();
        firstName = first.name;
        // Same address and charset under a new name, so the import should find an existing search.
        Write("same.xml", OpenSearchFile("Not " + first.name, given->address, given->charset));
        // Same address with the charset flipped between empty and windows-1251, so it always
        // differs from the default's charset and counts as a new search.
        Write("charset.xml", OpenSearchFile("Other charset", given->address,
                                            given->charset.isEmpty() ? "windows-1251" : QString()));
        // The first default's name with a different address, so only the name clashes.
        Write("taken.xml", OpenSearchFile(first.name, "https://taken.example/?q={searchTerms}"));
        Write("new.xml", OpenSearchFile("Brand new", "https://new.example/?q={searchTerms}"));
        // A cut-off document that cannot be parsed.
        Write("broken.xml", "<OpenSearchDescription><ShortName>");
    }

    void Write(const QString& name, const QString& text) {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    ImportRun Import(const QStringList& arguments) {
        QProcess korvalen;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display variables the program runs as a set-up script without a desktop would
        // run it.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        korvalen.setProcessEnvironment(env);
        // Relative source names are resolved against the files folder, which is why the expected
        // lines carry folder + "/".
        korvalen.setWorkingDirectory(folder);
        korvalen.start(qEnvironmentVariable("KV_KORVALEN"), QStringList{"--import"} + arguments);
        // A timeout returns the default ImportRun: exit -1, no output.
        if (!korvalen.waitForFinished(60000)) return {};
        return {korvalen.exitStatus() == QProcess::NormalExit ? korvalen.exitCode() : -1,
                QString::fromLocal8Bit(korvalen.readAllStandardOutput()),
                QString::fromLocal8Bit(korvalen.readAllStandardError())};
    }

    static QStringList StoredNames() {
        kv::EngineStore store;
        // If the store cannot be opened, a marker entry is returned, so a missing store never
        // compares equal to an empty list.
        if (!store.OpenStore(TempHome::Current().StorePath())) return {"(no store)"};
        QStringList names;
        for (const kv::ListedEngine& engine : store.Catalogue().EnginesByOrder())
            names << engine.name;
        return names;
    }

    // In the order the lists show them.
    static QStringList DefaultNames() {
        std::vector<kv::DefaultEngine> engines = kv::DefaultEngines();
        // stable_sort keeps the list's own order for engines with equal order values.
        std::stable_sort(engines.begin(), engines.end(),
                         [](const auto& a, const auto& b) { return a.order < b.order; });
        QStringList names;
        for (const kv::DefaultEngine& engine : engines) names << engine.name;
        return names;
    }

    QString folder;
    QString firstName;
};

// Each readable file gets one stdout line, in the order given. broken.xml and gone.xml are
// reported on stderr with their full paths, and the run still exits 0 because something was read.
TEST_F(ImportProcessTest, FilesGoIntoANewStoreBesideTheFirstSearchesOneLineEach) {
    const ImportRun run =
        Import({"same.xml", "charset.xml", "taken.xml", "new.xml", "broken.xml", "gone.xml"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString from = " (from " + folder + "/";
    const QStringList expected{
        "skipped: \"Not " + firstName + "\"" + from + "same.xml): You already have this search.",
        "imported: \"Other charset\"" + from + "charset.xml)",
        "skipped: \"" + firstName + "\"" + from + "taken.xml): Another search has this name.",
        "imported: \"Brand new\"" + from + "new.xml)",
    };
    EXPECT_EQ(run.output.split('\n', Qt::SkipEmptyParts), expected) << run.output.toStdString();
    EXPECT_TRUE(run.errors.contains("korvalen: " + folder + "/broken.xml: "))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("korvalen: " + folder + "/gone.xml: "))
        << run.errors.toStdString();
    // A new store holds the defaults first, then the two imported searches in import order.
    EXPECT_EQ(StoredNames(), (DefaultNames() + QStringList{"Other charset", "Brand new"}));

    // Again: everything is there already, which is no failure for a script run twice.
    const ImportRun again = Import({"charset.xml", "new.xml"});
    EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
    // Both files match stored searches now, so both are skipped and the exit code stays 0.
    EXPECT_EQ(again.output.count("skipped: "), 2) << again.output.toStdString();
    EXPECT_EQ(StoredNames(), (DefaultNames() + QStringList{"Other charset", "Brand new"}));
}

TEST_F(ImportProcessTest, ADryRunStoresNothingNotEvenANewStore) {
    const ImportRun run = Import({"--dry-run", "new.xml", "taken.xml"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.startsWith("would import: \"Brand new\"")) << run.output.toStdString();
    // Compared with the searches a new store would start with.
    EXPECT_TRUE(run.output.contains("skipped: \"" + firstName + "\"")) << run.output.toStdString();
    // Not even an empty store file is created by a dry run.
    EXPECT_FALSE(QFile::exists(TempHome::Current().StorePath()));
}

TEST_F(ImportProcessTest, RenameAddsATakenNameUnderAFreeOne) {
    // With --rename, the first taken.xml is stored under "<first name> (2)". The second copy then
    // matches that search exactly and is skipped.
    const ImportRun run = Import({"--rename", "taken.xml", "taken.xml"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The second copy is the same search as the first, now known.
    EXPECT_TRUE(run.output.contains("as \"" + firstName + " (2)\"")) << run.output.toStdString();
    EXPECT_EQ(run.output.count("You already have this search."), 1) << run.output.toStdString();
    EXPECT_EQ(StoredNames(), DefaultNames() + QStringList{firstName + " (2)"});
}

TEST_F(ImportProcessTest, NothingReadableFailsAndStoresNothing) {
    // Every source here fails: a broken file, a missing file, and browsers with no profile in the
    // temporary home. Each run must exit 1 with nothing on stdout.
    for (const QStringList& sources :
         {QStringList{"broken.xml", "gone.xml"}, QStringList{"firefox"}, QStringList{"chromium"}}) {
        const ImportRun run = Import(sources);
        EXPECT_EQ(run.exitCode, 1) << sources.join(' ').toStdString();
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(run.errors.contains("korvalen: ")) << run.errors.toStdString();
    }
    // The missing-profile message appears once, not once per place searched.
    EXPECT_EQ(Import({"firefox"}).errors.count("No Firefox profile with searches was found."), 1);
    EXPECT_EQ(StoredNames(), DefaultNames());
}

TEST_F(ImportProcessTest, ARefusedWriteIsAFailureAndNoLineSaysImported) {
    ASSERT_EQ(Import({"charset.xml"}).exitCode, 0);
    // The store is opened straight through SQLite to add a trigger, and closed before the next
    // import so the program finds no other connection.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(TempHome::Current().StorePath()).constData(), &db),
              SQLITE_OK);
    // The trigger aborts only the insert of "Brand new". This imitates a write that fails partway
    // through.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON Definitions WHEN "
                           "NEW.Name='Brand new' BEGIN SELECT RAISE(ABORT,'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const QStringList before = StoredNames();

    Write("second.xml", OpenSearchFile("Second", "https://second.example/?q={searchTerms}"));
    // second.xml is listed before new.xml, so its row is written before the refused one and must
    // be rolled back with it.
    const ImportRun run = Import({"second.xml", "new.xml"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.errors.contains("korvalen: Nothing was imported")) << run.errors.toStdString();
    // All or none: the search before the refused one is not kept either.
    EXPECT_EQ(StoredNames(), before);
}

}  // namespace
}  // namespace kvtest
