/*
 * Converts between the Chromium flag text and a list with Split and Join; Take and DisableFeature
 * edit the list in between.
 */
#include "capture/engine_flags.h"

namespace kv::engine_flags {

QStringList Split(const QString& text) {
    QStringList flags;
    QString flag;
    bool quoted = false;
    bool started = false;
    for (const QChar c : text) {
        // Quotes are dropped but mark a flag as begun, so '""' gives an empty flag; 'a "b c" d'
        // gives a, b c and d.
        if (c == u'"') {
            quoted = !quoted;
            started = true;
        } else if (c == u' ' && !quoted) {
            if (started) flags.append(std::exchange(flag, {}));
            started = false;
        } else {
            flag += c;
            started = true;
        }
    }
    if (started) flags.append(flag);
    return flags;
}

QString Join(const QStringList& flags) {
    QStringList parts;
    for (QString flag : flags) {
        // The engine knows no way to write a quote inside a flag.
        flag.remove(u'"');
        parts.append(flag.contains(u' ') ? u'"' + flag + u'"' : flag);
    }
    return parts.join(u' ');
}

QString Take(QStringList& flags, const QString& name) {
    const QString bare = QStringLiteral("--") + name;
    const QString withValue = bare + u'=';
    QString value;
    // Walking backwards keeps the indices still to visit valid after removeAt, and the first match
    // met is the last flag, whose value is kept.
    for (qsizetype i = flags.size() - 1; i >= 0; --i) {
        const QString& flag = flags.at(i);
        if (flag != bare && !flag.startsWith(withValue)) continue;
        if (value.isNull()) value = flag.mid(withValue.size());
        flags.removeAt(i);
    }
    return value;
}

void DisableFeature(QStringList& flags, const QString& feature) {
    const QString prefix = QStringLiteral("--disable-features=");
    for (QString& flag : flags) {
        if (!flag.startsWith(prefix)) continue;
        // The feature goes at the front of the first list: "--disable-features=A" becomes
        // "--disable-features=PaintHolding,A".
        flag.insert(prefix.size(), feature + u',');
        return;
    }
    flags.append(prefix + feature);
}

}  // namespace kv::engine_flags
