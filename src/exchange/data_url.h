#pragma once

#include "search/search_template.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Pieces of the addresses other programs store for their engines.
namespace kv {

// The bytes a "data:" address holds (base64, blanks allowed, or percent-encoded); nothing when
// `address` is not a data: address or its data cannot be read.
[[nodiscard]] std::optional<QByteArray> DataUrlBytes(const QString& address);

// The address with each parameter appended to its query, as browsers send a GET engine's
// parameters. Template parameters keep their braces, so they are still recognised.
QString WithGetParams(QString address, const FormEntries& params);

}  // namespace kv
