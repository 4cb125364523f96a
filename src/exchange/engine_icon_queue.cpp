/*
 * Keeps a fixed pool of IconDownloader objects and a first-in, first-out queue of (key, address)
 * pairs, and hands each free downloader the next waiting address. Fetch appends to the queue and
 * calls StartWaiting. Each downloader's completion or error handler takes its key out of running_,
 * emits the matching signal and calls StartWaiting again, so the pool refills as reads end.
 * running_ maps a busy downloader to its key, which is the only way a result finds its key.
 */
#include "exchange/engine_icon_queue.h"

#include "exchange/exchange_log.h"
#include "icons/icon_downloader.h"

#include <algorithm>

namespace kv {

// The downloaders are made once here, as children of the queue, and each one is reused for every
// later fetch.
EngineIconQueue::EngineIconQueue(QObject* parent) : QObject(parent) {
    for (int i = 0; i < kParallelReads; ++i) {
        auto* downloader = new IconDownloader(this);
        connect(downloader, &IconDownloader::DownloadComplete, this,
                [this, downloader](const QByteArray& bytes, const QUrl&) {
                    // Release runs before the signal, so a slot connected to IconArrived already
                    // sees the key as not fetching and can call Fetch for it again.
                    const int key = Release(downloader);
                    emit IconArrived(key, bytes);
                    StartWaiting();
                });
        connect(downloader, &IconDownloader::DownloadError, this,
                [this, downloader](const QUrl& address, const QString& reason) {
                    const int key = Release(downloader);
                    qCWarning(lcExchange) << "Icon of an imported search not fetched from"
                                          << address.toDisplayString() << ":" << reason;
                    emit IconFailed(key, reason);
                    StartWaiting();
                });
        downloaders_.push_back(downloader);
    }
}

EngineIconQueue::~EngineIconQueue() {
    CancelAll();
}

void EngineIconQueue::Fetch(int key, const QUrl& address) {
    waiting_.emplace_back(key, address);
    StartWaiting();
}

void EngineIconQueue::CancelAll() {
    waiting_.clear();
    for (IconDownloader* downloader : downloaders_) downloader->Cancel();
    running_.clear();
}

bool EngineIconQueue::IsFetching(int key) const {
    return std::any_of(running_.cbegin(), running_.cend(),
                       [key](int running) { return running == key; }) ||
           std::any_of(waiting_.cbegin(), waiting_.cend(),
                       [key](const auto& waiting) { return waiting.first == key; });
}

void EngineIconQueue::StartWaiting() {
    for (IconDownloader* downloader : downloaders_) {
        if (waiting_.empty()) return;
        // A busy downloader keeps its read; the loop moves on to the next free one until the queue
        // runs dry.
        if (running_.contains(downloader)) continue;
        auto [key, address] = std::move(waiting_.front());
        waiting_.pop_front();
        running_.insert(downloader, key);
        // An address that is not http or https fails within this call, which starts the next.
        downloader->Download(address);
    }
}

int EngineIconQueue::Release(IconDownloader* downloader) {
    return running_.take(downloader);
}

}  // namespace kv
