#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <utility>
#include <vector>

namespace kv {

class IconDownloader;

// Fetches the icons imported engines only name by web address, in the background and a few at
// a time, each through the bounded IconDownloader. Each Fetch ends in exactly one of IconArrived
// and IconFailed unless cancelled first; destroying the queue cancels whatever is left.
class EngineIconQueue : public QObject {
    Q_OBJECT
public:
    // Reads at once at most; the rest wait their turn.
    static constexpr int kParallelReads = 3;

    explicit EngineIconQueue(QObject* parent = nullptr);
    ~EngineIconQueue() override;

    // Queues the icon at `address` for the caller's `key`.
    void Fetch(int key, const QUrl& address);
    // Drops the waiting fetches and stops the running ones, without either signal.
    void CancelAll();
    // Whether the icon for `key` is waiting or being read.
    bool IsFetching(int key) const;

signals:
    // The whole file as the site sent it; the caller decides whether it is a picture.
    void IconArrived(int key, const QByteArray& bytes);
    void IconFailed(int key, const QString& reason);

private:
    void StartWaiting();
    // The downloader's read ended; gives the key it was for.
    int Release(IconDownloader* downloader);

    std::vector<IconDownloader*> downloaders_;
    QHash<IconDownloader*, int> running_;
    std::deque<std::pair<int, QUrl>> waiting_;
};

}  // namespace kv
