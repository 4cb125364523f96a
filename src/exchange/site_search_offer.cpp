/*
 * Offers a page's announced OpenSearch search as an engine row. PageLoaded picks the first http or
 * https description link and emits OfferChanged. Take starts the description download, and
 * DescriptionArrived reads it into pending_. When the description names an icon address, the icon
 * is downloaded next. IconArrived or an icon error then leads to Finish, which emits Ready.
 * PageLeft cancels both downloads and drops pending_, so a Finish reached afterwards finds nothing
 * pending and emits nothing.
 */
#include "exchange/site_search_offer.h"

#include "exchange/exchange_log.h"
#include "exchange/opensearch_description.h"

namespace kv {

SiteSearchOffer::SiteSearchOffer(IconDownloader::Limits descriptionLimits, QObject* parent)
    : QObject(parent), description_(descriptionLimits) {
    // The answering address is ignored; offered_ still names the description that was asked for.
    connect(&description_, &IconDownloader::DownloadComplete, this,
            [this](const QByteArray& bytes, const QUrl&) { DescriptionArrived(bytes); });
    connect(&description_, &IconDownloader::DownloadError, this,
            [this](const QUrl&, const QString& reason) {
                emit Failed(QStringLiteral("The site's search description could not be "
                                           "fetched: %1.")
                                .arg(reason));
            });
    connect(&icon_, &IconDownloader::DownloadComplete, this,
            [this](const QByteArray& bytes, const QUrl&) { IconArrived(bytes); });
    // The engine is worth having without its icon.
    connect(&icon_, &IconDownloader::DownloadError, this, [this] { Finish(); });
}

IconDownloader::Limits SiteSearchOffer::DescriptionLimits() {
    return {.maxBytes = kMaxOpenSearchDescriptionBytes,
            .timeout = std::chrono::seconds(10),
            .maxRedirects = 5};
}

QString SiteSearchOffer::DescriptionLinksScript() {
    return QStringLiteral(
        "Array.from(document.querySelectorAll('link[href]')).filter(function (l) {"
        "  return (' ' + l.rel.toLowerCase() + ' ').indexOf(' search ') >= 0 &&"
        "    l.type.toLowerCase() === 'application/opensearchdescription+xml';"
        "}).map(function (l) { return l.href; })");
}

void SiteSearchOffer::PageLoaded(const QVariant& descriptionLinks) {
    // Clearing first keeps a new page from holding the previous page's offer. OfferChanged(false)
    // fires only if there was an offer, and the loop below may then fire true.
    PageLeft();
    for (const QString& link : descriptionLinks.toStringList()) {
        const QUrl address(link);
        const QString scheme = address.scheme().toLower();
        // Links with other schemes, such as data: or file:, are passed over; only the first
        // acceptable link is offered.
        if (address.isValid() && (scheme == u"http" || scheme == u"https")) {
            offered_ = address;
            emit OfferChanged(true);
            return;
        }
    }
}

void SiteSearchOffer::PageLeft() {
    description_.Cancel();
    icon_.Cancel();
    pending_.reset();
    if (offered_.isEmpty()) return;
    offered_.clear();
    emit OfferChanged(false);
}

void SiteSearchOffer::Take(const QString& fallbackIcon) {
    // Take does nothing without an offer or while either download runs, so only one description is
    // read at a time.
    if (offered_.isEmpty() || IsBusy()) return;
    fallbackIcon_ = fallbackIcon;
    pending_.reset();
    description_.Download(offered_);
}

void SiteSearchOffer::DescriptionArrived(const QByteArray& bytes) {
    QString error;
    const std::optional<ForeignEngine> engine = ReadOpenSearchDescription(bytes, &error);
    if (!engine) {
        qCWarning(lcExchange) << "Site search" << offered_ << "refused:" << error;
        emit Failed(QStringLiteral("The site's search cannot be added. %1").arg(error));
        return;
    }
    // pending_ is set before the icon fetch so IconArrived has an engine to attach bytes to.
    // Without an icon address (an icon given as a data: URL is already in iconFile), Finish runs
    // at once.
    pending_ = *engine;
    if (engine->iconAddress.isEmpty()) {
        Finish();
        return;
    }
    icon_.Download(engine->iconAddress);
}

void SiteSearchOffer::IconArrived(const QByteArray& bytes) {
    // After PageLeft, pending_ is empty, so late bytes are dropped and Finish emits nothing.
    if (pending_) pending_->iconFile = bytes;
    Finish();
}

void SiteSearchOffer::Finish() {
    if (!pending_) return;
    // The engine is copied and pending_ cleared before emitting, so a slot that calls Take or
    // PageLeft starts from a clean state and a second Finish emits nothing.
    const ForeignEngine engine = *pending_;
    pending_.reset();
    emit Ready(ToEngineFields(engine, fallbackIcon_));
}

}  // namespace kv
