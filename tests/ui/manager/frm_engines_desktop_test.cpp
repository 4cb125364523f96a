// The search manager with keys as the X server hands them out: run inside a real X session.
#include "ui/manager/frm_engines.h"

#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keys.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "support/engine_rows.h"
#include "support/temp_home.h"
#include "ui/manager/engine_tree_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

bool Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start("xdotool", arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

// Counts the Esc releases the program is given, whichever widget they go to.
class EscapeReleases : public QObject {
public:
    EscapeReleases() { qApp->installEventFilter(this); }
    ~EscapeReleases() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && watched->isWidgetType() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            ++count;
        }
        return false;
    }
};

class ManagerDesktopTest : public testing::Test {
protected:
    void SetUp() override {
        const QString path = kvtest::TempHome::Current().StorePath();
        ASSERT_TRUE(store.CreateStore(path));
        ASSERT_TRUE(store.OpenStore(path));
        settingsStore = std::make_unique<SettingsStore>(
            store, record, kvtest::TempHome::Current().ConfigHome() + "/Korvalen.conf");
        engineId = kvtest::AddEngineRow(store.Definitions(), {"Alpha", 1, {}, false, {}});
        lists.LoadEngineIcons();
        // Questions go to real message boxes, as in the program.
        window = std::make_unique<frmEngines>(store, lists, record, *settingsStore);
        window->ReloadEngines();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
        window->List().SelectItem(EngineKey(engineId));
    }

    EngineStore store;
    SettingsRecord record;
    std::unique_ptr<SettingsStore> settingsStore;
    EngineLists lists{store};
    std::unique_ptr<frmEngines> window;
    int engineId = 0;
};

TEST_F(ManagerDesktopTest, EscAnswersTheRemoveQuestionAndLeavesTheManagerShown) {
    // Esc goes down while the question has the focus and answers it; it comes up once the
    // manager has the focus back, as a person's key does.
    bool pressed = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (pressed || !box || !box->isActiveWindow()) return;
        pressed = Xdotool({"keydown", "Escape"});
        watch.stop();
    });
    watch.start();
    window->Remove();
    watch.stop();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(store.CountEngines(), 1) << "Esc answers No";

    EscapeReleases releases;
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
    ASSERT_TRUE(Xdotool({"keyup", "Escape"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases.count > 0; }, 10000));
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());

    // Esc that goes down and up in the manager still hides it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
}

}  // namespace
}  // namespace kv
