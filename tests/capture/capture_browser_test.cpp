#include "capture_browser_fixture.h"

#include "capture/capture_page.h"
#include "icons/icon_fixtures.h"
#include "icons/icon_pictures.h"
#include "platform/paths.h"
#include "search/keyword_encoding.h"
#include "search/search_dispatch.h"
#include "search/search_template.h"
#include "store/icon_conversions.h"
#include "store/property_bag.h"
#include "support/temp_home.h"
#include "support/window_texts.h"
#include "ui/widgets/default_engine_picture.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/link.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStringEncoder>

#include <csignal>

namespace kv {
namespace {

const char kChromium[] = "/usr/bin/chromium";
QString HostRules(int port) {
    return QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1:%1").arg(port);
}

const QByteArray kGetForm =
    "<!DOCTYPE html><html><head><title>Find</title></head><body>"
    "<form name=\"f\" action=\"/find\" method=\"get\">"
    "<input type=\"hidden\" name=\"h1\" value=\"a b\">"
    "<input type=\"text\" name=\"q\" id=\"q\" value=\"old\" style=\"border: 3px dotted green\">"
    "<input type=\"text\" name=\"other\" id=\"other\" value=\"kept\" "
    "style=\"border: 3px dotted green\">"
    "<input type=\"text\" name=\"empty\" value=\"\">"
    "<input type=\"password\" name=\"pw\" id=\"pw\" value=\"secret\">"
    "<input type=\"hidden\" name=\"h2\" value=\"x&amp;y\">"
    "<input type=\"checkbox\" name=\"c1\" checked>"
    "<input type=\"checkbox\" name=\"c2\" value=\"v\">"
    "<input type=\"radio\" name=\"r\" value=\"r1\">"
    "<input type=\"radio\" name=\"r\" value=\"r2\" checked>"
    "<select name=\"s0\"></select>"
    "<select name=\"s1\" disabled><option value=\"a\">A<option value=\"b\" selected>B</select>"
    "<textarea name=\"t0\"></textarea>"
    "<textarea name=\"t1\" disabled>x</textarea>"
    "<textarea id=\"ta\" name=\"t2\">line1\nline2</textarea>"
    "<input type=\"submit\" name=\"go\" value=\"Go\">"
    "</form>"
    "<input type=\"text\" id=\"loose\" name=\"loose\">"
    "</body></html>";

TEST_F(CaptureBrowserTest, AddOpensTheStartPageAndATypedSiteProposesItsName) {
    QSignalSpy loaded(Page(), &QWebEnginePage::loadFinished);
    window_->AddEngine();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->txtName()->text(), "My new search engine");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !loaded.isEmpty() && loaded.last().at(0).toBool() &&
                   Page()->url() == frmWebBrowser::HomePage() &&
                   window_->windowTitle() == "Add Search";
        },
        kWaitMs));
    EXPECT_TRUE(RunJs(Page(), "document.body.innerText").toString().contains("Type the address"))
        << RunJs(Page(), "document.documentElement.outerHTML").toString().toStdString();
    // The built-in start page is no site: it proposes no name of its own.
    EXPECT_EQ(window_->txtName()->text(), "My new search engine");
    Server().SetPage("/get.html", kGetForm);
    Open(Site("/get.html"));
    EXPECT_EQ(window_->txtName()->text(), "My Site");
    EXPECT_EQ(window_->windowTitle(), "Add Search");
    EXPECT_EQ(window_->cmbURL()->currentText(), Site("/get.html"));
    const int listed = window_->cmbURL()->count();
    EXPECT_EQ(window_->cmbURL()->findText(Site("/get.html")), listed - 1);
    EXPECT_FALSE(window_->cmdOk()->isEnabled());
    // An address visited again keeps its one place in the history.
    Open(Site("/get.html"));
    EXPECT_EQ(window_->cmbURL()->count(), listed);

    // The page reported is the address as the page has it, not its decoded form.
    QStringList reported;
    window_->SetReporter([&reported](const QString& address) { reported.append(address); });
    Open(Site("/get.html?b=x%20y&c=%2B"));
    ASSERT_TRUE(window_->lnkReport()->isEnabled());
    QTest::mouseClick(window_->lnkReport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(reported, QStringList{Site("/get.html?b=x%20y&c=%2B")});
}

// The window's texts show whole at the desktop's font and at one half as large again.
TEST(CaptureBrowserTextsTest, EveryTextShowsWholeAtTheDesktopFontAndLarger) {
    // The web engine takes the server's host rules when it starts.
    ASSERT_TRUE(Server().IsListening());
    const QFont desktop = QApplication::font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = desktop;
        font.setPointSizeF(desktop.pointSizeF() * scale);
        QApplication::setFont(font);
        frmWebBrowser window;
        window.AddEngine();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QStringList problems = kvtest::TextProblems(&window);
        EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    }
    QApplication::setFont(desktop);
}

TEST_F(CaptureBrowserTest, QuickHelpShowsOnceForTheUser) {
    const auto flag = [] {
        return QSettings(UserConfigFile(), QSettings::IniFormat).value("frmWebBrowserShowHelp");
    };
    InfoTip* help = window_->QuickHelp();
    ASSERT_FALSE(flag().isValid());
    window_->AddEngine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }, kWaitMs));
    EXPECT_EQ(help->Title(), "Quick Help");
    EXPECT_EQ(help->Text(),
              "Click on the field where you usually enter search keywords. When you move mouse "
              "across that field, it will be marked yellow (if not, then it means that you can't "
              "select this field). When the field is selected, it will be marked red.");
    QWidget* view = window_->WebBrowser();
    const QPoint middle = view->mapToGlobal(view->rect().center());
    EXPECT_LE((help->geometry().center() - middle).manhattanLength(), 2);
    // It follows the window.
    window_->move(window_->pos() + QPoint(30, 20));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (help->geometry().center() - view->mapToGlobal(view->rect().center()))
                       .manhattanLength() <= 2;
        },
        kWaitMs));
    EXPECT_EQ(flag().toString(), "0");

    // Closing the window hides it; no later page of any window shows it again.
    window_->close();
    EXPECT_FALSE(help->isVisible());
    window_ = std::make_unique<frmWebBrowser>();
    Server().SetPage("/get.html", kGetForm);
    window_->AddEngine();
    Open(Site("/get.html"));
    EXPECT_FALSE(window_->QuickHelp()->isVisible());

    // The user asked for it again by removing the value.
    QSettings(UserConfigFile(), QSettings::IniFormat).remove("frmWebBrowserShowHelp");
    Open(Site("/get.html"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->QuickHelp()->isVisible(); }, kWaitMs));
}

TEST_F(CaptureBrowserTest, FieldsAreMarkedUnderTheMouseAndWhenChosen) {
    Server().SetPage("/get.html", kGetForm);
    window_->AddEngine();
    Open(Site("/get.html"));
    // The page's own scripts reach neither the capture script nor its channel to the window.
    EXPECT_EQ(RunJs(Page(), "typeof qt + typeof kvCapture + typeof QWebChannel").toString(),
              "undefinedundefinedundefined");
    MoveTo("#q");
    EXPECT_TRUE(WaitForBorder("#q", kYellow));
    MoveTo("#other");
    EXPECT_TRUE(WaitForBorder("#other", kYellow));
    EXPECT_TRUE(WaitForBorder("#q", kOwn));
    // Password fields are never offered, and only the left button chooses.
    MoveTo("#pw");
    EXPECT_TRUE(WaitForBorder("#other", kOwn));
    Click("#pw");
    Click("#ta", Qt::RightButton);
    Click("#q", Qt::RightButton);
    EXPECT_FALSE(window_->cmdOk()->isEnabled());
    Click("#q");
    EXPECT_TRUE(WaitForBorder("#q", kRed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    MoveTo("#pw");
    EXPECT_TRUE(WaitForBorder("#q", kRed));
    // Another choice gives the first field its own border back.
    Click("#other");
    EXPECT_TRUE(WaitForBorder("#other", kRed));
    EXPECT_TRUE(WaitForBorder("#q", kOwn));
}

// A text area is offered only where it serves as a one-line search box; a page with only
// multi-line ones offers nothing.
TEST_F(CaptureBrowserTest, OnlyTextAreasUsedAsOneLineBoxesAreOffered) {
    const struct {
        const char* id;
        const char* attributes;
        bool offered;
    } boxes[] = {
        {"six", "rows=\"6\" name=\"message\"", false},
        {"plain", "name=\"comment\"", false},
        {"one", "rows=\"1\" name=\"q\"", true},
        {"labelled", "aria-label=\"Search\"", true},
        {"named", "name=\"search_terms\"", true},
        {"hint", "placeholder=\"Search the docs\"", true},
        {"key", "enterkeyhint=\"search\"", true},
        {"inrole", "", true},
    };
    QByteArray page =
        "<html><head><style>textarea{display:block;margin:6px;width:200px;height:24px;"
        "border:3px dotted green}</style><script>window.ups = 0;"
        "addEventListener('mouseup', () => ++window.ups);</script></head><body>";
    QByteArray multiLineOnly = page;
    for (const auto& box : boxes) {
        const QByteArray area =
            QByteArray("<textarea id=\"") + box.id + "\" " + box.attributes + "></textarea>";
        page += QByteArray(box.id) == "inrole" ? "<div role=\"search\">" + area + "</div>" : area;
        if (!box.offered) multiLineOnly += area;
    }
    // Each click has reached the page once the page's own listener, the last to hear it, has. A
    // view given a new page may take a moment before it takes the mouse: a lost click is
    // made again.
    const auto clickAndWait = [&](const char* id) {
        const int before = RunJs(Page(), "window.ups").toInt();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                Click(QStringLiteral("#") + id);
                return QTest::qWaitFor([&] { return RunJs(Page(), "window.ups").toInt() > before; },
                                       2000);
            },
            kWaitMs));
    };

    Server().SetPage("/areas.html", page + "</body></html>");
    window_->AddEngine();
    Open(Site("/areas.html"));
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.id);
        clickAndWait(box.id);
        EXPECT_EQ(BorderColour(QStringLiteral("#") + box.id), box.offered ? kRed : kOwn);
    }

    Server().SetPage("/letters.html", multiLineOnly + "</body></html>");
    window_->AddEngine();
    Open(Site("/letters.html"));
    for (const auto& box : boxes) {
        if (box.offered) continue;
        clickAndWait(box.id);
        EXPECT_EQ(BorderColour(QStringLiteral("#") + box.id), kOwn);
    }
    EXPECT_FALSE(window_->cmdOk()->isEnabled());
}

TEST_F(CaptureBrowserTest, ClickingIntoThePageKeepsItAndTheChosenField) {
    Server().SetPage("/get.html", kGetForm);
    window_->AddEngine();
    QLineEdit* box = window_->cmbURL()->lineEdit();
    box->setFocus();
    Open(Site("/get.html"));
    ASSERT_TRUE(box->hasFocus());

    // The click takes the focus from the address box, which holds a listed address now.
    QSignalSpy loads(Page(), &QWebEnginePage::loadStarted);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Click("#q");
            return QTest::qWaitFor([&] { return BorderColour("#q") == kRed; }, 2000);
        },
        kWaitMs));
    EXPECT_FALSE(box->hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    // A load started by the focus change follows at once: give it a moment to show.
    EXPECT_FALSE(QTest::qWaitFor([&] { return loads.count() > 0; }, 1000));
    EXPECT_TRUE(window_->cmdOk()->isEnabled());
    EXPECT_EQ(BorderColour("#q"), kRed);
}

TEST_F(CaptureBrowserTest, AGetFormBecomesItsSubmittedAddressAndItsRecords) {
    Server().SetPage("/get.html", kGetForm);
    window_->AddEngine();
    Open(Site("/get.html"));
    const qsizetype requestsBefore = PageRequests();
    CaptureWith("#q");
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    const capture::Message& save = saves_.first();
    EXPECT_EQ(save.id, 0);
    EXPECT_FALSE(save.post);
    EXPECT_EQ(save.name, "My Site");
    // Enter in the field clicks the form's default button, which is sent too; what the password
    // field held is not kept.
    EXPECT_EQ(save.data1, Site("/find?h1=a+b&q=") + kQueryPlaceholder +
                              "&other=kept&empty=&pw=&h2=x%26y&c1=on&r=r2&t0=&"
                              "t2=line1%0D%0Aline2&go=Go");
    const cData bag = DecodeFormData(save.data2);
    const QChar z(0);
    const QStringList expected = {
        "input" + QString(z) + "other" + z + "text" + z + "kept",
        "input" + QString(z) + "c1" + z + "checkbox" + z + "on",
        "input" + QString(z) + "r" + z + "radio" + z + "r2",
        "select" + QString(z) + "s1" + z + z + "b",
        "textarea" + QString(z) + "t0" + z + z,
        "textarea" + QString(z) + "t2" + z + z + "line1\nline2",
    };
    EXPECT_EQ(bag.GetData("Count"), QString::number(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bag.GetData(QString::number(i + 1)), expected.at(i)) << i + 1;
    EXPECT_EQ(bag.GetData("FormName"), "f");
    EXPECT_EQ(bag.GetData("InputName"), "q");
    EXPECT_EQ(bag.GetData("URL"), Site("/get.html"));
    EXPECT_EQ(bag.GetData(kCharsetKey), "UTF-8");
    EXPECT_EQ(bag.GetData(kKeywordEncodingKey), "form");
    EXPECT_EQ(bag.GetData(kFieldPathKey), "[\"#q\"]");
    // The site heard nothing of the capture, and the window closed once the engine was stored.
    EXPECT_EQ(PageRequests(), requestsBefore) << Targets().join('\n').toStdString();
    for (const QByteArray& target : Targets())
        EXPECT_FALSE(window_->Probe().IsIn(QString::fromLatin1(target))) << target.constData();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(boxes_.isEmpty());
}

// What the user typed into a password field never reaches the engine, whatever the field is
// called and however the page's charset writes its name.
TEST_F(CaptureBrowserTest, PasswordsStayOutOfTheAddressWhateverTheirNames) {
    const struct {
        const char* name;
        const char* charset;
        QByteArray passwordName;
        const char* sentName;
    } cases[] = {
        {"a name with a line break", "utf-8", "pw&#10;x", "pw%0D%0Ax"},
        {"a name the charset cannot write", "windows-1252",
         "&#1087;&#1072;&#1088;&#1086;&#1083;&#1100;",
         "%26%231087%3B%26%231072%3B%26%231088%3B%26%231086%3B%26%231083%3B%26%231100%3B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server().SetPage("/login.html",
                         "<html><body><form action=\"/find\"><input name=\"q\" id=\"q\">"
                         "<input type=\"password\" id=\"pw\" name=\"" +
                             c.passwordName + "\"></form></body></html>",
                         "text/html; charset=" + QByteArray(c.charset));
        saves_.clear();
        boxes_.clear();
        window_->AddEngine();
        Open(Site("/login.html"));
        RunJs(Page(), "document.getElementById('pw').value = 'hunter2SECRET'");
        CaptureWith("#q");
        ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
        EXPECT_EQ(saves_.first().data1,
                  Site("/find?q=") + kQueryPlaceholder + "&" + c.sentName + "=");
        EXPECT_FALSE(saves_.first().data2.contains("hunter2"))
            << saves_.first().data2.toStdString();
        for (const QByteArray& target : Targets())
            EXPECT_FALSE(target.contains("hunter2")) << target.constData();
    }
}

TEST_F(CaptureBrowserTest, FailedCapturesStoreNothingAndLeaveThePageUsable) {
    Server().SetPage("/get.html", kGetForm);
    Server().SetPage("/still.html",
                     "<html><body><form action=\"javascript:void(0)\">"
                     "<input type=\"text\" id=\"q\" name=\"q\"></form></body></html>");
    window_->AddEngine();
    Open(Site("/get.html"));
    // A field outside any form, where Enter does nothing and no button is clicked.
    CaptureWith("#loose");
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_.takeFirst(),
              "Korvalen - Error: The page did not start a search within 5 seconds. Nothing was "
              "stored.");
    // The page that saw the probe is ended and opened anew, with nothing chosen in it yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Page()->url().toString() == Site("/get.html") &&
                   !window_->windowTitle().contains("Loading");
        },
        kWaitMs));
    EXPECT_EQ(RunJs(Page(), "document.getElementById('loose').value").toString(), "");
    EXPECT_FALSE(window_->cmdOk()->isEnabled());
    EXPECT_TRUE(window_->WebBrowser()->isVisible());

    // A store that refuses the engine is told, and the window stays.
    storeOk_ = false;
    CaptureWith("#q");
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_.takeFirst(), "Korvalen - Error: The search could not be stored: disk full");
    EXPECT_TRUE(window_->isVisible());

    // A renderer that dies while the page is asked to send its form.
    Open(Site("/still.html"));
    Click("#q");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    QTest::mouseClick(window_->cmdOk(), Qt::LeftButton);
    ASSERT_EQ(window_->CaptureMode(), frmWebBrowser::kCapturing);
    ::kill(static_cast<pid_t>(Page()->renderProcessPid()), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->CaptureMode() == frmWebBrowser::kBrowsing; },
                                kWaitMs));
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_.takeFirst().contains("The page stopped working"));
    EXPECT_EQ(saves_.size(), 1);  // only the one the store refused
}

TEST_F(CaptureBrowserTest, APageThatNeverSendsItsFormIsGivenUp) {
    // A script action that sends nothing is waited for; one in a language this browser cannot
    // run is told at once.
    const struct {
        const char* action;
        const char* told;
    } cases[] = {
        {"javascript:void(0)", "within 5 seconds"},
        {"vbscript:document.forms(0).submit()", "(VBScript)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        boxes_.clear();
        Server().SetPage("/still.html", QByteArray("<html><body><form action=\"") + c.action +
                                            "\"><input type=\"text\" id=\"q\" name=\"q\">"
                                            "</form></body></html>");
        window_->AddEngine();
        Open(Site("/still.html"));
        CaptureWith("#q");
        EXPECT_TRUE(saves_.isEmpty());
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_TRUE(boxes_.first().contains(c.told)) << boxes_.first().toStdString();
        EXPECT_TRUE(window_->isVisible());
    }
}

// The time limit is for the page to send its form; the store's answer may take longer, and
// what the window then says is what the store did.
TEST_F(CaptureBrowserTest, AStoreThatAnswersAfterThePagesTimeLimitIsReportedAsItWent) {
    Server().SetPage("/get.html", kGetForm);
    window_->SetStorer([this](const capture::Message& save) {
        saves_.append(save);
        return true;  // answered by the test below
    });
    QSignalSpy finished(window_.get(), &frmWebBrowser::CaptureFinished);
    window_->AddEngine();
    Open(Site("/get.html"));
    StartCapture("#q");
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves_.size() == 1; }, kWaitMs))
        << boxes_.join('\n').toStdString();
    // Past the capture's time limit.
    QTest::qWait(kCaptureLimitMs + 1000);
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    EXPECT_EQ(window_->CaptureMode(), frmWebBrowser::kCapturing);

    window_->Stored(true, {});
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(CaptureBrowserTest, AnAddDuringACaptureGivesItUpAndLeavesTheWindowUsable) {
    Server().SetPage("/still.html",
                     "<html><body><form action=\"javascript:void(0)\"><input type=\"text\" "
                     "id=\"q\" name=\"q\"></form></body></html>");
    Server().SetPage("/get.html", kGetForm);
    window_->AddEngine();
    Open(Site("/still.html"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Click("#q");
            return window_->cmdOk()->isEnabled();
        },
        kWaitMs));
    QTest::mouseClick(window_->cmdOk(), Qt::LeftButton);
    ASSERT_EQ(window_->CaptureMode(), frmWebBrowser::kCapturing);

    // The manager asks for the next search while the page has not sent its form.
    window_->AddEngine();
    EXPECT_EQ(window_->CaptureMode(), frmWebBrowser::kBrowsing);
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_TRUE(window_->cmdOk()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Open(Site("/get.html"));
    CaptureWith("#q");
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    EXPECT_TRUE(saves_.first().data1.startsWith(Site("/find?")))
        << saves_.first().data1.toStdString();
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(CaptureBrowserTest, EditPutsTheRecordedStateBackAndChoosesTheField) {
    Server().SetPage("/get.html", kGetForm);
    window_->AddEngine();
    Open(Site("/get.html"));
    RunJs(Page(),
          "document.querySelector('[name=r][value=r1]').checked = true;"
          "document.getElementById('other').value = 'changed';");
    CaptureWith("#q");
    ASSERT_EQ(saves_.size(), 1);

    const QString storedIcon = PictureToBlob(kvtest::RedOverBlue(16));
    window_->EditEngine(12, "Mine", saves_.first().data2, storedIcon);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->cmdOk()->isEnabled(); }, kWaitMs));
    // While editing, the engine keeps its own icon, whatever the page's web icon.
    EXPECT_TRUE(kvtest::IsRedOverBlue(ShownIcon()));
    EXPECT_TRUE(window_->cmdClear()->isEnabled());
    EXPECT_EQ(window_->windowTitle(), "Edit Search");
    EXPECT_EQ(window_->txtName()->text(), "Mine");
    EXPECT_TRUE(WaitForBorder("#q", kRed));
    EXPECT_EQ(RunJs(Page(), "document.getElementById('other').value").toString(), "changed");
    // Every radio of the group gets the recorded value; the last one stays checked.
    EXPECT_EQ(RunJs(Page(),
                    "[...document.querySelectorAll('[name=r]')].map(r => r.value + "
                    "r.checked).join()")
                  .toString(),
              "r1false,r1true");
    QTest::mouseClick(window_->cmdOk(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves_.size() == 2; }, kWaitMs));
    EXPECT_EQ(saves_.at(1).id, 12);
    EXPECT_EQ(saves_.at(1).name, "Mine");
    EXPECT_EQ(saves_.at(1).icon, storedIcon);
}

TEST_F(CaptureBrowserTest, TheSitesDeclaredIconIsShownAndStoredElseTheDefaultPicture) {
    const QByteArray form =
        "<form action=\"/find\"><input type=\"text\" id=\"q\" name=\"q\"></form>";
    Server().SetPage("/iconic.html",
                     "<html><head><link rel=\"Shortcut Icon\" href=\"pics/site.ico\"></head>"
                     "<body>" +
                         form + "</body></html>");
    Server().SetPage("/plain.html", "<html><body>" + form + "</body></html>");
    icons_.Serve(QUrl(Site("/pics/site.ico")), kvtest::PictureFile(kvtest::RedOverBlue(32), "ico"));

    window_->AddEngine();
    Open(Site("/iconic.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIcon().isNull(); }, kWaitMs))
        << Status().toStdString();
    EXPECT_TRUE(kvtest::IsRedOverBlue(ShownIcon()));
    EXPECT_TRUE(window_->cmdWebIcon()->isEnabled());
    EXPECT_TRUE(window_->cmdClear()->isEnabled());

    // A search host of the site without an icon of its own: the site's favicon is asked for,
    // and there is none.
    Open("http://search.my-site.example/plain.html");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status() == "No web icon!"; }, kWaitMs))
        << Status().toStdString();
    EXPECT_TRUE(ShownIcon().isNull());
    EXPECT_FALSE(window_->cmdWebIcon()->isEnabled());
    EXPECT_FALSE(window_->cmdClear()->isEnabled());
    EXPECT_TRUE(icons_.Requests().contains("GET http://www.my-site.example/favicon.ico"))
        << icons_.Requests().join('\n').toStdString();
    CaptureWith("#q");
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    EXPECT_EQ(BlobToPicture(saves_.first().icon),
              BlobToPicture(PictureToBlob(DefaultEnginePicture(), IconBackground())));

    window_->AddEngine();
    Open(Site("/iconic.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ShownIcon().isNull(); }, kWaitMs))
        << Status().toStdString();
    CaptureWith("#q");
    ASSERT_EQ(saves_.size(), 2) << boxes_.join('\n').toStdString();
    const QImage stored = BlobToPicture(saves_.at(1).icon);
    EXPECT_EQ(stored.size(), QSize(16, 16));
    EXPECT_TRUE(kvtest::IsRedOverBlue(stored));
}

// Submits `page` in a real browser and gives the body the server got for it.
QByteArray BodyChromiumSends(const QString& pageFile, const QByteArray& path) {
    const qsizetype before = Server().Requests().size();
    QProcess chromium;
    chromium.start(kChromium,
                   {"--headless", "--no-sandbox", "--disable-gpu", "--no-proxy-server",
                    "--user-data-dir=" + kvtest::TempHome::Current().Root() + "/chromium",
                    HostRules(Server().BaseUrl().port()), "--virtual-time-budget=5000",
                    "--dump-dom", pageFile});
    // The server lives on this thread: the loop must run while the browser waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chromium.state() == QProcess::NotRunning; }, 60000));
    for (const auto& request : Server().Requests().mid(before))
        if (request.target.startsWith(path)) return request.body;
    ADD_FAILURE() << "no request for " << path.constData();
    return {};
}

TEST_F(CaptureBrowserTest, APostEngineSendsWhatTheSiteFormSends) {
    if (!QFileInfo::exists(kChromium)) GTEST_SKIP() << kChromium << " is not installed";
    const struct {
        const char* charset;
        QString words;
    } cases[] = {
        {"utf-8", QString::fromUtf8("a b+c&d%e=f\"g'h<i>j é")},
        {"windows-1251", QString::fromUtf8("мир и+я")},
        {"shift_jis", QString::fromUtf8("日本 語")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const QByteArray path = QByteArray("/post-") + c.charset;
        const QByteArray form =
            "<form name=\"p\" action=\"" + path +
            "?x=1&amp;y=2\" method=\"post\">"
            "<input type=\"hidden\" name=\"sort\" value=\"date+desc\">"
            "<input type=\"text\" id=\"q\" name=\"q\">"
            "<input type=\"hidden\" name=\"a&amp;b\" value=\"%41 &lt;\"></form>";
        Server().SetPage(path + ".html",
                         "<html><head><title>Post</title></head><body>" + form + "</body></html>",
                         "text/html; charset=" + QByteArray(c.charset));
        window_ = nullptr;
        SetUp();
        window_->AddEngine();
        Open(Site(path + ".html"));
        CaptureWith("#q");
        ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
        const capture::Message save = saves_.takeFirst();
        ASSERT_TRUE(save.post);

        // The site's own form, filled with the words and sent by a real browser...
        const QString escaped = HtmlEscape(c.words);
        const QString own = "<html><head><meta charset=\"" + QString(c.charset) +
                            "\"></head><body onload=\"document.getElementById('q').value = "
                            "document.getElementById('w').value; document.forms[0].submit()\">"
                            "<input id=\"w\" value=\"" +
                            escaped + "\">" +
                            QString::fromLatin1(form).replace("action=\"", "action=\"" + Site("")) +
                            "</body></html>";
        const QString ownFile = kvtest::TempHome::Current().Root() + "/own.html";
        QFile ownOut(ownFile);
        ASSERT_TRUE(ownOut.open(QIODevice::WriteOnly));
        QStringEncoder encoder(c.charset);
        ownOut.write(encoder.encode(own));
        ownOut.close();
        const QByteArray expected = BodyChromiumSends(ownFile, path);

        // ...and the engine's page as a search with those words writes it.
        QString filled = save.data1;
        filled.replace(kQueryPlaceholder, escaped);
        const QString engineFile = kvtest::TempHome::Current().Root() + "/engine.html";
        QFile engineOut(engineFile);
        ASSERT_TRUE(engineOut.open(QIODevice::WriteOnly));
        engineOut.write("\xEF\xBB\xBF" + filled.toUtf8());
        engineOut.close();
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(BodyChromiumSends(engineFile, path), expected) << filled.toStdString();
    }
}

TEST_F(CaptureBrowserTest, ASiteThatAnnouncesItsSearchIsAddedInOneClick) {
    Server().SetPage("/announcing.html",
                     "<html><head><link rel=\"search\" "
                     "type=\"application/opensearchdescription+xml\" href=\"/os.xml\" "
                     "title=\"My site\"></head><body>hello</body></html>");
    Server().SetPage("/quiet.html", "<html><body>no search here</body></html>");
    // Descriptions are fetched outside the web engine, through the icon server as the proxy.
    icons_.Serve(QUrl(Site("/os.xml")),
                 "<OpenSearchDescription>"
                 "<ShortName>My Site</ShortName><Url type=\"text/html\" method=\"post\" "
                 "template=\"http://www.my-site.example/find\">"
                 "<Param name=\"q\" value=\"{searchTerms}\"/></Url></OpenSearchDescription>");
    const auto offered = [this] { return !window_->cmdAddSiteSearch()->isHidden(); };

    window_->AddEngine();
    Open(Site("/announcing.html"));
    ASSERT_TRUE(QTest::qWaitFor(offered, kWaitMs));
    Open(Site("/quiet.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offered(); }, kWaitMs));
    Open(Site("/announcing.html"));
    ASSERT_TRUE(QTest::qWaitFor(offered, kWaitMs));

    QSignalSpy finished(window_.get(), &frmWebBrowser::CaptureFinished);
    QTest::mouseClick(window_->cmdAddSiteSearch(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kWaitMs))
        << boxes_.join('\n').toStdString();
    EXPECT_TRUE(finished.first().first().toBool());
    ASSERT_EQ(saves_.size(), 1) << boxes_.join('\n').toStdString();
    EXPECT_EQ(saves_.first().id, 0);
    EXPECT_EQ(saves_.first().name, "My Site");
    EXPECT_TRUE(saves_.first().post);
    EXPECT_TRUE(saves_.first().data1.contains("action=\"http://www.my-site.example/find\""));
    EXPECT_FALSE(saves_.first().icon.isEmpty());
    EXPECT_TRUE(window_->isHidden());
}

}  // namespace
}  // namespace kv
