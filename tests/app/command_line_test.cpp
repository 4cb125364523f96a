// The command line: what each set of arguments asks for, and the engine a name picks.
#include "app/command_line.h"
#include "app/instance_commands.h"
#include "platform/maker_addresses.h"
#include "store/engine_catalogue.h"

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using kv::CommandLine;
using kv::InstanceRequest;
using Action = CommandLine::Action;
using Command = InstanceRequest::Command;

// One parse case. command, words and engine are only compared when the action is Command;
// errorPart only when it is Invalid.
struct ParseCase {
    QStringList arguments;
    Action action;
    Command command = Command::Toggle;
    QString words{};
    QString engine{};
    QString errorPart{};
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, GivesTheActionAndItsRequest) {
    const ParseCase& c = GetParam();
    // The first entry stands for the program's path, as it would be given to the parser.
    const CommandLine parsed = kv::ParseCommandLine(QStringList{"/usr/bin/korvalen"} + c.arguments);
    ASSERT_EQ(parsed.action, c.action) << parsed.error.toStdString();
    if (c.action == Action::Invalid) {
        EXPECT_TRUE(parsed.error.contains(c.errorPart)) << parsed.error.toStdString();
        return;
    }
    EXPECT_TRUE(parsed.error.isEmpty());
    // Run, Help and Version carry no request, so only Command goes on to the request checks.
    if (c.action != Action::Command) return;
    EXPECT_EQ(parsed.request.command, c.command);
    EXPECT_EQ(parsed.request.words, c.words);
    EXPECT_EQ(parsed.request.engine, c.engine);
}

// Help wins over every other option, even --version. --version wins over --search. Repeating any
// option is refused. "--search=a b" gives the same words as the separate form.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLineTest,
    testing::Values(
        ParseCase{{}, Action::Run}, ParseCase{{"--toggle"}, Action::Command, Command::Toggle},
        ParseCase{{"--search", "a b"}, Action::Command, Command::Search, "a b"},
        ParseCase{{"--search=a b", "--engine", "Big Engine"},
                  Action::Command,
                  Command::Search,
                  "a b",
                  "Big Engine"},
        // Words that look like an option are still the words.
        ParseCase{{"--search", "--toggle"}, Action::Command, Command::Search, "--toggle"},
        ParseCase{{"--engine", "Google", "--search", "x"},
                  Action::Command,
                  Command::Search,
                  "x",
                  "Google"},
        ParseCase{{"--manage"}, Action::Command, Command::Manage},
        ParseCase{{"--settings"}, Action::Command, Command::Settings},
        ParseCase{{"--help"}, Action::Help}, ParseCase{{"-h"}, Action::Help},
        ParseCase{{"--toggle", "--help"}, Action::Help}, ParseCase{{"--version"}, Action::Version},
        ParseCase{{"-version"}, Action::Version},
        ParseCase{{"--search", "a", "--version"}, Action::Version},
        ParseCase{{"--version", "--help"}, Action::Help},
        ParseCase{{"--version", "--version"}, Action::Invalid, {}, {}, {}, "more than once"},
        ParseCase{{"--tggle"}, Action::Invalid, {}, {}, {}, "tggle"},
        ParseCase{{"--search"}, Action::Invalid, {}, {}, {}, "search"},
        ParseCase{{"--search", "  "}, Action::Invalid, {}, {}, {}, "words"},
        ParseCase{{"--search", "a", "--engine", ""}, Action::Invalid, {}, {}, {}, "engine"},
        ParseCase{{"--engine", "Google"}, Action::Invalid, {}, {}, {}, "--engine needs --search"},
        ParseCase{{"--toggle", "--search", "a"}, Action::Invalid, {}, {}, {}, "together"},
        ParseCase{{"--settings", "--manage"}, Action::Invalid, {}, {}, {}, "together"},
        ParseCase{
            {"--search", "a", "--search", "b"}, Action::Invalid, {}, {}, {}, "more than once"},
        ParseCase{{"--toggle", "--toggle"}, Action::Invalid, {}, {}, {}, "more than once"},
        ParseCase{{"--search", "a", "b"}, Action::Invalid, {}, {}, {}, "\"b\""},
        ParseCase{{"words"}, Action::Invalid, {}, {}, {}, "\"words\""}));

TEST(CommandLineHelpTest, ListsEveryOptionUnderTheProgramsName) {
    const QString help = kv::CommandLineHelp();
    // The help text is checked for a usage line and for each option with its placeholder.
    EXPECT_TRUE(help.startsWith("Usage: korvalen [options]")) << help.toStdString();
    for (const char* option : {"--toggle", "--search <words>", "--engine <name>", "--manage",
                               "--settings", "--help", "--version"})
        EXPECT_TRUE(help.contains(option)) << option;
}

TEST(CommandLineVersionTest, NamesTheProgramAndTheVersionTheAboutBoxShows) {
    // The version line ends with a newline and uses the same constant the About box shows.
    EXPECT_EQ(kv::CommandLineVersion(), QStringLiteral("korvalen %1\n").arg(kv::kProductVersion));
}

TEST(InstanceProtocolTest, CommandsWithoutArgumentsCrossTheWireAsThemselves) {
    for (const Command command : {Command::Toggle, Command::Manage, Command::Settings}) {
        QString error;
        // chopped(1) removes the line ending EncodeRequest adds before decoding. Each of the three
        // commands must decode back as itself.
        const auto decoded = kv::DecodeRequest(kv::EncodeRequest({command}).chopped(1), &error);
        ASSERT_TRUE(decoded) << error.toStdString();
        EXPECT_EQ(decoded->command, command);
    }
}

TEST(EngineIdNamedTest, ExactNameFirstThenOneCaseBlindMatch) {
    const std::vector<kv::ListedEngine> engines{{.id = 3, .name = "Wiki"},
                                                {.id = 5, .name = "wiki"},
                                                {.id = 7, .name = "Maps"},
                                                {.id = 9, .name = "News"},
                                                {.id = 11, .name = "NEWS"}};
    // An exact match wins even when case-blind matching would also hit "Wiki": "wiki" gives 5, not
    // 3.
    EXPECT_EQ(kv::EngineIdNamed(engines, "wiki"), 5);
    EXPECT_EQ(kv::EngineIdNamed(engines, "Wiki"), 3);
    // With no exact match, a single case-blind match is taken: "maps" gives 7.
    EXPECT_EQ(kv::EngineIdNamed(engines, "maps"), 7);
    // Two engines differ only by case: which one is meant cannot be told.
    EXPECT_EQ(kv::EngineIdNamed(engines, "news"), std::nullopt);
    // Only whole names match, so "Map" does not pick "Maps". An empty list gives no id.
    EXPECT_EQ(kv::EngineIdNamed(engines, "Map"), std::nullopt);
    EXPECT_EQ(kv::EngineIdNamed({}, "Maps"), std::nullopt);
}

}  // namespace
}  // namespace kvtest
