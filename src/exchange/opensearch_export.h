#pragma once

#include "store/engine_catalogue.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

struct OpenSearchExport {
    // The files written, in the engines' order.
    QStringList written{};
    // One line for each engine left out or file not written, for the user.
    QStringList errors{};
};

// Writes each engine as an OpenSearch description into `folder`, one file per engine named
// after it. Names are made safe for a file name, and a name already taken in the folder gets a
// number rather than replacing the file there.
OpenSearchExport ExportOpenSearchFiles(const std::vector<EngineFields>& engines,
                                       const QString& folder);

// A file name made from an engine's name: letters, digits and " -_.()" kept, anything else
// (path separators included) as "_", never empty, hidden or longer than 100 characters.
QString SafeFileName(const QString& name);

}  // namespace kv
