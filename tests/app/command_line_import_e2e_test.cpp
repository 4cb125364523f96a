// korvalen --import while the program runs: the running instance does the import, so its lists
// know the new searches at once and the store has one writer.
#include "desktop_driver.h"

#include "platform/single_instance.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace kvtest {
namespace {

struct ImportRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

class ImportIntoRunningTest : public DesktopTest {
protected:
    static ImportRun Run(const QStringList& arguments) {
        QProcess command;
        command.start(qEnvironmentVariable("KV_KORVALEN"), arguments);
        if (!command.waitForFinished(90000)) return {};
        return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
                QString::fromLocal8Bit(command.readAllStandardOutput()),
                QString::fromLocal8Bit(command.readAllStandardError())};
    }
};

TEST_F(ImportIntoRunningTest, TheRunningInstanceImportsAndSearchesWithItAtOnce) {
    SkipFirstStart();
    StartAndWaitForTray();
    const QString file = TempHome::Current().Root() + "/imported.xml";
    QFile xml(file);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(R"(<?xml version="1.0"?>
<OpenSearchDescription xmlns="http://a9.com/-/spec/opensearch/1.1/">
  <ShortName>Imported</ShortName>
  <Url type="text/html" template="https://imported.example/find?q={searchTerms}"/>
</OpenSearchDescription>
)");
    xml.close();

    ImportRun run = Run({"--import", "--dry-run", file});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.startsWith("would import: \"Imported\"")) << run.output.toStdString();

    run = Run({"--import", file});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, "imported: \"Imported\" (from " + file + ")\n");
    // The dry run stored nothing, and the instance took the import rather than a second writer.
    run = Run({"--search", "a b", "--engine", "Imported"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_TRUE(browser->WaitForCount(1, 15000));
    // The keywords as the search sends them; the address is the imported engine's.
    EXPECT_TRUE(browser->Received().value(0).startsWith("https://imported.example/find?q="))
        << browser->Received().value(0).toStdString();
    run = Run({"--import", file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.startsWith("skipped: \"Imported\"")) << run.output.toStdString();
    EXPECT_EQ(korvalen.state(), QProcess::Running);
    Terminate();
}

// A program started while a command-line import holds the store (at login, with a setup script
// importing) waits for the import and then starts, instead of ending as a second instance.
TEST_F(ImportIntoRunningTest, AProgramStartedDuringAnImportStartsOnceTheImportEnds) {
    SkipFirstStart();
    // The locks as an import working on the store itself holds them.
    auto importing =
        std::make_unique<kv::SingleInstance>(kv::SingleInstance::DefaultImportLockPath());
    auto instance = std::make_unique<kv::SingleInstance>(kv::SingleInstance::DefaultLockPath());
    ASSERT_TRUE(importing->TryAcquire());
    ASSERT_TRUE(instance->TryAcquire());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LOGGING_RULES", "korvalen.command.info=true");
    korvalen.setProcessEnvironment(environment);
    korvalen.start(korvalenProgram, {});
    ASSERT_TRUE(korvalen.waitForStarted(10000));
    QByteArray said;
    ASSERT_TRUE(WaitUntil(
        [&] {
            said += korvalen.readAllStandardError();
            return said.contains("holds the store") || korvalen.state() != QProcess::Running;
        },
        20000));
    ASSERT_EQ(korvalen.state(), QProcess::Running) << said.toStdString();

    // The import ends: the instance lock goes first, then the import's own.
    instance.reset();
    importing.reset();
    ASSERT_TRUE(WaitUntil(
        [this] {
            const QString icon = TrayIconWindow();
            return !icon.isEmpty() && IsEmbedded(icon);
        },
        20000));
    EXPECT_TRUE(kv::SingleInstance::IsHeld(kv::SingleInstance::DefaultLockPath()));
    Terminate();
}

}  // namespace
}  // namespace kvtest
