/*
 * Installs a do-nothing SIGXFSZ handler with SA_RESTART, so a write past the size limit fails with
 * EFBIG; a failed install is only logged.
 */
#include "platform/file_size_signal.h"

#include "platform/platform_log.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

namespace kv {
namespace {

void IgnoreFileSizeSignal(int) {}

}  // namespace

void FailWritesPastFileSizeLimit() {
    struct sigaction action {};
    action.sa_handler = IgnoreFileSizeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGXFSZ, &action, nullptr) != 0) {
        qCWarning(lcPlatform, "Cannot catch SIGXFSZ: %s", std::strerror(errno));
    }
}

}  // namespace kv
