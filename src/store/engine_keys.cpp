/*
 * Builds engine keys from IDs, and reads IDs back by parsing everything after the first character.
 */
#include "store/engine_keys.h"

namespace kv {

QString EngineKey(int id) {
    return QStringLiteral("k") + QString::number(id);
}

int EngineIdFromKey(const QString& key) {
    if (key.size() < 2) return 0;
    bool ok = false;
    const int id = key.mid(1).toInt(&ok);
    return ok ? id : 0;
}

}  // namespace kv
