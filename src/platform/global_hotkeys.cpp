/*
 * Out-of-line virtual destructor of the abstract GlobalHotkeys interface.
 */
#include "platform/global_hotkeys.h"

namespace kv {

GlobalHotkeys::~GlobalHotkeys() = default;

}  // namespace kv
