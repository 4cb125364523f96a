#include "icons/icon_downloader.h"

#include "icons/icon_log.h"
#include "platform/web_address.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace kv {

IconDownloader::IconDownloader(QObject* parent) : IconDownloader(Limits{}, parent) {}

IconDownloader::IconDownloader(Limits limits, QObject* parent) : QObject(parent), limits_(limits) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        Fail(QStringLiteral("no whole answer within %1 ms").arg(limits_.timeout.count()));
    });
}

IconDownloader::~IconDownloader() {
    Stop();
}

void IconDownloader::Download(const QUrl& address) {
    Stop();
    address_ = address;
    if (!IsWebAddress(address.toString())) {
        Fail(QStringLiteral("not an http or https address"));
        return;
    }
    QNetworkRequest request(address);
    // Qt follows redirects that keep or raise the security (never from https down to http)
    // and refuses any hop to an address of another kind. (Qt 6.4 resends and then loses
    // requests when redirects wait for the application's approval, so they do not.)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits_.maxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_.get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &IconDownloader::OnMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &IconDownloader::OnReadyRead);
    connect(reply, &QNetworkReply::finished, this, &IconDownloader::OnFinished);
    deadline_.start(limits_.timeout);
}

void IconDownloader::Cancel() {
    Stop();
}

QUrl IconDownloader::Stop() {
    deadline_.stop();
    body_.clear();
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
        // Disconnected first: aborting reports the reply finished, which is no answer here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    return std::exchange(address_, QUrl());
}

void IconDownloader::Fail(const QString& reason) {
    const QUrl address = Stop();
    qCWarning(lcIcons) << "Web icon download failed:" << address.toDisplayString() << reason;
    emit DownloadError(address, reason);
}

void IconDownloader::OnMetaData() {
    if (!reply_) return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) return;  // a redirect's own headers say nothing of the icon
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > limits_.maxBytes) {
        Fail(QStringLiteral("the answer announces %1 bytes, more than %2")
                 .arg(length.toLongLong())
                 .arg(limits_.maxBytes));
    }
}

void IconDownloader::OnReadyRead() {
    if (!reply_) return;
    // Read no further than one byte past the limit: that byte is enough to refuse the answer.
    body_ += reply_->read(limits_.maxBytes + 1 - body_.size());
    if (body_.size() > limits_.maxBytes) {
        Fail(QStringLiteral("the answer is larger than %1 bytes").arg(limits_.maxBytes));
    }
}

void IconDownloader::OnFinished() {
    if (!reply_) return;
    if (reply_->error() != QNetworkReply::NoError) {
        Fail(reply_->errorString());
        return;
    }
    OnReadyRead();
    if (!reply_) return;  // the rest of the body went past the limit
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300)) {
        Fail(QStringLiteral("HTTP status %1").arg(status.toInt()));
        return;
    }
    if (body_.isEmpty()) {
        Fail(QStringLiteral("the answer is empty"));
        return;
    }
    const QByteArray bytes = std::exchange(body_, QByteArray());
    const QUrl address = Stop();
    emit DownloadComplete(bytes, address);
}

}  // namespace kv
