// Keywords typed before the words in the strip, with real key presses on the real window.
#include "ui/search/search_window_fixture.h"

#include "store/engine_keywords.h"
#include "store/icon_conversions.h"
#include "ui/search/command_button_ex.h"

#include <QComboBox>
#include <QLabel>

#include <functional>
#include <utility>

namespace kv {
namespace {

QString IconBlob(Qt::GlobalColor colour) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(colour);
    return PictureToBlob(picture);
}

class SearchKeywordTest : public kvtest::SearchWindowTest {
protected:
    // An engine whose address names it, with its keywords kept in the store as the manager
    // keeps them.
    int AddEngineWithKeywords(const QString& name, int order, const QStringList& keywords,
                              const QString& icon = QString()) {
        const int id =
            AddEngine(name, order, "http://127.0.0.1/" + name + "?q=%^#*)(!*@^$*", false, icon);
        std::optional<EngineRecord> engine = store.Catalogue().Engine(id);
        EXPECT_TRUE(engine.has_value());
        if (!engine) return id;
        engine->fields.data2 = WithEngineKeywords(engine->fields.data2, keywords);
        EXPECT_TRUE(store.Catalogue().Update(id, engine->fields));
        return id;
    }

    // Alpha (green, "a" and "shared"), Beta (blue, no keywords), Wiki (red, "w" and "shared",
    // listed after Alpha although it was added before it).
    void OpenThree() {
        wiki = AddEngineWithKeywords("Wiki", 3, {"w", "Shared"}, IconBlob(Qt::red));
        alpha = AddEngineWithKeywords("Alpha", 1, {"a", "shared"}, IconBlob(Qt::darkGreen));
        beta = AddEngineWithKeywords("Beta", 2, {}, IconBlob(Qt::blue));
        Open();
        window->ShowMe();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->SearchBox()->SelectItem(EngineKey(beta));
    }

    QString Chosen() const {
        const QString key = window->SearchBox()->SelectedKey();
        return window->SearchBox()->ItemText(key);
    }
    // The colour the user sees in the middle of the logo.
    QColor LogoColour() const {
        return window->SearchBox()->Logo()->grab().toImage().pixelColor(8, 8);
    }

    int wiki = 0, alpha = 0, beta = 0;
};

TEST_F(SearchKeywordTest, AFirstWordThatIsAKeywordChoosesItsEngineAndIsNotSearchedFor) {
    struct Case {
        const char* typed;
        const char* chosen;  // the engine shown once the words are typed
        QColor logo;
        const char* target;  // what Enter opens
    };
    const Case cases[] = {
        {"w cats", "Wiki", Qt::red, "http://127.0.0.1/Wiki?q=%63%61%74%73"},
        {"W Cats and dogs", "Wiki", Qt::red,
         "http://127.0.0.1/Wiki?q=%43%61%74%73%20%61%6E%64%20%64%6F%67%73"},
        {"  w   cats", "Wiki", Qt::red, "http://127.0.0.1/Wiki?q=%63%61%74%73"},
        // The first engine by the list's order has a keyword two engines share.
        {"SHARED cats", "Alpha", Qt::darkGreen, "http://127.0.0.1/Alpha?q=%63%61%74%73"},
        // An unknown first word is one of the words searched for.
        {"ww cats", "Beta", Qt::blue, "http://127.0.0.1/Beta?q=%77%77%20%63%61%74%73"},
        {"cats w dogs", "Beta", Qt::blue,
         "http://127.0.0.1/Beta?q=%63%61%74%73%20%77%20%64%6F%67%73"},
        // Without the blank after it the keyword is not taken yet.
        {"w", "Beta", Qt::blue, "http://127.0.0.1/Beta?q=%77"},
    };
    OpenThree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        launcher.targets.clear();
        window->ShowMe();
        window->SearchBox()->SelectItem(EngineKey(beta));
        QTest::keyClicks(TextBox(), c.typed);
        EXPECT_EQ(Chosen(), c.chosen);
        EXPECT_EQ(LogoColour(), c.logo);
        QTest::keyClick(TextBox(), Qt::Key_Return);
        EXPECT_EQ(launcher.targets, QStringList{c.target});
        // The keyword chose for one search only: the strip is back on the engine from before.
        EXPECT_EQ(Chosen(), "Beta");
        EXPECT_EQ(LogoColour(), QColor(Qt::blue));
    }
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(SearchKeywordTest, BackspaceOverTheKeywordGivesThePreviousEngineBack) {
    OpenThree();
    QTest::keyClicks(TextBox(), "w");
    EXPECT_EQ(Chosen(), "Beta");
    QTest::keyClick(TextBox(), Qt::Key_Space);
    EXPECT_EQ(Chosen(), "Wiki");
    EXPECT_EQ(LogoColour(), QColor(Qt::red));

    QTest::keyClick(TextBox(), Qt::Key_Backspace);
    EXPECT_EQ(TextBox()->text(), "w");
    EXPECT_EQ(Chosen(), "Beta");
    EXPECT_EQ(LogoColour(), QColor(Qt::blue));

    // Another keyword in its place chooses its own engine, and Backspace still gives Beta back.
    QTest::keyClick(TextBox(), Qt::Key_Backspace);
    QTest::keyClicks(TextBox(), "a cats");
    EXPECT_EQ(Chosen(), "Alpha");
    TextBox()->selectAll();
    QTest::keyClicks(TextBox(), "w cats");
    EXPECT_EQ(Chosen(), "Wiki");
    TextBox()->setCursorPosition(2);
    QTest::keyClick(TextBox(), Qt::Key_Backspace);
    EXPECT_EQ(TextBox()->text(), "wcats");
    EXPECT_EQ(Chosen(), "Beta");
    EXPECT_EQ(LogoColour(), QColor(Qt::blue));
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/Beta?q=%77%63%61%74%73"});
}

TEST_F(SearchKeywordTest, AnEngineWithoutAPictureShowsNoneAndThePictureFromBeforeComesBack) {
    AddEngineWithKeywords("Bare", 4, {"n"});
    OpenThree();
    QTest::keyClicks(TextBox(), "n ");
    EXPECT_EQ(Chosen(), "Bare");
    EXPECT_TRUE(window->SearchBox()->Image().isNull());
    EXPECT_NE(LogoColour(), QColor(Qt::blue));
    QTest::keyClick(TextBox(), Qt::Key_Backspace);
    EXPECT_EQ(Chosen(), "Beta");
    EXPECT_EQ(LogoColour(), QColor(Qt::blue));
}

// The engine a keyword chose is named beside the logo, in the strip's room: whole when the strip
// has room for it, shortened otherwise, and gone with the keyword.
TEST_F(SearchKeywordTest, TheChosenEngineIsNamedBesideTheLogoWhileTheKeywordHolds) {
    AddEngineWithKeywords("Wikipedia in English", 5, {"we"});
    OpenThree();
    Search* box = window->SearchBox();
    EXPECT_EQ(box->KeywordEngineName(), nullptr);
    for (const int width : {window->width(), 600}) {
        SCOPED_TRACE(width);
        window->resize(width, window->height());
        // The window manager applies the new size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->width() == width - 48; }));
        for (const QString name : {"Wiki", "Wikipedia in English"}) {
            SCOPED_TRACE(name.toStdString());
            TextBox()->clear();
            QTest::keyClicks(TextBox(), name == "Wiki" ? "w cats" : "we cats");
            QLabel* label = box->KeywordEngineName();
            ASSERT_NE(label, nullptr);
            ASSERT_TRUE(label->isVisible());
            const QString shown = label->text();
            EXPECT_TRUE(shown == name ||
                        (shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1))))
                << shown.toStdString();
            if (width == 600) {
                EXPECT_EQ(shown, name);
            }
            // What is shown fits, and the words typed keep their room after it.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
            EXPECT_GE(TextBox()->x(), label->geometry().right());
            EXPECT_GE(TextBox()->width(), label->width());
            // Drawn on screen: the highlight behind the name, the name's own pixels on it.
            const QImage drawn = label->grab().toImage();
            const QColor back = label->palette().color(QPalette::Highlight);
            EXPECT_EQ(drawn.pixelColor(1, 1), back);
            bool lettersDrawn = false;
            for (int x = 0; x < drawn.width() && !lettersDrawn; ++x)
                for (int y = 0; y < drawn.height() && !lettersDrawn; ++y)
                    lettersDrawn = drawn.pixelColor(x, y) != back;
            EXPECT_TRUE(lettersDrawn);
        }
        TextBox()->setCursorPosition(3);
        QTest::keyClick(TextBox(), Qt::Key_Backspace);
        EXPECT_FALSE(box->KeywordEngineName()->isVisible());
        EXPECT_EQ(TextBox()->x(), box->Logo()->x() + 19);
    }
}

// Pasted words are searched whole with the engine chosen before, whether auto-paste or the paste
// button brought them; a keyword the user then types still picks its engine.
TEST_F(SearchKeywordTest, PastedTextThatStartsWithAKeywordKeepsTheChosenEngine) {
    record.frmSearchAutoPaste = true;
    OpenThree();
    const struct {
        const char* how;
        std::function<void()> paste;
    } ways[] = {
        {"auto-paste", [&] { window->ShowMe(); }},
        {"paste button", [&] { window->PasteButton()->Click(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        window->HideMe();
        pendingClipboard = nullptr;
        window->ShowMe();
        window->SearchBox()->SelectItem(EngineKey(beta));
        if (std::string(way.how) == "paste button") {
            // The strip's own auto-paste answered with nothing.
            ASSERT_TRUE(pendingClipboard);
            std::exchange(pendingClipboard, nullptr)(false, QString());
        }
        // A keyword typed before the paste gives way to the pasted text.
        QTest::keyClicks(TextBox(), "a ");
        ASSERT_EQ(Chosen(), "Alpha");
        if (std::string(way.how) == "paste button") way.paste();
        ASSERT_TRUE(pendingClipboard);
        std::exchange(pendingClipboard, nullptr)(true, "w marks the spot");
        EXPECT_EQ(TextBox()->text(), "w marks the spot");
        EXPECT_EQ(Chosen(), "Beta");
        EXPECT_TRUE(window->SearchBox()->KeywordEngineName()->isHidden());
        EXPECT_EQ(LogoColour(), QColor(Qt::blue));
        // Editing the pasted words does not make their first word a keyword either.
        TextBox()->setCursorPosition(TextBox()->text().size());
        QTest::keyClicks(TextBox(), "s");
        EXPECT_EQ(Chosen(), "Beta");
        launcher.targets.clear();
        QTest::keyClick(TextBox(), Qt::Key_Return);
        EXPECT_EQ(
            launcher.targets,
            QStringList{
                "http://127.0.0.1/Beta?q=%77%20%6D%61%72%6B%73%20%74%68%65%20%73%70%6F%74%73"});
    }
    // Words the user types after the pasted ones are gone pick by keyword again.
    window->ShowMe();
    ASSERT_TRUE(pendingClipboard);
    std::exchange(pendingClipboard, nullptr)(true, "w cats");
    ASSERT_EQ(Chosen(), "Beta");
    TextBox()->clear();
    QTest::keyClicks(TextBox(), "w dogs");
    EXPECT_EQ(Chosen(), "Wiki");
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(SearchKeywordTest, APickFromTheListOutweighsTheKeyword) {
    OpenThree();
    QTest::keyClicks(TextBox(), "w cats");
    ASSERT_EQ(Chosen(), "Wiki");
    QComboBox* list = window->SearchBox()->ImageCombo();
    const int alphaRow = list->findData(EngineKey(alpha), EngineLists::KeyRole);
    list->setCurrentIndex(alphaRow);
    emit list->activated(alphaRow);
    QTest::keyClicks(TextBox(), "s");
    EXPECT_EQ(Chosen(), "Alpha");
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/Alpha?q=%77%20%63%61%74%73%73"});
}

TEST_F(SearchKeywordTest, KeywordsFollowTheEnginesAsTheyChange) {
    OpenThree();
    EngineRecord beta0 = *store.Catalogue().Engine(beta);
    // A keyword the manager gives Beta is known at the next key press.
    ASSERT_TRUE(lists.UpdateEngineRecord(beta, beta0.fields.name, beta0.fields.data1,
                                         WithEngineKeywords(beta0.fields.data2, {"b"}), false,
                                         beta0.fields.icon));
    window->SearchBox()->SelectItem(EngineKey(wiki));
    QTest::keyClicks(TextBox(), "b x");
    EXPECT_EQ(Chosen(), "Beta");
    TextBox()->clear();

    // With Wiki moved above Alpha, Wiki has the shared keyword.
    ASSERT_NE(lists.MoveEngine(wiki, EngineCatalogue::Direction::Up), 0);
    ASSERT_NE(lists.MoveEngine(wiki, EngineCatalogue::Direction::Up), 0);
    QTest::keyClicks(TextBox(), "shared x");
    EXPECT_EQ(Chosen(), "Wiki");
    TextBox()->clear();

    // A removed engine's keywords choose nothing; when it was the choice from before a keyword,
    // the first engine is chosen once the keyword goes.
    window->SearchBox()->SelectItem(EngineKey(alpha));
    QTest::keyClicks(TextBox(), "w x");
    ASSERT_EQ(Chosen(), "Wiki");
    ASSERT_TRUE(lists.RemoveEngineRecord(alpha));
    TextBox()->clear();
    EXPECT_EQ(window->SearchBox()->SelectedKey(), EngineKey(wiki));
    QTest::keyClicks(TextBox(), "a x");
    EXPECT_EQ(Chosen(), "Wiki");
    EXPECT_EQ(window->SearchBox()->KeywordKey(), "");
}

TEST_F(SearchKeywordTest, KeywordsWrittenBehindTheListsBackAreReadAtTheNextReload) {
    OpenThree();
    const auto giveBeta = [this](const QStringList& keywords) {
        EngineRecord engine = *store.Catalogue().Engine(beta);
        engine.fields.data2 = WithEngineKeywords(engine.fields.data2, keywords);
        ASSERT_TRUE(store.Catalogue().Update(beta, engine.fields));
    };
    const auto chosenFor = [this](const char* typed) {
        TextBox()->clear();
        window->SearchBox()->SelectItem(EngineKey(wiki));
        QTest::keyClicks(TextBox(), typed);
        return Chosen();
    };
    giveBeta({"b"});
    EXPECT_EQ(chosenFor("b x"), "Wiki");
    window->ReloadEngines();
    EXPECT_EQ(chosenFor("b x"), "Beta");
    giveBeta({"bb"});
    window->ReloadEngines();
    EXPECT_EQ(chosenFor("b x"), "Wiki");
    EXPECT_EQ(chosenFor("bb x"), "Beta");
    // The other engines' keywords are kept through the reloads.
    EXPECT_EQ(chosenFor("a x"), "Alpha");
}

// Engines added in one step, as an import adds them, bring their keywords.
TEST_F(SearchKeywordTest, AddedEnginesBringTheirKeywords) {
    AddEngine("Plain", 1);
    Open();
    const std::vector<int> ids =
        lists.AddEngineRecordsWithNextOrders({{"Tube",
                                               "http://127.0.0.1/Tube?q=%^#*)(!*@^$*",
                                               WithEngineKeywords({}, {"yt"}),
                                               false,
                                               {}}});
    ASSERT_EQ(ids.size(), 1u);
    window->ShowMe();
    QTest::keyClicks(TextBox(), "YT cats");
    EXPECT_EQ(Chosen(), "Tube");
    QTest::keyClick(TextBox(), Qt::Key_Return);
    EXPECT_EQ(launcher.targets, QStringList{"http://127.0.0.1/Tube?q=%63%61%74%73"});
    EXPECT_EQ(Chosen(), "Plain");
}

}  // namespace
}  // namespace kv
