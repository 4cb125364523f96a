/*
 * Checks the about box: its fixed texts, icon and Close button, the default captions and addresses
 * of its two links, how the user config file overrides them and what a click hands to the opener,
 * and that closing by button or Enter deletes a box made by ShowNew. Every box here is built with
 * an opener that returns true, so no browser starts; the config test makes its opener record each
 * target instead.
 */
#include "ui/dialogs/frm_about.h"

#include "platform/paths.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using kv::frmAbout;
using kv::Link;

// Returns a marker naming the label when it is absent, so a missing child shows up as a failed
// comparison that says which one.
QString LabelText(const QWidget& box, const char* name) {
    const auto* label = box.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Returns null when no Link child has that object name, so callers assert before dereferencing.
Link* FindLink(const QWidget& box, const char* name) {
    return box.findChild<Link*>(QLatin1String(name));
}

TEST(AboutTest, ShowsTheProductTheVersionAndTheMaker) {
    frmAbout box([](const QString&) { return true; });
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Korvalen"));
    EXPECT_FALSE(box.windowIcon().isNull());
    EXPECT_EQ(LabelText(box, "lblProduct"), QStringLiteral("Korvalen"));
    EXPECT_EQ(LabelText(box, "lblVersion"), QStringLiteral("v1.00"));
    EXPECT_EQ(LabelText(box, "lblMaker"), QStringLiteral("Ostrevane"));
    auto* icon = box.findChild<QLabel*>(QStringLiteral("imgIcon"));
    ASSERT_NE(icon, nullptr);
    // The icon label must hold a 32 by 32 pixmap; a label with no pixmap reports an empty size and
    // fails here.
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    auto* frame = box.findChild<QGroupBox*>(QStringLiteral("fraContact"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), QStringLiteral("Contact"));
    auto* close = box.findChild<QPushButton*>(QStringLiteral("cmdClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("&Close"));
    EXPECT_TRUE(close->isDefault());
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "fixed size";
}

// Without configuration the website caption and address are the same string, while the mail link
// shows the bare mailbox and opens it with a mailto: prefix.
TEST(AboutTest, LinksUseTheDefaultAddressesWithoutConfiguration) {
    frmAbout box([](const QString&) { return true; });
    Link* website = FindLink(box, "lnkWebsite");
    Link* email = FindLink(box, "lnkEmail");
    ASSERT_NE(website, nullptr);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(website->Caption(), QStringLiteral("https://www.ostrevane.example"));
    EXPECT_EQ(website->Address(), QStringLiteral("https://www.ostrevane.example"));
    EXPECT_EQ(email->Caption(), QStringLiteral("support@ostrevane.example"));
    EXPECT_EQ(email->Address(), QStringLiteral("mailto:support@ostrevane.example"));
}

TEST(AboutTest, LinksOpenTheAddressesFromTheUserConfigFile) {
    {
        // The settings object lives only inside this block, so it is destroyed and its values are
        // written out before the box reads the file.
        QSettings config(kv::UserConfigFile(), QSettings::IniFormat);
        config.setValue(QStringLiteral("Maker/WebSite"), QStringLiteral("http://127.0.0.1:8123/"));
        config.setValue(QStringLiteral("Maker/SupportMail"), QStringLiteral("help@korvalen.test"));
    }
    QStringList opened;
    frmAbout box([&](const QString& target) {
        opened.append(target);
        return true;
    });
    // The box is shown and exposed so the clicks below reach laid-out link widgets.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    Link* website = FindLink(box, "lnkWebsite");
    Link* email = FindLink(box, "lnkEmail");
    ASSERT_NE(website, nullptr);
    ASSERT_NE(email, nullptr);
    // The configured website loses its trailing slash in the caption and in the opened target, and
    // the mail link only gains mailto: when it is opened.
    EXPECT_EQ(website->Caption(), QStringLiteral("http://127.0.0.1:8123"));
    EXPECT_EQ(email->Caption(), QStringLiteral("help@korvalen.test"));
    QTest::mouseClick(website, Qt::LeftButton);
    QTest::mouseClick(email, Qt::LeftButton);
    // The targets arrive in click order, website first.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("http://127.0.0.1:8123"),
                                   QStringLiteral("mailto:help@korvalen.test")}));
}

TEST(AboutTest, CloseAndEnterUnloadTheBoxAndReopeningShowsTheSameTexts) {
    // The same checks run twice, once closing with the Close button and once with Return.
    for (const bool useEnter : {false, true}) {
        SCOPED_TRACE(useEnter);
        // The QPointer turns null when the box is deleted, which is how the end of each pass sees
        // that it was unloaded.
        QPointer<frmAbout> box = frmAbout::ShowNew([](const QString&) { return true; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
        EXPECT_EQ(LabelText(*box, "lblProduct"), QStringLiteral("Korvalen"));
        EXPECT_EQ(LabelText(*box, "lblVersion"), QStringLiteral("v1.00"));
        EXPECT_EQ(FindLink(*box, "lnkWebsite")->Caption(),
                  QStringLiteral("https://www.ostrevane.example"));
        if (useEnter) {
            QTest::keyClick(box.data(), Qt::Key_Return);
        } else {
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cmdClose")),
                              Qt::LeftButton);
        }
        // The box is expected to delete itself through a deferred delete, which only runs once
        // posted DeferredDelete events are delivered, so they are delivered before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(box.isNull()) << "closing unloads the box";
    }
}

}  // namespace
