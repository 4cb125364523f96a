/*
 * Tests how a page's icon address is found: DeclaredIconHref picks an href from the page's link
 * elements, WebIconAddresses turns it, or its absence, into addresses to try in order, and
 * IconLinksScript with IconLinksFromScriptResult gathers those links from a page. The script runs
 * in a QJSEngine against a minimal document object rather than a real page. Every table row runs
 * under SCOPED_TRACE, so a failing case is named by its label.
 */
#include "icons/web_icon_address.h"

#include "support/qt_printers.h"

#include <QJSEngine>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The rel must be one of icon, shortcut icon or bookmark icon after trimming and ignoring case;
// apple-touch-icon and mask-icon do not count.
TEST(DeclaredIconHrefTest, TakesTheFirstIconLinkWhateverTheCaseOfItsRel) {
    const struct {
        const char* name;
        QList<IconLink> links;
        QString expected;
    } cases[] = {
        {"mixed-case shortcut icon",
         {{"stylesheet", "/site.css"}, {"Shortcut Icon", "img/fav.ico"}},
         "img/fav.ico"},
        {"upper-case icon", {{"ICON", "/a.png"}}, "/a.png"},
        {"bookmark icon", {{"bookmark icon", "/b.ico"}}, "/b.ico"},
        {"first of several",
         {{"icon", "/first.ico"}, {"shortcut icon", "/second.ico"}},
         "/first.ico"},
        {"blanks around rel and href", {{"  shortcut   icon ", " /c.ico\n"}}, "/c.ico"},
        {"other icon kinds do not count",
         {{"apple-touch-icon", "/touch.png"}, {"mask-icon", "/mask.svg"}},
         ""},
        {"the first icon link's empty href", {{"icon", ""}, {"icon", "/later.ico"}}, ""},
        {"no links", {}, ""},
    };
    // The first matching link decides even when its href is empty, in which case the result is
    // empty and later links are not consulted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeclaredIconHref(c.links), c.expected);
    }
}

TEST(WebIconAddressesTest, DeclaredIconMadeAbsoluteElseTheSitesFavicon) {
    const struct {
        const char* name;
        QString page;
        QString href;
        QString base;
        QStringList expected;
    } cases[] = {
        {"relative href",
         "http://search.example.test/find/page.html",
         "img/fav.ico",
         "",
         {"http://search.example.test/find/img/fav.ico"}},
        {"root-relative href over https",
         "https://example.test/x/y",
         "/fav.png",
         "",
         {"https://example.test/fav.png"}},
        {"href read against the document's base",
         "http://example.test/a/page",
         "icons/f.ico",
         "http://cdn.example.test/static/",
         {"http://cdn.example.test/static/icons/f.ico"}},
        {"scheme-relative href",
         "https://example.test/",
         "//img.example.test/f.ico",
         "",
         {"https://img.example.test/f.ico"}},
        {"absolute href elsewhere",
         "http://example.test/",
         "http://other.test/f.gif",
         "",
         {"http://other.test/f.gif"}},
        {"no link, five labels",
         "http://a.b.c.example.org/",
         "",
         "",
         {"http://www.example.org/favicon.ico"}},
        {"no link, one label",
         "http://localhost:8080/",
         "",
         "",
         {"http://www.localhost:8080/favicon.ico"}},
        {"no link, three labels",
         "http://search.my-site.example/find",
         "",
         "",
         {"http://www.my-site.example/favicon.ico"}},
        {"no link, https page tries https first",
         "https://search.example.test/",
         "",
         "",
         {"https://www.example.test/favicon.ico", "http://www.example.test/favicon.ico"}},
        {"no link, the port stays",
         "http://www.example.test:8080/q",
         "",
         "",
         {"http://www.example.test:8080/favicon.ico"}},
        {"no link, the scheme's own port is dropped",
         "http://www.example.test:80/q",
         "",
         "",
         {"http://www.example.test/favicon.ico"}},
        {"upper-case host",
         "http://WWW.Example.TEST/",
         "",
         "",
         {"http://www.example.test/favicon.ico"}},
        {"data icon: the site's favicon instead",
         "http://example.test/",
         "data:image/png;base64,AAAA",
         "",
         {"http://www.example.test/favicon.ico"}},
        {"script href: the site's favicon instead",
         "http://example.test/",
         "javascript:void(0)",
         "",
         {"http://www.example.test/favicon.ico"}},
        {"site on an IP address: no www. before it",
         "http://127.0.0.1:8080/q",
         "",
         "",
         {"http://127.0.0.1:8080/favicon.ico"}},
        {"page without a host", "about:blank", "", "", {}},
        {"local file", "file:///home/user/page.html", "fav.ico", "", {}},
        {"no page", "", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList addresses;
        // Compared as a string list, so the order of the addresses is part of what is tested.
        for (const QUrl& address : WebIconAddresses(QUrl(c.page), c.href, QUrl(c.base))) {
            addresses.append(address.toString());
        }
        EXPECT_EQ(addresses, c.expected);
    }
}

// The script runs on a stand-in document with the DOM calls it uses.
TEST(IconLinksScriptTest, ListsEveryLinkWithItsAttributesAsWritten) {
    // QJSEngine has no DOM, so the set-up script defines a global document with only baseURI and
    // getElementsByTagName.
    QJSEngine engine;
    // Three links: a stylesheet, a mixed-case icon and one without rel; getAttribute returns null
    // for a missing attribute, as the browser call does.
    const QJSValue setUp = engine.evaluate(QStringLiteral(R"(
        var document = {
          baseURI: 'http://www.example.test/dir/',
          getElementsByTagName: function (tag) {
            if (tag.toUpperCase() !== 'LINK') return [];
            function link(attributes) {
              return { getAttribute: function (name) {
                return name in attributes ? attributes[name] : null; } };
            }
            return [link({rel: 'stylesheet', href: 'a.css'}),
                    link({rel: 'Shortcut Icon', href: 'fav.ico'}),
                    link({href: 'no-rel.ico'})];
          }
        };)"));
    ASSERT_FALSE(setUp.isError()) << setUp.toString().toStdString();
    // The value of the script's last expression becomes the result read below.
    const QJSValue result = engine.evaluate(IconLinksScript());
    ASSERT_FALSE(result.isError()) << result.toString().toStdString();

    const PageIconLinks page = IconLinksFromScriptResult(result.toVariant());
    EXPECT_EQ(page.base, QUrl("http://www.example.test/dir/"));
    // Every link comes back, icons or not; picking the icon is left to DeclaredIconHref.
    ASSERT_EQ(page.links.size(), 3);
    EXPECT_EQ(page.links.at(1).rel, "Shortcut Icon");
    EXPECT_EQ(page.links.at(1).href, "fav.ico");
    EXPECT_EQ(page.links.at(2).rel, "") << "a missing attribute reads as empty";
    EXPECT_EQ(DeclaredIconHref(page.links), "fav.ico");
}

TEST(IconLinksScriptTest, ResultsOfAnotherShapeGiveNoLinks) {
    // A null value, a bare string, a list of pairs without the map around it, and a map whose
    // entries are too short or not lists at all.
    const QVariant results[] = {
        QVariant(), QVariant(QStringLiteral("links")),
        QVariant(QVariantList{QVariantList{"icon", "/f.ico"}}),
        QVariant(QVariantMap{{"links", QVariantList{QVariantList{"icon"}, 5}}})};
    for (const QVariant& result : results) {
        // An invalid QVariant has no type name, hence the "null" label.
        SCOPED_TRACE(result.typeName() ? result.typeName() : "null");
        EXPECT_TRUE(IconLinksFromScriptResult(result).links.isEmpty());
    }
}

}  // namespace
}  // namespace kv
