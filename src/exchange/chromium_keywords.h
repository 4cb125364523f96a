#pragma once

#include "exchange/import_source.h"

namespace kv {

// The site searches of a Chromium-family profile's "Web Data" file (read from a copy) into
// `source`, each with its shortcut as its keyword. Their icons are addresses the browser downloads,
// so none is kept.
void ReadChromiumKeywords(const QString& webDataPath, ImportSource* source);

}  // namespace kv
