// Store and settings figures behind docs/performance.md. Build with
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
//   -DKV_BUILD_TESTS=OFF cmake --build build-bench --target bench
#include "settings/settings_store.h"
#include "store/default_engines.h"
#include "store/engine_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEngines = 1000;

// A store of 1,000 engines whose Orders have gaps (1, 3, 5, ...), as removals leave them.
struct StoreFixture {
    QTemporaryDir dir;
    kv::EngineStore store;
    kv::SettingsRecord record;
    kv::SettingsStore settings{store, record, dir.filePath("Korvalen.conf")};

    // Measuring a store that is not there would give figures of nothing.
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "store_bench: %s\n", what);
        std::exit(1);
    }

    StoreFixture() {
        settings.Attach();
        const QString path = dir.filePath("Data.kvd");
        if (!store.CreateStore(path) || !store.OpenStore(path)) Fail("the store was not made");
        const auto defaults = kv::DefaultEngines();
        for (int i = 0; i < kEngines; ++i) {
            kv::DefaultEngine engine = defaults[i % defaults.size()];
            engine.order = 2 * i + 1;
            if (!kv::AddDefaultEngine(store, engine)) Fail("an engine was not added");
        }
    }
};

StoreFixture& Fixture() {
    static StoreFixture fixture;
    return fixture;
}

// The listing of the search window and the manager: one query in rising Order.
void ListEnginesByOrder(benchmark::State& state) {
    kv::EngineCatalogue& catalogue = Fixture().store.Catalogue();
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.EnginesByOrder());
}
BENCHMARK(ListEnginesByOrder)->Unit(benchmark::kMillisecond);

void CountEngines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Fixture().store.CountEngines());
}
BENCHMARK(CountEngines)->Unit(benchmark::kMicrosecond);

void MaxOrder(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Fixture().store.MaxOrder());
}
BENCHMARK(MaxOrder)->Unit(benchmark::kMicrosecond);

// A save as the search window makes it on every move while it is dragged: one coordinate
// changes each time.
void SaveSettingsWhileDragging(benchmark::State& state) {
    StoreFixture& fixture = Fixture();
    int left = 0;
    for (auto _ : state) {
        fixture.record.frmSearchLeft = ++left;
        benchmark::DoNotOptimize(fixture.settings.SaveSettings());
    }
}
BENCHMARK(SaveSettingsWhileDragging)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("median", [](const std::vector<double>& v) {
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    });

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
