#pragma once

#include "platform/clipboard_reader.h"

#include <QString>

#include <atomic>
#include <thread>

namespace kv {

// Reads the clipboard text without ever blocking the calling thread. On X11 a clipboard owner
// that never answers would stall QClipboard::text() for seconds, so the selection is fetched
// on a worker thread over a private X connection with a bounded wait. Elsewhere the
// clipboard is read directly, which cannot hang.
class ClipboardTextReader : public ClipboardReader {
    Q_OBJECT
public:
    explicit ClipboardTextReader(QObject* parent = nullptr);
    // Stops a read in progress without waiting for the clipboard owner.
    ~ClipboardTextReader() override;
    ClipboardTextReader(const ClipboardTextReader&) = delete;
    ClipboardTextReader& operator=(const ClipboardTextReader&) = delete;

    static constexpr int kDefaultTimeoutMs = 1000;

    void Request() override { Request(kDefaultTimeoutMs); }
    // Gives up waiting for the clipboard's owner after `timeoutMs`.
    void Request(int timeoutMs);

private:
    void Finish(bool hasText, const QString& text);
    void StopWorker();

    std::thread worker_;
    bool running_ = false;
    // Written to wake the worker when it must give up early.
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
};

}  // namespace kv
