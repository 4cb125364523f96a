#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

// Where a page's web icon is looked for: the icon link the page declares, else the site's
// "/favicon.ico".
namespace kv {

// A LINK element of a page, with its rel and href attributes as written.
struct IconLink {
    QString rel;
    QString href;
};

// A script for the page's own document that lists its LINK elements in document order, as
// {"base": document.baseURI, "links": [[rel, href], ...]}; null when there is no document.
QString IconLinksScript();

// The page's LINK elements and base address from the result of IconLinksScript; nothing for
// a result of any other shape.
struct PageIconLinks {
    QUrl base;
    QList<IconLink> links;
};
PageIconLinks IconLinksFromScriptResult(const QVariant& result);

// The href of the first link whose rel, lower-cased, is "icon", "shortcut icon" or
// "bookmark icon"; empty when there is none (or that link's href is empty).
QString DeclaredIconHref(const QList<IconLink>& links);

// The addresses to try, in order, for the web icon of the page at `pageUrl`:
// - the declared href made absolute against `base` (the page's address when `base` is empty),
//   when it is an http or https address;
// - otherwise "http://www." + the page's domain + "/favicon.ico", preceded by the same address
//   over https when the page itself came over https.
// Nothing for a page without a host.
QList<QUrl> WebIconAddresses(const QUrl& pageUrl, const QString& declaredHref,
                             const QUrl& base = {});

}  // namespace kv
