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

}  // namespace kv
