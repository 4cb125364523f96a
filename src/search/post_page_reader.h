#pragma once

#include "search/search_template.h"

#include <QString>

#include <optional>

namespace kv {

// What a POST engine's stored page sends: its form's action and charset and its hidden fields,
// in their order, with the text unescaped. Reads the page PostTemplate() writes, tolerant of
// attribute order, quoting and letter case, since stored pages may have been edited by hand.
struct PostPage {
    QString action{};
    QString method{};
    QString charset{};
    FormEntries fields{};
};

// The page's first form; nothing when the page has no form with an action.
[[nodiscard]] std::optional<PostPage> ReadPostPage(const QString& page);

// The first address the page could send a form to that is not a web address (http or https),
// read as the browser reads it: every form's action, and the formaction of every button or
// field that names its own. A stored page may hold other forms before the one its script sends,
// and any of them may be the one sent, so each is checked. A form without an action, and a page
// without a form, give "": such a form goes back to the page's own file. Nothing when every form
// goes to the web.
[[nodiscard]] std::optional<QString> NonWebFormTarget(const QString& page);

}  // namespace kv
