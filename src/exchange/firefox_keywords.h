#pragma once

#include "exchange/import_source.h"

namespace kv {

// The keyword bookmarks of a Firefox profile's "places.sqlite" (read from a copy) into
// `source`: each bookmark's address with "%s" where the search words go, its keyword, and its
// POST data when it posts a form.
void ReadFirefoxKeywords(const QString& placesPath, ImportSource* source);

}  // namespace kv
