#include "store/store_log.h"

namespace kv {

Q_LOGGING_CATEGORY(lcStore, "korvalen.store")

}  // namespace kv
