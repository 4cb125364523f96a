#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Turning a captured form submission into an engine's search template and form records.
namespace kv {

class cData;

// Stands for the typed text in a captured form's entries until the template is written; letters
// and digits survive any form encoding.
inline constexpr char kCaptureMarker[] = "jf034jmqDJOr230P";

// The property bag key of the selectors that find an engine's search field again (a JSON array,
// one selector per document or shadow root on the way); engines without it are found by their
// form's and field's names.
inline constexpr char kFieldPathKey[] = "FieldPath";

using FormEntries = QList<QPair<QString, QString>>;

// True when the host (a port may be attached) is an IPv4 or IPv6 address, not a name.
bool IsIpAddressHost(const QString& hostAndPort);
// The host of an address cut to its last two labels; a port stays attached. An IP address
// stays whole.
QString GetDomain(const QString& address);
// The engine name proposed for a page: its domain's first label, "-" as blanks, each word
// capitalised.
QString NameFromURL(const QString& address);

// Appends the record (kind, name, type, value) as the next numbered field record.
void AddFieldRecord(cData& bag, const QString& kind, const QString& name, const QString& type,
                    const QString& value);
// The value of the first record with exactly this kind, name and type; empty when none.
QString FindFieldValue(const cData& bag, const QString& kind, const QString& name,
                       const QString& type);

// "<tag a="v" ...>" with every pair whose value is not empty, values HTML-escaped.
QString BuildStartTag(const QString& tag, const QList<QPair<QString, QString>>& attributes);

// The entries form-urlencoded in `charset` as a browser sends them: blanks as "+", letters,
// digits and "*-._" as they are, every other byte as %XX. Characters the charset cannot hold
// become numeric character references, as a browser sends them.
QByteArray FormUrlEncode(const FormEntries& entries, const QString& charset);
// The pairs of a form-urlencoded body, decoded in `charset`. Reading stops at the first piece
// without "=" (the empty piece after a trailing "&", for one).
FormEntries FormUrlDecode(const QByteArray& body, const QString& charset);

// A GET engine's template: the submitted address with the marker as the query placeholder.
QString GetTemplate(const QString& submittedAddress);

struct PostForm {
    QString title{};
    QString name{};
    QString action{};
    QString method{};
    QString enctype{};
    QString charset{};
};
// A POST engine's template: a page whose form, sent on load, posts the same fields in the same
// order and encoding as the captured body, with the placeholder where the marker was.
QString PostTemplate(const PostForm& form, const QByteArray& body);

}  // namespace kv
