#pragma once

#include <QString>

namespace kv {

// The key that ties an engine's row to its items in the on-screen lists and to its image in the
// engine icon list: "k" followed by the ID in decimal (engine 12 is k12).
QString EngineKey(int id);

// The ID inside a key made by EngineKey; 0 for any other text.
int EngineIdFromKey(const QString& key);

}  // namespace kv
