#include "platform/web_address.h"

#include <QRegularExpression>
#include <QUrl>

namespace kv {

bool IsWebAddress(const QString& text) {
    // The scheme is read from the text itself, as the browser launcher reads it: nothing
    // in front of it may be trimmed away or guessed.
    static const QRegularExpression webScheme(QStringLiteral("^https?://"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (!webScheme.match(text).hasMatch()) return false;
    return !QUrl(text).host().isEmpty();
}

}  // namespace kv
