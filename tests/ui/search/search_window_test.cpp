/*
 * Drives the search strip window through the shared fixture: engines are added to the store with
 * AddEngine, Open builds the window, and ShowMe, HideMe, key clicks and ReloadEngines are checked
 * through what the window exposes. Hiding is a timed fade that ends in the FadedOut signal, so
 * tests that hide wait on a QSignalSpy of that signal before checking visibility. Searches are
 * observed through the fixture's launcher targets, warnings, failures and dispatcher, and engine
 * order, keys and icons through the Search box's item lists.
 */
#include "ui/search/search_window_fixture.h"

#include "store/icon_conversions.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <vector>

namespace kv {
namespace {

using kvtest::SearchWindowTest;

// Counts the show events a widget receives.
class ShowCounter : public QObject {
public:
    int shows = 0;

protected:
    // Returning false lets every event, Show included, go on to the window, so counting does not
    // change what the window does.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        return false;
    }
};

// Builds a 16 by 16 solid picture and turns it into the form the store keeps icons in; the reload
// test expects a row with such an icon to have its own key as item image, and a row without one an
// empty image.
QString IconBlob() {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return PictureToBlob(picture);
}

// A second ShowMe on a window already shown must neither send another Show event nor clear the
// box; the counter, installed after Open, sees only the first show.
TEST_F(SearchWindowTest, ShowMeTwiceShowsOnceAndKeepsTheTypedText) {
    AddEngine("Alpha", 1);
    Open();
    ShowCounter counter;
    window->installEventFilter(&counter);

    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->SearchShown());
    QTest::keyClicks(TextBox(), "kittens");
    ASSERT_EQ(window->SearchBox()->Text(), "kittens");

    window->ShowMe();
    EXPECT_EQ(counter.shows, 1);
    EXPECT_EQ(window->SearchBox()->Text(), "kittens");
    EXPECT_TRUE(window->isVisible());
    window->removeEventFilter(&counter);
}

// Here ShowMe runs on a window that is not shown yet, and it clears the leftover text while the
// engine chosen before it stays selected.
TEST_F(SearchWindowTest, ShowMeEmptiesTheBoxButKeepsTheChosenEngine) {
    AddEngine("Alpha", 1);
    const int beta = AddEngine("Beta", 2);
    Open();
    window->SearchBox()->SelectItem(EngineKey(beta));
    window->SearchBox()->SetText("left over");
    window->ShowMe();
    EXPECT_EQ(window->SearchBox()->Text(), "");
    EXPECT_EQ(window->SearchBox()->SelectedKey(), EngineKey(beta));
}

TEST_F(SearchWindowTest, HideMeFadesOverTwentySixTicksAndThenHides) {
    AddEngine("Alpha", 1);
    Open();
    // The fade timer is picked from the window's direct child timers by its interval; exactly one
    // must match, or the tick records below would hang on the wrong timer.
    QList<QTimer*> timers = window->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    timers.removeIf(
        [](const QTimer* timer) { return timer->interval() != frmSearch::kFadeIntervalMs; });
    ASSERT_EQ(timers.size(), 1);
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    struct Tick {
        bool visible;
        int fadeAlpha;
        double opacity;
    };
    // One record per timer tick, taken after the window has handled that tick.
    std::vector<Tick> ticks;
    // Connected after the window's own handler, so each record sees the tick's outcome.
    QObject::connect(timers[0], &QTimer::timeout, window.get(), [&] {
        ticks.push_back({window->isVisible(), window->FadeAlpha(), window->windowOpacity()});
    });
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);

    window->HideMe();
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(window->IsFading());
    EXPECT_TRUE(window->isVisible());
    window->HideMe();  // already fading: nothing starts over

    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_EQ(fadedOut.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->IsFading());
    // Worked values: tick i, from 0 to 24, applies alpha 255 - 10i and leaves FadeAlpha 10 lower,
    // so tick 0 applies 255 and leaves 245, and tick 24 applies 15 and leaves 5; tick 25 applies
    // 5, which is 255 - 250, making 26 ticks in all.
    ASSERT_EQ(ticks.size(), 26u);
    for (size_t i = 0; i + 1 < ticks.size(); ++i) {
        const int applied = 255 - 10 * static_cast<int>(i);
        EXPECT_TRUE(ticks[i].visible) << i;
        EXPECT_EQ(ticks[i].fadeAlpha, applied - 10) << i;
        // windowOpacity is a fraction, so it is compared on the 0 to 255 scale with a tolerance of
        // one step.
        EXPECT_LE(std::abs(ticks[i].opacity * 255 - applied), 1.0) << i;
    }
    // The tick that applies 5 hides the window.
    EXPECT_FALSE(ticks.back().visible);
    // FadeAlpha is back at 255 once the window has hidden.
    EXPECT_EQ(ticks.back().fadeAlpha, 255);
}

TEST_F(SearchWindowTest, ShowMeDuringTheFadeStopsItAndIsOpaqueAgain) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    window->HideMe();
    // FadeAlpha after tick i is 245 - 10i, so reaching 195 takes six ticks, the last applying 205,
    // about 0.80 opacity; that is why opacity must already be below 0.9 while the window is still
    // visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->FadeAlpha() <= 195; }, 5000));
    ASSERT_TRUE(window->isVisible());
    ASSERT_LT(window->windowOpacity(), 0.9);

    window->ShowMe();
    EXPECT_TRUE(window->SearchShown());
    EXPECT_FALSE(window->IsFading());
    // ShowMe stops the timer and sets opacity straight back to 1.0 rather than fading back in.
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
    // Longer than a whole fade: the window stays.
    QTest::qWait(500);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(fadedOut.count(), 0);
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
}

TEST_F(SearchWindowTest, EscapeInTheBoxHidesWithoutSearching) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    QTest::keyClicks(TextBox(), "kittens");
    // Escape hides through the same fade as HideMe, and the empty launcher targets show the typed
    // words were not searched.
    QTest::keyClick(TextBox(), Qt::Key_Escape);
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(window->IsFading());
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_TRUE(launcher.targets.isEmpty());
}

// While a key grab ends X may hand the focus back to the window that had it for an instant;
// the strip hides only when another window keeps the focus.
TEST_F(SearchWindowTest, OnlyALastingLossOfActivationHidesTheWindow) {
    AddEngine("Alpha", 1);
    Open();
    // The other window takes the keyboard focus too, so the keyword field loses it.
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The window must be active with the keyword field focused before focus moves, or the brief
    // loss below would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(TextBox()->hasFocus());

    // Focus goes to the other window and straight back: the short loss the settle time has to
    // absorb.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasFocus(); }, 5000));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Four settle periods give any deactivation handling started by that brief loss time to act;
    // the strip must still be shown and not fading.
    QTest::qWait(4 * frmSearch::kDeactivationSettleMs);
    EXPECT_TRUE(window->SearchShown());
    EXPECT_FALSE(window->IsFading());

    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    // This time the other window keeps the focus, so the fade runs to its end.
    other.activateWindow();
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_FALSE(window->SearchShown());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SearchWindowTest, EnterWithoutKeywordsOnlyHides) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);
    // With an empty box Return only hides: no launch and no warning.
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_FALSE(window->SearchShown());
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_TRUE(launcher.targets.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SearchWindowTest, EnterOpensTheChosenEnginesAddressWithTheKeywordsEncoded) {
    AddEngine("Alpha", 1, "http://127.0.0.1/alpha?q=%^#*)(!*@^$*");
    const int beta = AddEngine("Beta", 2, "http://127.0.0.1/beta?q=%^#*)(!*@^$*&lang=en");
    Open();
    window->ShowMe();
    // Beta is chosen over Alpha, the lowest-ordered default, so the address must come from the
    // chosen row.
    window->SearchBox()->SelectItem(EngineKey(beta));
    window->SearchBox()->SetText(QString::fromUtf8("a b&\xC3\xA9"));
    QTest::keyClick(TextBox(), Qt::Key_Return);

    // The marker in Beta's address is replaced by the keywords with every UTF-8 byte
    // percent-encoded, letters included: "a b&é" gives %61, %20, %62, %26 and %C3%A9, and the
    // "&lang=en" after the marker is kept.
    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/beta?q=%61%20%62%26%C3%A9&lang=en"});
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(SearchWindowTest, APostEngineGetsItsPageWithTheKeywords) {
    // With the last argument set, the engine's address is an HTML page with a posting form, and
    // the marker sits in the input's value attribute.
    const int id = AddEngine("Poster", 1,
                             "<html><body onload=\"document.f.submit()\"><form name=f method=post "
                             "action=\"http://127.0.0.1/find\"><input name=q "
                             "value=\"%^#*)(!*@^$*\"></form></body></html>",
                             true);
    Open();
    window->ShowMe();
    // The only engine is selected without any choice being made.
    ASSERT_EQ(window->SearchBox()->SelectedKey(), EngineKey(id));
    window->SearchBox()->SetText("blue whales");
    QTest::keyClick(TextBox(), Qt::Key_Return);

    // The launcher gets one local .html file, counted as pending by the dispatcher, instead of the
    // form's action address; its contents show the keywords put in as typed, not percent-encoded,
    // and the action left unchanged.
    ASSERT_EQ(launcher.targets.size(), 1);
    const QString page = launcher.targets[0];
    EXPECT_TRUE(page.endsWith(".html")) << page.toStdString();
    EXPECT_EQ(dispatcher.PendingPages(), 1);
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.contains("value=\"blue whales\"")) << content.constData();
    EXPECT_TRUE(content.contains("action=\"http://127.0.0.1/find\""));
}

TEST_F(SearchWindowTest, AFailedLaunchIsReportedAndARemovedEngineIsNotSearched) {
    AddEngine("Alpha", 1, "http://127.0.0.1/alpha?q=%^#*)(!*@^$*");
    const int beta = AddEngine("Beta", 2, "http://127.0.0.1/beta?q=%^#*)(!*@^$*");
    Open();

    // With the launcher failing, the default Alpha is still tried once, "owls" encoded as
    // %6F%77%6C%73, and one failure message is recorded.
    launcher.succeed = false;
    window->ShowMe();
    window->SearchBox()->SetText("owls");
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/alpha?q=%6F%77%6C%73"});
    EXPECT_EQ(failures, QStringList{"No browser could be started."});

    // Beta's row goes away while the list still offers it: no other row's address is opened.
    launcher.succeed = true;
    launcher.targets.clear();
    // FindFirst with an ID filter puts the cursor on Beta's row so Delete removes that row; the
    // window is not reloaded, so its list still offers Beta.
    ASSERT_TRUE(store.Definitions().FindFirst(QString("ID=%1").arg(beta)));
    ASSERT_TRUE(store.Definitions().Delete());
    window->ShowMe();
    window->SearchBox()->SelectItem(EngineKey(beta));
    window->SearchBox()->SetText("owls");
    QTest::keyClick(TextBox(), Qt::Key_Return);
    // Enter on the removed row opens nothing, neither Beta's old address nor Alpha's, yet the
    // window still hides.
    EXPECT_TRUE(launcher.targets.isEmpty()) << launcher.targets.join(' ').toStdString();
    EXPECT_FALSE(window->SearchShown());
}

TEST_F(SearchWindowTest, WithoutEnginesEnterWarnsAndOpensTheSearchManager) {
    // No engines are added, so the box lists nothing.
    Open();
    window->ShowMe();
    window->SearchBox()->SetText("kittens");
    QTest::keyClick(TextBox(), Qt::Key_Return);

    EXPECT_EQ(warnings, QStringList{"Korvalen|Please add some search engine definitions."});
    EXPECT_EQ(manageSearchesRuns, 1);
    EXPECT_TRUE(launcher.targets.isEmpty());
    // This path does not hide the window itself.
    EXPECT_TRUE(window->SearchShown());
}

TEST_F(SearchWindowTest, ReloadListsByOrderAndSelectsTheLowest) {
    // Written in another order than they are listed.
    const int five = AddEngine("Five", 5);
    // Only One carries an icon.
    const int one = AddEngine("One", 1, "http://127.0.0.1/?q=%^#*)(!*@^$*", false, IconBlob());
    const int two = AddEngine("Two", 2);
    Open();
    Search* box = window->SearchBox();
    EXPECT_EQ(box->ItemKeys(), (QStringList{EngineKey(one), EngineKey(two), EngineKey(five)}));
    EXPECT_EQ(box->ItemText(EngineKey(five)), "Five");
    EXPECT_EQ(box->ItemImage(EngineKey(one)), EngineKey(one));
    EXPECT_EQ(box->ItemImage(EngineKey(two)), "");
    EXPECT_EQ(box->SelectedKey(), EngineKey(one));

    // Choosing Five and reloading puts the selection back on the lowest order, One, rather than
    // keeping the choice.
    box->SelectItem(EngineKey(five));
    window->ReloadEngines();
    EXPECT_EQ(box->ItemKeys(), (QStringList{EngineKey(one), EngineKey(two), EngineKey(five)}));
    EXPECT_EQ(box->SelectedKey(), EngineKey(one));
}

TEST_F(SearchWindowTest, ReloadWithAnEmptyStoreKeepsTheList) {
    const int kept = AddEngine("Kept", 1);
    Open();
    // Another program empties the store.
    ASSERT_TRUE(store.Definitions().MoveFirst());
    ASSERT_TRUE(store.Definitions().Delete());
    // Reloading from an empty store leaves the earlier items, so the deleted Kept still shows.
    window->ReloadEngines();
    EXPECT_EQ(window->SearchBox()->ItemKeys(), QStringList{EngineKey(kept)});
}

TEST_F(SearchWindowTest, ReloadListsEveryRowWhenOrdersRepeatOrAreNotPositive) {
    struct Case {
        const char* name;
        std::vector<int> orders;
        // Indexes into the rows, in the order they are listed: by Order, then as added. The
        // first one listed is selected.
        std::vector<int> listed;
    };
    // Worked case: orders {0, 3, -2, 1} sort as -2, 0, 1, 3, which are rows 2, 0, 3 and 1; rows
    // with the same order stay in the order they were added.
    const std::vector<Case> cases = {
        {"repeated", {1, 1, 2}, {0, 1, 2}},
        {"zero and negative", {0, 3, -2, 1}, {2, 0, 3, 1}},
        {"all zero", {0, 0, 0}, {0, 1, 2}},
        {"repeated high", {7, 7}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is dropped before the store is emptied and a new one is opened after the rows
        // are added, so each case's list comes from a fresh load.
        window.reset();
        // Deleting the first row until none are left empties the store of whatever the earlier
        // case added.
        while (store.CountEngines() > 0) {
            ASSERT_TRUE(store.Definitions().MoveFirst());
            ASSERT_TRUE(store.Definitions().Delete());
        }
        QStringList keys;
        for (size_t i = 0; i < c.orders.size(); ++i) {
            // Engines are named E0, E1 and so on, each with the case's order at the same index.
            keys << EngineKey(AddEngine(QString("E%1").arg(i), c.orders[i]));
        }
        QStringList expected;
        for (const int row : c.listed) expected << keys[row];
        Open();
        EXPECT_EQ(window->SearchBox()->ItemKeys(), expected);
        EXPECT_EQ(window->SearchBox()->SelectedKey(), expected.front());
    }
}

TEST_F(SearchWindowTest, ClosingOnlyHidesUnlessExiting) {
    AddEngine("Alpha", 1);
    Open();
    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy fadedOut(window.get(), &frmSearch::FadedOut);

    // While not exiting, close() is refused, returning false, and starts the fade instead; after
    // SetExiting it is accepted and the window is hidden at once, with no fade to wait for.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->SearchShown());
    EXPECT_TRUE(window->IsFading());
    ASSERT_TRUE(fadedOut.wait(10000));
    EXPECT_FALSE(window->isVisible());

    window->ShowMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    state.SetExiting();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace kv
