/*
 * Opens a search in the browser. A GET search fills the template's placeholder with keywords in
 * the engine's encoding style and opens the result only when it is a web address. A POST search
 * first checks the stored page for forms sending anywhere but the web, HTML-escapes the keywords
 * into it, and writes it to a fresh file in the private search folder. It then opens that file and
 * deletes it after deleteDelayMs_ through a timer the dispatcher owns. Each failure leaves a
 * reason in *error when error is not null.
 */
#include "search/search_dispatch.h"

#include "platform/browser_launcher.h"
#include "platform/file_helpers.h"
#include "platform/web_address.h"
#include "search/charset_text.h"
#include "search/keyword_encoding.h"
#include "search/post_page_reader.h"
#include "search/search_log.h"
#include "search/search_pages.h"
#include "search/search_template.h"

#include <QDir>
#include <QTimer>

namespace kv {

// Every byte is encoded, letters and digits too: "a b" in UTF-8 becomes "%61%20%62".
// EncodeKeywords falls back to this for the empty style.
QString PercentEncode(const QString& text, const QString& charset) {
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = EncodeInCharset(text, charset);
    QString result;
    result.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        result += QLatin1Char('%');
        result += QLatin1Char(digits[value >> 4]);
        result += QLatin1Char(digits[value & 0x0F]);
    }
    return result;
}

// Turns &, <, >, " and ' into references, so keywords placed in an attribute or in text cannot
// close its quotes or start a tag: "a<b" becomes "a&lt;b".
QString HtmlEscape(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                result += QStringLiteral("&amp;");
                break;
            case '<':
                result += QStringLiteral("&lt;");
                break;
            case '>':
                result += QStringLiteral("&gt;");
                break;
            case '"':
                result += QStringLiteral("&quot;");
                break;
            case '\'':
                result += QStringLiteral("&#39;");
                break;
            default:
                result += c;
                break;
        }
    }
    return result;
}

SearchDispatcher::SearchDispatcher(BrowserLauncher& launcher, int deleteDelayMs, QObject* parent)
    : QObject(parent), launcher_(launcher), deleteDelayMs_(deleteDelayMs) {}

// The launcher's reason reaches *error only on failure; on success *error is left as it was.
bool SearchDispatcher::OpenInBrowser(const QString& target, QString* error) {
    QString reason;
    if (launcher_.Open(target, &reason)) return true;
    if (error != nullptr) *error = reason;
    return false;
}

bool SearchDispatcher::DispatchSearch(const QString& searchTemplate, const QString& keywords,
                                      bool postMethod, QString* error, const QString& charset,
                                      const QString& keywordEncoding) {
    const QString placeholder = QString::fromLatin1(kQueryPlaceholder);
    QString filled = searchTemplate;
    // Every occurrence of the placeholder is replaced, matched case-sensitively.
    if (!postMethod) {
        filled.replace(placeholder, EncodeKeywords(keywords, keywordEncoding, charset),
                       Qt::CaseSensitive);
        // The desktop would hand any other kind of address to whatever program claims it.
        if (!IsWebAddress(filled)) {
            qCWarning(lcSearch) << "Refused a search address that is not http or https:" << filled;
            if (error != nullptr) {
                *error = QStringLiteral(
                             "This search's address is not a web address (http or "
                             "https) and was not opened: %1")
                             .arg(filled);
            }
            return false;
        }
        return OpenInBrowser(filled, error);
    }
    // The page sends its form on load: to a web address only, as a GET search goes.
    if (const std::optional<QString> target = NonWebFormTarget(searchTemplate)) {
        qCWarning(lcSearch) << "Refused a search page that sends its form to" << *target;
        if (error != nullptr) {
            *error = QStringLiteral(
                         "This search sends its form to an address that is not a web address "
                         "(http or https) and was not opened: %1")
                         .arg(*target);
        }
        return false;
    }
    // The page's form must hand the keywords over as typed, whatever characters they hold.
    filled.replace(placeholder, HtmlEscape(keywords), Qt::CaseSensitive);
    const QString page = WritePage(filled, error);
    // WritePage has already set *error.
    if (page.isEmpty()) return false;
    if (!OpenInBrowser(page, error)) {
        // A page the browser never got is removed at once.
        DeleteFile(page);
        return false;
    }
    // An opened page must outlast the browser's reading of it, hence the delayed delete.
    DeleteLater(page);
    return true;
}

QString SearchDispatcher::WritePage(const QString& page, QString* error) {
    const QString folder = SearchPagesFolder();
    if (folder.isEmpty()) {
        if (error != nullptr) {
            *error = QStringLiteral("Could not make a private folder for the search page.");
        }
        return {};
    }
    // Created exclusively with a fresh name, so nobody can have placed a file there first.
    const QString path = NewTempFileNameIn(folder, QStringLiteral(".tmp.html"));
    // The byte-order mark makes the browser read the page, and send its form, as UTF-8 even
    // when the page names another character set.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + page.toUtf8();
    // A file that was created but not fully written is removed, so no partial page stays in the
    // folder.
    if (path.isEmpty() || !WriteBinaryFile(path, bytes)) {
        if (!path.isEmpty()) DeleteFile(path);
        qCWarning(lcSearch) << "Cannot write a search page in" << folder;
        if (error != nullptr) {
            *error = QStringLiteral("Could not write the search page to the folder %1.")
                         .arg(QDir::toNativeSeparators(folder));
        }
        return {};
    }
    return path;
}

void SearchDispatcher::DeleteLater(const QString& path) {
    // The timer is a child of the dispatcher and stays in tmrDelete until it fires; the handler
    // then deletes the file, drops the timer from the list and frees it.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(deleteDelayMs_);
    connect(timer, &QTimer::timeout, this, [this, timer, path] {
        DeleteFile(path);
        tmrDelete.removeOne(timer);
        timer->deleteLater();
    });
    tmrDelete.append(timer);
    timer->start();
}

}  // namespace kv
