/*
 * Tests the three-page tutorial window built over a kv::ProgramState. ExpectPage checks, for one
 * zero-based page, the current page, the title's page count, that Back is enabled past the first
 * page and Next before the last, and that only that page's pctFrame panel is visible. Tests cover
 * paging and its focus rules, ShowMe clamping the requested page, closing that hides and goes back
 * to the first page unless the state is exiting, and each page's headings.
 */
#include "ui/dialogs/frm_tutorial.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kv::frmTutorial;

class TutorialFixture : public ::testing::Test {
protected:
    QPushButton* Button(const char* name) {
        auto* button = tutorial_.findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    // The page is zero-based and the title counts from one, so page 2 gives (3/3).
    void ExpectPage(int page) {
        EXPECT_EQ(tutorial_.CurrentPage(), page);
        EXPECT_EQ(tutorial_.windowTitle(),
                  QStringLiteral("Korvalen Tutorial (%1/3)").arg(page + 1));
        EXPECT_EQ(Button("cmdBack")->isEnabled(), page > 0);
        EXPECT_EQ(Button("cmdNext")->isEnabled(), page < 2);
        // isVisibleTo judges each panel against the tutorial itself, so the check also holds while
        // the window is hidden, as in the first test.
        for (int i = 0; i < frmTutorial::kPageCount; ++i) {
            auto* panel = tutorial_.findChild<QWidget*>(QStringLiteral("pctFrame%1").arg(i));
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->isVisibleTo(&tutorial_), i == page) << "panel " << i;
        }
    }
    QWidget* Focused() { return tutorial_.focusWidget(); }

    // Declared before tutorial_ so the state is already built when the tutorial is constructed
    // with its address.
    kv::ProgramState state_;
    frmTutorial tutorial_{&state_};
};

TEST_F(TutorialFixture, StartsOnTheFirstPage) {
    ExpectPage(0);
    EXPECT_FALSE(tutorial_.isVisible());
    EXPECT_FALSE(tutorial_.windowIcon().isNull());
    // A new tutorial stays hidden on page 0, at least 481 by 369 pixels and fixed in size.
    EXPECT_GE(tutorial_.width(), 481);
    EXPECT_GE(tutorial_.height(), 369);
    EXPECT_EQ(tutorial_.minimumSize(), tutorial_.maximumSize()) << "fixed size";
    EXPECT_TRUE(Button("cmdNext")->isDefault());
    EXPECT_EQ(Button("cmdClose")->text(), QStringLiteral("&Close"));
    EXPECT_EQ(Button("cmdBack")->text(), QStringLiteral("< &Back"));
    EXPECT_EQ(Button("cmdNext")->text(), QStringLiteral("&Next >"));
}

TEST_F(TutorialFixture, NextAndBackPageThroughWithTheirFocusRules) {
    tutorial_.ShowMe(0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tutorial_));
    QTest::mouseClick(Button("cmdNext"), Qt::LeftButton);
    ExpectPage(1);
    QTest::mouseClick(Button("cmdNext"), Qt::LeftButton);
    ExpectPage(2);
    // Going back, focus stays on Back at page 1 and moves to Next when Back is disabled on page 0.
    EXPECT_EQ(Focused(), Button("cmdClose")) << "the last page hands the focus to Close";

    QTest::mouseClick(Button("cmdBack"), Qt::LeftButton);
    ExpectPage(1);
    EXPECT_EQ(Focused(), Button("cmdBack"));
    QTest::mouseClick(Button("cmdBack"), Qt::LeftButton);
    ExpectPage(0);
    EXPECT_EQ(Focused(), Button("cmdNext"));

    // Enter presses the default button.
    QTest::keyClick(&tutorial_, Qt::Key_Return);
    // Return advances from page 0 to page 1.
    ExpectPage(1);
}

TEST_F(TutorialFixture, ShowMeOpensAtTheRequestedPage) {
    struct Case {
        int requested;
        int shown;
    };
    // Out-of-range pages are clamped: 7 opens the last page, 2, and -3 the first, 0. All cases
    // reuse one window without closing it in between.
    for (const Case c : {Case{2, 2}, Case{1, 1}, Case{0, 0}, Case{7, 2}, Case{-3, 0}}) {
        SCOPED_TRACE(c.requested);
        tutorial_.ShowMe(c.requested);
        EXPECT_TRUE(tutorial_.isVisible());
        ExpectPage(c.shown);
        if (c.shown == 2) {
            EXPECT_EQ(Focused(), Button("cmdClose"));
        }
    }
}

TEST_F(TutorialFixture, ClosingHidesAndResetsToTheFirstPage) {
    tutorial_.ShowMe(2);
    // close() returns false because the close is refused; the window only hides and goes back to
    // page 0.
    EXPECT_FALSE(tutorial_.close()) << "the window stays loaded";
    EXPECT_FALSE(tutorial_.isVisible());
    ExpectPage(0);
    // ShowMe with no page after a close opens on page 0.
    tutorial_.ShowMe();
    EXPECT_TRUE(tutorial_.isVisible());
    ExpectPage(0);

    // The Close button and Escape do the same.
    QTest::mouseClick(Button("cmdNext"), Qt::LeftButton);
    QTest::mouseClick(Button("cmdClose"), Qt::LeftButton);
    EXPECT_FALSE(tutorial_.isVisible());
    ExpectPage(0);
    tutorial_.ShowMe(1);
    QTest::keyClick(&tutorial_, Qt::Key_Escape);
    EXPECT_FALSE(tutorial_.isVisible());
    ExpectPage(0);
    // After Escape the focus is back on Next, as page 0 requires.
    EXPECT_EQ(Focused(), Button("cmdNext"));
}

TEST_F(TutorialFixture, ShowMeWithoutPageKeepsThePageItWasLeftOn) {
    tutorial_.ShowMe(1);
    tutorial_.hide();  // hidden by something other than closing, e.g. the desktop
    // Only closing resets the page; after a plain hide, ShowMe without a page returns to page 1.
    tutorial_.ShowMe();
    ExpectPage(1);
}

TEST_F(TutorialFixture, ClosesForGoodWhileExiting) {
    tutorial_.ShowMe(1);
    // Once the state is marked exiting, the close is accepted and close() returns true.
    state_.SetExiting();
    EXPECT_TRUE(tutorial_.close());
    EXPECT_FALSE(tutorial_.isVisible());
}

TEST_F(TutorialFixture, PagesCarryTheirHeadings) {
    // Headings each page must show among its labels, indexed by page.
    const QStringList headings[] = {
        {QStringLiteral("Systray"), QStringLiteral("Systray Icon"),
         QStringLiteral("Systray Popup Menu")},
        {QStringLiteral("Search Window"), QStringLiteral("How to show search window"),
         QStringLiteral("The Search Window")},
        {QStringLiteral("Manage Searches..."), QStringLiteral("How to add a new search")},
    };
    for (int i = 0; i < frmTutorial::kPageCount; ++i) {
        auto* panel = tutorial_.findChild<QWidget*>(QStringLiteral("pctFrame%1").arg(i));
        ASSERT_NE(panel, nullptr);
        QStringList texts;
        for (const QLabel* label : panel->findChildren<QLabel*>()) texts.append(label->text());
        for (const QString& heading : headings[i]) {
            EXPECT_TRUE(texts.contains(heading)) << "page " << i << ": " << heading.toStdString();
        }
        // Every page also names the product somewhere in its joined label texts.
        EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("Korvalen")))
            << "page " << i;
    }
}

}  // namespace
