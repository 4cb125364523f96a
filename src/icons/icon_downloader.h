#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkReply;

namespace kv {

// Reads one web address at a time into memory, in the background, for the capture browser's
// web icon. Pages choose the address, so every read is bounded: http and https only (also
// along redirects), a capped number of redirects, a capped size and a deadline for the whole
// read. Exactly one of DownloadComplete and DownloadError follows each Download, unless the
// read is cancelled (or replaced by the next Download) first.
class IconDownloader : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 1024 * 1024;
        std::chrono::milliseconds timeout{10'000};
        int maxRedirects = 5;
    };

    explicit IconDownloader(QObject* parent = nullptr);
    explicit IconDownloader(Limits limits, QObject* parent = nullptr);
    ~IconDownloader() override;

    // Starts reading the address, cancelling a read under way. An address that is not http or
    // https fails at once, before this returns.
    void Download(const QUrl& address);
    // Stops the read under way, without either signal; nothing happens when none runs.
    void Cancel();
    bool IsBusy() const { return !reply_.isNull(); }

signals:
    // The whole body of a successful read (never empty) and the address that was asked for.
    void DownloadComplete(const QByteArray& bytes, const QUrl& address);
    void DownloadError(const QUrl& address, const QString& reason);

private:
    void OnMetaData();
    void OnReadyRead();
    void OnFinished();
    void Fail(const QString& reason);
    // Stops and forgets the running read; gives the address it was for.
    QUrl Stop();

    Limits limits_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QUrl address_;
    QByteArray body_;
    QTimer deadline_;
};

}  // namespace kv
