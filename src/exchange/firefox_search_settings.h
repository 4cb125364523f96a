#pragma once

#include "exchange/firefox_builtin_engines.h"
#include "exchange/import_source.h"

#include <QByteArray>

namespace kv {

// The engines of a Firefox profile's search settings ("search.json.mozlz4", the compressed
// file as it is on disk) into `source`; a file that cannot be read leaves the source's error
// and no engines. Icons given as data: addresses are kept; icons Firefox would download are not.
// The engines the file only names (Firefox's own and those added by policy) are taken from
// `builtIns`; one it does not describe is listed with the reason it cannot be imported.
void ReadFirefoxSearchSettings(const QByteArray& file, ImportSource* source,
                               const FirefoxBuiltInEngines& builtIns = {});

}  // namespace kv
