/*
 * Each icon fetch must end exactly once, either with IconArrived carrying its key and bytes or
 * with IconFailed carrying its key, and CancelAll must end pending fetches without either signal.
 * Pictures are served by a local test server while the ProxyScope is alive, and the hosts are
 * registered with Serve. Both tests queue more fetches than kParallelReads, so some fetches have
 * to wait for a reader to come free.
 */
#include "exchange/engine_icon_queue.h"

#include "icons/icon_fixtures.h"
#include "icons/icon_web_server.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kv::EngineIconQueue;

TEST(EngineIconQueueTest, EveryFetchEndsOnceWithItsKeyBeyondTheParallelReads) {
    kvtest::IconWebServer server;
    ASSERT_TRUE(server.IsListening());
    const kvtest::ProxyScope proxy(server);
    const QByteArray red = kvtest::PictureFile(kvtest::RedOverBlue(16), "png");
    const QByteArray ico = kvtest::PictureFile(kvtest::RedOverBlue(32), "ico");
    server.Serve(QUrl("http://a.example.test/red.png"), red);
    server.Serve(QUrl("http://b.example.test/big.ico"), ico);

    EngineIconQueue queue;
    QSignalSpy arrived(&queue, &EngineIconQueue::IconArrived);
    QSignalSpy failed(&queue, &EngineIconQueue::IconFailed);
    // More than read at once, so some wait for a reader to come free.
    static_assert(EngineIconQueue::kParallelReads < 5);
    // Keys 10 and 13 ask for unserved paths and 11 uses ftp, so these three must fail. Keys 12 and
    // 14 must arrive.
    queue.Fetch(10, QUrl("http://a.example.test/missing.png"));
    queue.Fetch(11, QUrl("ftp://a.example.test/red.png"));
    queue.Fetch(12, QUrl("http://a.example.test/red.png"));
    queue.Fetch(13, QUrl("http://a.example.test/also-missing.png"));
    queue.Fetch(14, QUrl("http://b.example.test/big.ico"));
    // Key 14 is queued last, and it must already count as fetching before the event loop has run.
    EXPECT_TRUE(queue.IsFetching(14));

    // The wait processes events for up to 30 s until exactly one signal per fetch has been seen.
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size() + failed.size(), 5, 30000);
    // Results are keyed and failures are sorted so that the order in which fetches finish does not
    // matter.
    QMap<int, QByteArray> bytes;
    for (const QList<QVariant>& signal : arrived)
        bytes.insert(signal[0].toInt(), signal[1].toByteArray());
    EXPECT_EQ(bytes, (QMap<int, QByteArray>{{12, red}, {14, ico}}));
    QList<int> failedKeys;
    for (const QList<QVariant>& signal : failed) failedKeys << signal[0].toInt();
    std::sort(failedKeys.begin(), failedKeys.end());
    EXPECT_EQ(failedKeys, (QList<int>{10, 11, 13}));
    // A fetch that has ended, either way, no longer reports as fetching.
    for (int key = 10; key <= 14; ++key) EXPECT_FALSE(queue.IsFetching(key)) << key;
}

TEST(EngineIconQueueTest, CancelledFetchesEndWithoutSignals) {
    kvtest::IconWebServer server;
    ASSERT_TRUE(server.IsListening());
    const kvtest::ProxyScope proxy(server);
    const QByteArray red = kvtest::PictureFile(kvtest::RedOverBlue(16), "png");
    // Stalled bodies keep each read open, so fetches stay in flight until they are cancelled.
    for (const char* path : {"/1.png", "/2.png", "/3.png", "/4.png"})
        server.Serve(
            QUrl(QString("http://slow.example.test") + path),
            {.headers = {}, .body = red, .kind = kvtest::IconWebServer::BodyKind::Stalled});

    EngineIconQueue queue;
    QSignalSpy arrived(&queue, &EngineIconQueue::IconArrived);
    QSignalSpy failed(&queue, &EngineIconQueue::IconFailed);
    for (int key = 1; key <= 4; ++key)
        queue.Fetch(key, QUrl(QString("http://slow.example.test/%1.png").arg(key)));
    // Once exactly kParallelReads requests have reached the server, every reader is busy and any
    // further fetch is waiting.
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size(), EngineIconQueue::kParallelReads, 10000);
    queue.CancelAll();
    EXPECT_FALSE(queue.IsFetching(1));
    EXPECT_FALSE(queue.IsFetching(4));
    // A fetch after the cancel still works.
    server.Serve(QUrl("http://a.example.test/red.png"), red);
    queue.Fetch(5, QUrl("http://a.example.test/red.png"));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 10000);
    EXPECT_EQ(arrived[0][0].toInt(), 5);
    EXPECT_TRUE(failed.isEmpty());
    // Only one more request reaches the server, so fetches that were waiting at the cancel are
    // never sent. The empty failed list shows cancelled fetches emit nothing.
    EXPECT_EQ(server.Requests().size(), EngineIconQueue::kParallelReads + 1);
}

}  // namespace
