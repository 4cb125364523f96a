#include "platform/clipboard_reader.h"

namespace kv {

ClipboardReader::~ClipboardReader() = default;

}  // namespace kv
