#pragma once

#include <QString>

namespace kv {

// True for an address that the browser opens as a web page: it begins with "http://" or
// "https://" (letters in any case) and names a host. Anything else (another scheme, a local
// path, text without a scheme) could have the desktop start some other program with it.
bool IsWebAddress(const QString& text);

}  // namespace kv
