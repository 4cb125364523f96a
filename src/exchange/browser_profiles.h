#pragma once

#include "exchange/import_source.h"

#include <functional>
#include <vector>

namespace kv {

// Receives each source as soon as it is read; false when it wants no more.
using ImportSourceSink = std::function<bool(ImportSource)>;

// Every source of engines the user's browsers have in this home: the search engines and
// keyword bookmarks of each Firefox profile (the configuration folder's, then the older place
// in the home, Flatpak and Snap) and the site searches
// of each Chromium, Chrome, Brave, Vivaldi and Edge profile. Each is read; one that fails
// carries its error. Plain file reading, free of widgets and of any thread's event loop, so
// it may run in a worker.
void ReadBrowserSources(const ImportSourceSink& found);
// Those of one kind of browser only; false when the receiver wanted no more.
enum class BrowserFamily { Firefox, Chromium };
bool ReadBrowserFamilySources(const ImportSourceSink& found, BrowserFamily family);
// All of them at once.
std::vector<ImportSource> FindBrowserSources();

}  // namespace kv
