#pragma once

#include "exchange/import_source.h"

#include <vector>

namespace kv {

// Every source of engines the user's browsers have in this home: the search engines and
// keyword bookmarks of each Firefox profile (installed, Flatpak and Snap) and the site searches
// of each Chromium, Chrome, Brave, Vivaldi and Edge profile. Each is read; one that fails
// carries its problem.
std::vector<ImportSource> FindBrowserSources();

}  // namespace kv
