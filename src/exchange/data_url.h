#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// The bytes a "data:" address holds (base64 or percent-encoded); empty when `address` is not a
// data: address or its data cannot be read.
QByteArray DataUrlBytes(const QString& address);

}  // namespace kv
