/*
 * Tests the report-site dialog, which shows a website address handed to ShowMe and passes address,
 * email and description to a send callback when Report is chosen. The fixture builds one dialog
 * whose callback appends each call to sent_, and finds children by object name. Tests cover the
 * designed texts and layout, emptied fields on each opening, the keys and buttons that report or
 * only close, select-all on entering a field, and showing the address as plain text. A separate
 * test builds the dialog under a scaled application font to check that the address label stays
 * centred in its box.
 */
#include "ui/dialogs/frm_report_site.h"

#include "support/qt_printers.h"
#include "support/window_texts.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

// One call of the dialog's send callback, its arguments kept in order.
struct SentReport {
    QString address;
    QString email;
    QString description;
};

class ReportSiteTest : public testing::Test {
protected:
    // Every report the dialog sends lands in sent_ through this callback, in call order, so tests
    // can count and inspect them.
    ReportSiteTest()
        : dialog_([this](const QString& address, const QString& email, const QString& text) {
              sent_.push_back({address, email, text});
          }) {}

    // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a
    // value; a missing child fails the test with its name and yields null.
    template <typename T>
    T* Child(const char* name) {
        T* child = dialog_.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLineEdit* Email() { return Child<QLineEdit>("txtEmail"); }
    QPlainTextEdit* Text() { return Child<QPlainTextEdit>("txtText"); }
    QLabel* Address() { return Child<QLabel>("lblAddress"); }
    void Click(const char* button) {
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
    }
    // Returns the text itself when some label matches it exactly, otherwise a marker naming it, so
    // comparing the result with the text reports which label is missing.
    QString LabelWithText(const QString& text) {
        for (QLabel* label : dialog_.findChildren<QLabel*>()) {
            if (label->text() == text) return label->text();
        }
        return QStringLiteral("<no label %1>").arg(text);
    }

    frmReportSite dialog_;
    std::vector<SentReport> sent_;
};

TEST_F(ReportSiteTest, ShowsTheDesignedTextsAndPlaces) {
    EXPECT_EQ(dialog_.objectName(), "frmReportSite");
    EXPECT_EQ(dialog_.windowTitle(), "Report an incompatible website");
    EXPECT_FALSE(dialog_.windowIcon().isNull());
    // The dialog is modeless, fixed in size, and offers a minimize but no maximize button.
    EXPECT_FALSE(dialog_.isModal());
    EXPECT_EQ(dialog_.minimumSize(), dialog_.maximumSize()) << "fixed size";
    EXPECT_TRUE(dialog_.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog_.windowFlags() & Qt::WindowMaximizeButtonHint);

    for (const char* text : {"Send information to Ostrevane about an incompatible website",
                             "&Website address:", "&Email:", "&Description:"}) {
        EXPECT_EQ(LabelWithText(QLatin1String(text)), QLatin1String(text));
    }
    // Exactly two labels read (Optional), and each is italic at 8.25 points.
    int notes = 0;
    for (QLabel* label : dialog_.findChildren<QLabel*>()) {
        if (label->text() != "(Optional)") continue;
        ++notes;
        EXPECT_TRUE(label->font().italic());
        EXPECT_EQ(label->font().pointSizeF(), 8.25);
    }
    EXPECT_EQ(notes, 2);

    auto* report = Child<QPushButton>("cmdReport");
    auto* cancel = Child<QPushButton>("cmdCancel");
    EXPECT_EQ(report->text(), "&Report");
    EXPECT_TRUE(report->isDefault());
    EXPECT_EQ(cancel->text(), "&Cancel");
    // Both the address box and the label showing the address are disabled, so the address cannot
    // be edited.
    EXPECT_FALSE(Child<QLineEdit>("txtAddress")->isEnabled());
    EXPECT_FALSE(Address()->isEnabled());
    EXPECT_EQ(Text()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The buttons sit side by side under the frame; the fields line up on the right.
    auto* frame = Child<QGroupBox>("fraFrame");
    // A rectangle's bottom() is its last pixel row, so the Report button's top is no higher than
    // the frame's last row.
    EXPECT_GE(report->y(), frame->geometry().bottom());
    EXPECT_EQ(report->y(), cancel->y());
    EXPECT_LT(report->geometry().right(), cancel->x());
    EXPECT_EQ(Email()->x(), Child<QLineEdit>("txtAddress")->x());
    EXPECT_LT(Email()->geometry().bottom(), Text()->y());
}

// The address is shown across its whole box, at the desktop's font and at one half as large again,
// however much room the captions took.
TEST(ReportSiteLayoutTest, TheAddressFillsItsBoxAtEachFontSize) {
    // Runs at the desktop's font and at one and a half times it.
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // The font object lives for one pass of the loop, and the dialog is built while it exists.
        const kvtest::ScaledAppFont font(scale);
        frmReportSite dialog([](const QString&, const QString&, const QString&) {});
        auto* box = dialog.findChild<QLineEdit*>("txtAddress");
        auto* address = dialog.findChild<QLabel*>("lblAddress");
        auto* email = dialog.findChild<QLineEdit*>("txtEmail");
        ASSERT_TRUE(box && address && email);
        const QRect boxPlace = box->geometry();
        // The label's origin is mapped into the box's parent, the space box->geometry() is given
        // in, so both rectangles can be compared.
        const QRect shown(address->mapTo(box->parentWidget(), QPoint(0, 0)), address->size());
        // The label must lie wholly inside the address box.
        EXPECT_TRUE(boxPlace.contains(shown))
            << testing::PrintToString(shown) << " in " << testing::PrintToString(boxPlace);
        // As far from the box's right edge as from its left.
        EXPECT_NEAR(boxPlace.right() - shown.right(), shown.left() - boxPlace.left(), 1)
            << testing::PrintToString(shown) << " in " << testing::PrintToString(boxPlace);
        // Top and bottom margins differ by at most one pixel; for a box from row 10 to 30 and a
        // label from 15 to 25 both are 5.
        EXPECT_NEAR(boxPlace.bottom() - shown.bottom(), shown.top() - boxPlace.top(), 1);
        // The address and email boxes are designed alike.
        EXPECT_EQ(email->x(), box->x());
        EXPECT_EQ(email->width(), box->width());
    }
}

// The fixture's single dialog is reused across the openings below.
TEST_F(ReportSiteTest, EachOpeningShowsItsAddressWithEmptyFields) {
    dialog_.ShowMe(QStringLiteral("http://first.example/search?q=1"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    EXPECT_EQ(Address()->text(), "http://first.example/search?q=1");
    EXPECT_EQ(dialog_.ReportedAddress(), "http://first.example/search?q=1");
    QTest::keyClicks(Email(), "me@x.example");
    Text()->setPlainText(QStringLiteral("typed"));
    Click("cmdCancel");
    EXPECT_FALSE(dialog_.isVisible());
    // Cancel hides the dialog and clears the address that ReportedAddress gives back.
    EXPECT_TRUE(dialog_.ReportedAddress().isEmpty()) << "closing forgets the address";
    EXPECT_TRUE(sent_.empty()) << "cancel sends nothing";

    dialog_.ShowMe(QStringLiteral("http://second.example/"));
    EXPECT_TRUE(dialog_.isVisible());
    EXPECT_EQ(Address()->text(), "http://second.example/");
    // The email and description typed before the cancel are gone on the next opening.
    EXPECT_TRUE(Email()->text().isEmpty());
    EXPECT_TRUE(Text()->toPlainText().isEmpty());

    // Opening again while it is shown takes the new address too.
    QTest::keyClicks(Email(), "x");
    // ShowMe on the visible dialog replaces the address and empties the email typed since.
    dialog_.ShowMe(QStringLiteral("http://third.example/"));
    EXPECT_EQ(Address()->text(), "http://third.example/");
    EXPECT_TRUE(Email()->text().isEmpty());
}

// Fields are passed untrimmed: the spaces around the email and the description's trailing space
// reach the callback unchanged.
TEST_F(ReportSiteTest, ReportHandsOnTheFieldsAsTypedAndCloses) {
    dialog_.ShowMe(QStringLiteral("http://site.example/"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    QTest::keyClicks(Email(), " me@x.example ");
    Text()->setPlainText(QStringLiteral("line one\nline two "));
    Click("cmdReport");

    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].address, "http://site.example/");
    EXPECT_EQ(sent_[0].email, " me@x.example ");
    EXPECT_EQ(sent_[0].description, "line one\nline two ");
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_TRUE(dialog_.ReportedAddress().isEmpty());
}

TEST_F(ReportSiteTest, EnterReportsAndEscapeOrTheCloseBoxOnlyClose) {
    dialog_.ShowMe(QStringLiteral("http://a.example/"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    // Escape pressed in the email field closes without sending and forgets the address.
    QTest::keyClick(Email(), Qt::Key_Escape);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_TRUE(dialog_.ReportedAddress().isEmpty());

    dialog_.ShowMe(QStringLiteral("http://b.example/"));
    // Closing the window directly behaves like Escape.
    dialog_.close();
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_TRUE(dialog_.ReportedAddress().isEmpty());
    EXPECT_TRUE(sent_.empty());

    dialog_.ShowMe(QStringLiteral("http://c.example/"));
    // Return pressed in the email field reports the current address and closes.
    QTest::keyClick(Email(), Qt::Key_Return);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].address, "http://c.example/");
    EXPECT_FALSE(dialog_.isVisible());
}

TEST_F(ReportSiteTest, EnteringAFieldSelectsAllOfIt) {
    dialog_.ShowMe(QStringLiteral("http://a.example/"));
    // Waits for an active window rather than an exposed one, since focus and selection only follow
    // in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
    Email()->setText(QStringLiteral("old@x.example"));
    Text()->setPlainText(QStringLiteral("old text"));

    Text()->setFocus(Qt::TabFocusReason);
    // The selection may only appear after further events, so the test polls for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text()->textCursor().hasSelection(); }));
    EXPECT_EQ(Text()->textCursor().selectedText(), "old text");

    // By a click, too: the click must not take the selection away again.
    QTest::mouseClick(Email(), Qt::LeftButton);
    // Focus by a mouse click must leave the whole email text selected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Email()->hasSelectedText(); }));
    EXPECT_EQ(Email()->selectedText(), "old@x.example");
}

TEST_F(ReportSiteTest, AnAddressIsShownAsPlainText) {
    // The address holds markup and an entity, which the label must show literally rather than
    // render.
    dialog_.ShowMe(QStringLiteral("http://a.example/<b>x</b>&amp;"));
    EXPECT_EQ(Address()->textFormat(), Qt::PlainText);
    EXPECT_EQ(Address()->text(), "http://a.example/<b>x</b>&amp;");
}

}  // namespace
}  // namespace kv
