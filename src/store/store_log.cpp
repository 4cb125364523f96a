#include "store/store_log.h"

namespace kv {

Q_LOGGING_CATEGORY(lcStore, "kv.store")

}  // namespace kv
