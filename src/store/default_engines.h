#pragma once

#include <QString>

#include <vector>

namespace kv {

class EngineStore;

struct DefaultEngine {
    QString name;
    QString searchTemplate;  // Data1
    QString formData;        // Data2: the property bag, Base64 twice
    bool postMethod = false;
    QString icon;  // the icon blob
    int order = 0;
};

// The nine engines a new store starts with, in the order they are written.
std::vector<DefaultEngine> DefaultEngines();

// Appends one row through the definitions cursor; false when the store refused it.
[[nodiscard]] bool AddDefaultEngine(EngineStore& store, const DefaultEngine& engine);

// Creates the store at `path` with the default engines and every setting saved, all at once:
// afterwards the path holds the whole store or nothing. Leaves it closed. False when it could
// not be made; the store's message sink has been told why.
[[nodiscard]] bool CreateDefaultStore(EngineStore& store, const QString& path);

}  // namespace kv
