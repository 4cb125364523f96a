/*
 * Reads a stored POST search page with regular expressions. StartTag finds each form, input,
 * button and closing form tag. Attributes splits a tag's attribute text into lower-cased names and
 * unescaped values, keeping the first of repeated names. ReadPostPage collects the first form that
 * has an action together with its named inputs. NonWebFormTarget checks every form's action and
 * each formaction with IsWebAddress and returns the first target it rejects.
 */
#include "search/post_page_reader.h"

#include "platform/web_address.h"

#include <QHash>
#include <QRegularExpression>

namespace kv {
namespace {

const QRegularExpression& StartTag() {
    // Group 1 is the tag name and group 2 the attribute text up to the first ">"; the \b keeps
    // longer names such as "<formula>" or "<inputs>" out.
    static const QRegularExpression tag(QStringLiteral("<(form|input|button|/form)\\b([^>]*)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    return tag;
}

const QRegularExpression& AttributePattern() {
    static const QRegularExpression attribute(
        QStringLiteral("([A-Za-z_:][-A-Za-z0-9_:.]*)\\s*(?:=\\s*(?:\"([^\"]*)\"|'([^']*)'|"
                       "([^\\s\"'=<>`]+)))?"));
    return attribute;
}

// The named and numeric character references a page may hold, as their characters.
QString HtmlUnescape(const QString& text) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|amp|lt|gt|quot|apos);"));
    static const QHash<QString, QString> named{{QStringLiteral("amp"), QStringLiteral("&")},
                                               {QStringLiteral("lt"), QStringLiteral("<")},
                                               {QStringLiteral("gt"), QStringLiteral(">")},
                                               {QStringLiteral("quot"), QStringLiteral("\"")},
                                               {QStringLiteral("apos"), QStringLiteral("'")}};
    QString result;
    qsizetype from = 0;
    auto matches = reference.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += text.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QString name = match.captured(1);
        if (!name.startsWith(QLatin1Char('#'))) {
            result += named.value(name);
            continue;
        }
        const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
        bool ok = false;
        // "&#x41;" reads hex 41 and "&#65;" decimal 65, both giving "A".
        const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Zero, numbers above the last code point and the surrogate range have no character, so
        // such a reference is kept as written.
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t character = code;
            result += QString::fromUcs4(&character, 1);
        } else {
            result += match.captured(0);
        }
    }
    return result + text.mid(from);
}

QHash<QString, QString> Attributes(const QString& text) {
    QHash<QString, QString> attributes;
    auto matches = AttributePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = match.captured(1).toLower();
        if (attributes.contains(name)) continue;  // the first one counts, as in a browser
        // A bare attribute such as "disabled" leaves all three groups null and ends up with an
        // empty value.
        QString value = match.captured(2);
        if (value.isNull()) value = match.captured(3);
        if (value.isNull()) value = match.captured(4);
        attributes.insert(name, HtmlUnescape(value));
    }
    return attributes;
}

}  // namespace

std::optional<PostPage> ReadPostPage(const QString& page) {
    std::optional<PostPage> form;
    auto tags = StartTag().globalMatch(page);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        const QString name = tag.captured(1).toLower();
        if (name == u"/form") {
            // The first closing tag after the chosen form ends the reading; one met before any
            // form is chosen is passed over.
            if (form) break;
            continue;
        }
        // A button is sent only when it submits the form, and the page's script submits none.
        if (name == u"button") continue;
        const QHash<QString, QString> attributes = Attributes(tag.captured(2));
        if (name == u"form") {
            // A second form start also ends the chosen one, for a page that never closes its first
            // form.
            if (form) break;
            // A form without an action is skipped, and so are the fields after it until a form
            // with an action starts.
            if (attributes.value(QStringLiteral("action")).isEmpty()) continue;
            // The method is lower-cased for the caller; a missing attribute gives an empty string,
            // as a missing value does for a field below.
            form = PostPage{.action = attributes.value(QStringLiteral("action")),
                            .method = attributes.value(QStringLiteral("method")).toLower(),
                            .charset = attributes.value(QStringLiteral("accept-charset")),
                            .fields = {}};
            continue;
        }
        // Only named fields are sent; the page's submit button has none.
        if (form && attributes.contains(QStringLiteral("name")))
            form->fields.append({attributes.value(QStringLiteral("name")),
                                 attributes.value(QStringLiteral("value"))});
    }
    return form;
}

std::optional<QString> NonWebFormTarget(const QString& page) {
    bool anyForm = false;
    auto tags = StartTag().globalMatch(page);
    while (tags.hasNext()) {
        const QRegularExpressionMatch tag = tags.next();
        const QString name = tag.captured(1).toLower();
        if (name == u"/form") continue;
        const QHash<QString, QString> attributes = Attributes(tag.captured(2));
        const bool form = name == u"form";
        anyForm = anyForm || form;
        // Buttons are read here, unlike in ReadPostPage: a button's formaction can send the form
        // elsewhere.
        const QString key = form ? QStringLiteral("action") : QStringLiteral("formaction");
        // A field's or button's own target counts only where it names one.
        if (!form && !attributes.contains(key)) continue;
        const QString target = attributes.value(key);
        // A form without an action is checked with an empty target.
        if (!IsWebAddress(target)) return target;
    }
    // Inputs and buttons outside any form still had their formaction checked above.
    if (!anyForm) return QString(QLatin1String(""));
    return std::nullopt;
}

}  // namespace kv
