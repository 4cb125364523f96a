// The search manager with keys as the X server hands them out: run inside a real X session.
#include "ui/manager/frm_engines.h"

#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/engine_keys.h"
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "support/engine_rows.h"
#include "support/temp_home.h"
#include "support/window_texts.h"
#include "ui/manager/engine_tree_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QToolButton>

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
        window->activateWindow();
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

// The pointer leaves the place first: a synchronous move to where it already is would wait for
// a motion that never comes.
bool ClickAt(const QWidget* widget, QPoint point) {
    const QPoint global = widget->mapToGlobal(point);
    return Xdotool({"mousemove", QString::number(global.x() + 1), QString::number(global.y() + 1),
                    "mousemove", "--sync", QString::number(global.x()), QString::number(global.y()),
                    "click", "1"});
}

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

// Esc hides the manager from the keywords field too, as it does from the list (above): the field
// does not keep the key for itself.
TEST_F(ManagerDesktopTest, EscInTheKeywordsFieldHidesTheManager) {
    QLineEdit* field = window->txtKeywords();
    ASSERT_TRUE(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isEnabled(); }, 10000));
    ASSERT_TRUE(ClickAt(field, field->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 10000));
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
}

// At its smallest size the manager shows every text whole, its tool buttons whole and a few rows
// of the list, at the desktop's font and at one half as large again, also with the notice a first
// start without a notification area puts above the frame.
TEST_F(ManagerDesktopTest, AtItsSmallestTheManagerShowsEveryControlWhole) {
    for (int i = 2; i <= 12; ++i)
        kvtest::AddEngineRow(store.Definitions(),
                             {QStringLiteral("Engine %1").arg(i), i, {}, false, {}});
    window->ReloadEngines();
    for (const bool notice : {false, true}) {
        if (notice)
            window->ShowNotice(QStringLiteral(
                "This desktop has no notification area for Korvalen's icon. Open the search strip "
                "with Ctrl+Alt+A, with the command \"korvalen --toggle\" or from the application "
                "menu; the menu's Korvalen entry also offers Manage Searches and Settings."));
        for (const double scale : {1.0, 1.5}) {
            SCOPED_TRACE(std::string(notice ? "with" : "without") + " the notice, font x" +
                         std::to_string(scale));
            const kvtest::ScaledAppFont font(scale);
            // The new font's events reach the window before its smallest size is asked.
            QApplication::processEvents();
            window->resize(window->minimumSize());
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return window->size() == window->minimumSize(); }, 10000));
            QApplication::processEvents();
            const QStringList problems = kvtest::TextProblems(window.get());
            EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
            for (auto* button : window->findChildren<QToolButton*>()) {
                if (button->isHidden() || !button->parentWidget()->isVisible()) continue;
                EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect())
                    << button->objectName().toStdString();
            }
            const QWidget* rows = window->List().viewport();
            // As many rows as the design size showed before the keywords field.
            for (int row = 0; row < 5; ++row) {
                const QRect place =
                    window->List().visualRect(window->List().model()->index(row, 0));
                EXPECT_TRUE(rows->rect().contains(place)) << "row " << row;
            }
        }
    }
}

// Keywords typed into the field are kept, in the store's file, as soon as the user goes back to
// the list; at the window's design size the field's label and a few keywords are seen whole.
TEST_F(ManagerDesktopTest, KeywordsTypedIntoTheFieldAreKeptWhenTheUserGoesBackToTheList) {
    window->resize(window->minimumSize());
    auto* label = window->findChild<QLabel*>("lblKeywords");
    QLineEdit* field = window->txtKeywords();
    ASSERT_TRUE(label);
    ASSERT_TRUE(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isEnabled(); }, 10000));
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_TRUE(label->visibleRegion().boundingRect().contains(label->rect()));
    QStyleOptionFrame frame;
    frame.initFrom(field);
    frame.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field);
    const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field);
    EXPECT_GE(room.width(), field->fontMetrics().horizontalAdvance("w wiki @google"));

    ASSERT_TRUE(ClickAt(field, field->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 10000));
    ASSERT_TRUE(Xdotool({"type", "--delay", "20", "Wiki  W"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == "Wiki  W"; }, 10000));
    const QWidget* list = window->List().viewport();
    ASSERT_TRUE(ClickAt(
        list, window->List().visualRect(window->List().IndexOf(EngineKey(engineId))).center()));

    const auto stored = [this] {
        EngineStore reread;
        if (!reread.OpenStore(kvtest::TempHome::Current().StorePath())) return QStringList{"?"};
        const auto engine = reread.Catalogue().Engine(engineId);
        return engine ? EngineKeywords(engine->fields.data2) : QStringList{"?"};
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return stored() == QStringList({"wiki", "w"});
        },
        10000))
        << stored().join(' ').toStdString();
    EXPECT_EQ(field->text(), "wiki w");
}

}  // namespace
}  // namespace kv
