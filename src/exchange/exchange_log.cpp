/*
 * Defines the logging category that the exchange code writes its warnings under.
 */
#include "exchange/exchange_log.h"

namespace kv {

Q_LOGGING_CATEGORY(lcExchange, "korvalen.exchange")

}  // namespace kv
