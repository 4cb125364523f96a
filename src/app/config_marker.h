#pragma once

#include <QString>

namespace kv {

// A per-user "done once" flag in the configuration file: true the first time it is taken, and
// from then on false. Set at once, so a crash later in the same start does not repeat it.
bool TakeConfigMarker(const QString& key);

}  // namespace kv
