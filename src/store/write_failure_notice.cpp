#include "store/write_failure_notice.h"

namespace kv {

void WriteFailureNotice::Failed(const QString& file, const QString& reason) {
    const bool told = !failing_.isEmpty();
    failing_.insert(file);
    // The state is settled before the sink runs: a sink may show a dialog, and writes made
    // while it is open belong to the same burst.
    if (!told && sink_) sink_(reason);
}

void WriteFailureNotice::Succeeded(const QString& file) {
    failing_.remove(file);
}

}  // namespace kv
