#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QTimer;

namespace kv {

class BrowserLauncher;

// Stands in a search template wherever the keywords go.
inline constexpr char kQueryPlaceholder[] = "%^#*)(!*@^$*";

// Every byte of the text in `charset` (UTF-8 when empty) as "%XX" with upper-case digits,
// letters and digits included.
QString PercentEncode(const QString& text, const QString& charset = QString());
// The text with & < > " ' written as character references, safe inside an HTML attribute.
QString HtmlEscape(const QString& text);

// Turns a search template and keywords into a browser launch. A GET template is an address
// that receives the percent-encoded keywords; only web addresses (http, https) are opened. A
// POST template is a page that submits its own form on load: it is written with the keywords
// in it to a file in SearchPagesFolder(), the browser opens that file, and the file is
// deleted a while later.
class SearchDispatcher : public QObject {
    Q_OBJECT
public:
    explicit SearchDispatcher(BrowserLauncher& launcher, int deleteDelayMs = 15000,
                              QObject* parent = nullptr);

    // False, with the reason in *error, when the address searched (a GET address, or the one
    // a POST page sends its form to) is not a web address, the page could not be written or the
    // browser could not be started. A GET engine's keywords go in `charset`, the character set
    // of the page it was captured on (UTF-8 when empty), in the style `keywordEncoding` of
    // keyword_encoding.h.
    [[nodiscard]] bool DispatchSearch(const QString& searchTemplate, const QString& keywords,
                                      bool postMethod, QString* error = nullptr,
                                      const QString& charset = QString(),
                                      const QString& keywordEncoding = QString());
    // Any target the browser launcher takes (web and mail addresses, local files); callers
    // pass only addresses of the program's own.
    [[nodiscard]] bool OpenInBrowser(const QString& target, QString* error = nullptr);

    // Temporary pages still waiting for their deletion.
    int PendingPages() const { return static_cast<int>(tmrDelete.size()); }

private:
    [[nodiscard]] QString WritePage(const QString& page, QString* error);
    void DeleteLater(const QString& path);

    BrowserLauncher& launcher_;
    int deleteDelayMs_;
    // One single-shot timer per POST search, deleting that search's page.
    QList<QTimer*> tmrDelete;
};

}  // namespace kv
