/*
 * A gtest fixture that builds a search window over an EngineStore created and opened in the test's
 * temporary home, with a SettingsStore writing to a config file there. Open() gives the window
 * services whose lambdas record every outside action in counters and lists. readClipboard keeps
 * its callback in pendingClipboard, so a test decides when and with what the clipboard answers.
 * Tests add engine rows and set record fields before calling Open(), because the window takes its
 * place and width at load. TearDown marks the program state as exiting before it closes the
 * window.
 */
#pragma once

#include "search/search_dispatch.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "support/engine_rows.h"
#include "support/recording_launcher.h"
#include "support/temp_home.h"
#include "ui/search/search.h"
#include "ui/search/search_window.h"

#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kvtest {

// A search window over a real store in the test's home, with every outside action recorded.
class SearchWindowTest : public testing::Test {
protected:
    // The store must be created and then opened at the same path. If either step fails,
    // ASSERT_TRUE ends SetUp and the test body does not run.
    void SetUp() override {
        const QString path = TempHome::Current().StorePath();
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
        settingsStore = std::make_unique<kv::SettingsStore>(
            store, record, TempHome::Current().ConfigHome() + "/Ostrevane/Korvalen.conf");
    }
    void TearDown() override {
        // Only a window that Open() built is torn down here. Tests that reset the window
        // themselves leave nothing for this step.
        if (window) {
            state.SetExiting();
            window->close();
            window.reset();
        }
    }

    int AddEngine(const QString& name, int order,
                  const QString& data1 = QStringLiteral("http://127.0.0.1/?q=%^#*)(!*@^$*"),
                  bool postMethod = false, const QString& icon = QString()) {
        return AddEngineRow(store.Definitions(), {name, order, data1, postMethod, icon});
    }

    // Loads the window as start-up does: icons, the window, the engine list.
    void Open() {
        lists.LoadEngineIcons();
        // Five services are bound to the fixture's members, and the rest start empty. The
        // callbacks below then fill them in.
        kv::frmSearch::Services services{store, lists, dispatcher, record, *settingsStore,
                                         {},    {},    {},         {},     {}};
        services.state = &state;
        services.manageSearches = [this] { ++manageSearchesRuns; };
        services.warn = [this](const QString& title, const QString& text) {
            warnings << title + "|" + text;
        };
        services.searchFailed = [this](const QString& reason) { failures << reason; };
        // Nothing answers here. The callback waits in pendingClipboard until the test calls it,
        // and each request overwrites any earlier one that was not answered.
        services.readClipboard = [this](std::function<void(bool, const QString&)> done) {
            ++clipboardReads;
            pendingClipboard = std::move(done);
        };
        window = std::make_unique<kv::frmSearch>(std::move(services));
        window->ReloadEngines();
    }

    QLineEdit* TextBox() const { return window->SearchBox()->TextBox(); }
    // Reads back what the SettingsStore last wrote, so tests can check which keys were saved and
    // with what values.
    QString SettingsText() { return store.ReadSettingsText(); }

    kv::EngineStore store;
    kv::SettingsRecord record;
    std::unique_ptr<kv::SettingsStore> settingsStore;
    kv::EngineLists lists{store};
    RecordingLauncher launcher;
    kv::SearchDispatcher dispatcher{launcher};
    kv::ProgramState state;
    int manageSearchesRuns = 0;
    int clipboardReads = 0;
    QStringList warnings;
    QStringList failures;
    std::function<void(bool, const QString&)> pendingClipboard;
    std::unique_ptr<kv::frmSearch> window;
};

}  // namespace kvtest
