#pragma once

#include "exchange/foreign_engine.h"

#include <QString>

#include <vector>

namespace kv {

// One place engines are imported from: one browser profile's search engines, its keyword
// bookmarks, one OpenSearch file. A source that cannot be read gives its error and no
// engines, so nothing of a damaged file is half imported.
struct ImportSource {
    // What the user sees as the group's title ("Firefox (default-release): search engines").
    QString title{};
    std::vector<ForeignEngine> engines{};
    // Why the source could not be read, in words for the user; empty when it was read.
    QString error{};
};

}  // namespace kv
