#pragma once

#include "exchange/foreign_engine.h"
#include "icons/icon_downloader.h"
#include "store/engine_catalogue.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace kv {

// The search a site announces with <link rel="search"
// type="application/opensearchdescription+xml">, offered in the capture browser: fetched on
// request (bounded like every read a page chooses), read, given its icon and turned into the
// engine row the capture browser hands to the tray program.
class SiteSearchOffer : public QObject {
    Q_OBJECT
public:
    explicit SiteSearchOffer(IconDownloader::Limits descriptionLimits = DescriptionLimits(),
                             QObject* parent = nullptr);

    // 256 KiB, 10 s, at most 5 redirects.
    static IconDownloader::Limits DescriptionLimits();
    // Finds the description links of the page, as absolute addresses (a list of texts).
    static QString DescriptionLinksScript();

    // The page has loaded; `descriptionLinks` is what DescriptionLinksScript() gave. The first
    // http or https address is offered.
    void PageLoaded(const QVariant& descriptionLinks);
    // A new page starts: the offer and a fetch under way are dropped.
    void PageLeft();
    bool HasOffer() const { return !offered_.isEmpty(); }
    QUrl Offered() const { return offered_; }

    // Fetches the offered description and its icon; Ready or Failed follows. An engine whose
    // icon cannot be had gets `fallbackIcon`.
    void Take(const QString& fallbackIcon);
    bool IsBusy() const { return description_.IsBusy() || icon_.IsBusy(); }

signals:
    void OfferChanged(bool available);
    void Ready(const kv::EngineFields& engine);
    void Failed(const QString& reason);

private:
    void DescriptionArrived(const QByteArray& bytes);
    void IconArrived(const QByteArray& bytes);
    void Finish();

    IconDownloader description_;
    IconDownloader icon_;
    QUrl offered_;
    QString fallbackIcon_;
    // The engine read, while its icon is fetched.
    std::optional<ForeignEngine> pending_;
};

}  // namespace kv
