// How long a Firefox search settings file takes to read when one engine has a long address and
// very many parameters (docs/performance.md, "Import of a large search.json").
#include "exchange/firefox_search_settings.h"
#include "exchange/mozlz4.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// A search.json of about `megabytes` MiB (Korvalen reads up to 16): one engine whose address
// takes a quarter of it and as many parameters as fill the rest.
QByteArray LargeSettings(int megabytes) {
    // No query of its own: each parameter used to look through the whole address grown so far.
    const QString address =
        "https://a.example/" + QString(megabytes * 256 * 1024, 'p') + "/{searchTerms}";
    QJsonArray params;
    qsizetype size = address.size();
    for (int i = 0; size < qsizetype(megabytes) * 1024 * 1024; ++i) {
        const QJsonObject param{{"name", QStringLiteral("param%1").arg(i)},
                                {"value", QStringLiteral("value with blanks %1").arg(i)}};
        size += 56;
        params.append(param);
    }
    const QJsonObject engine{
        {"_name", "Large"},
        {"_urls", QJsonArray{QJsonObject{{"template", address}, {"params", params}}}}};
    const QJsonObject settings{{"version", 14}, {"engines", QJsonArray{engine}}};
    return kv::PackMozLz4(QJsonDocument(settings).toJson(QJsonDocument::Compact));
}

void ReadLargeSearchSettings(benchmark::State& state) {
    const QByteArray file = LargeSettings(static_cast<int>(state.range(0)));
    kv::ImportSource source;
    for (auto _ : state) {
        kv::ReadFirefoxSearchSettings(file, &source);
        benchmark::DoNotOptimize(source.engines);
    }
    if (source.engines.size() != 1 || !source.error.isEmpty())
        state.SkipWithError(("the settings were not read: " + source.error).toUtf8().constData());
    state.counters["params"] =
        static_cast<double>(source.engines.empty() ? 0 : source.engines[0].address.count('&'));
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(ReadLargeSearchSettings)->Arg(1)->Arg(4)->Arg(14)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
