// The engine lists and Order changes behind docs/performance.md, on a store of 1,000 engines
// whose Orders are spread up to 2,000,000,000, each with two keywords (one its own, one shared
// with nine others). Build with
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON
//   -DKV_BUILD_TESTS=OFF && cmake --build build-bench --target catalogue_bench
// and run it offscreen (QT_QPA_PLATFORM=offscreen).
#include "platform/browser_launcher.h"
#include "platform/program_state.h"
#include "search/search_dispatch.h"
#include "settings/settings_record.h"
#include "settings/settings_store.h"
#include "store/default_engines.h"
#include "store/engine_keywords.h"
#include "store/engine_lists.h"
#include "store/engine_store.h"
#include "ui/manager/engine_tree_list.h"
#include "ui/manager/frm_engines.h"
#include "ui/search/search.h"
#include "ui/search/search_window.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <set>

namespace {

constexpr int kEngines = 1000;
constexpr int kHighestOrder = 2'000'000'000;

class NoBrowser : public kv::BrowserLauncher {
public:
    bool Open(const QString&, QString*) override { return true; }
};

// The store with its lists and both windows, loaded as start-up loads them.
struct Windows {
    QTemporaryDir dir;
    kv::EngineStore store;
    kv::SettingsRecord record;
    kv::SettingsStore settings{store, record, dir.filePath("Korvalen.conf")};
    kv::EngineLists lists{store};
    NoBrowser browser;
    kv::SearchDispatcher dispatcher{browser};
    kv::ProgramState exiting;
    std::unique_ptr<kv::frmSearch> search;
    std::unique_ptr<kv::frmEngines> manager;

    Windows() {
        settings.Attach();
        const QString path = dir.filePath("Data.kvd");
        // Distinct Orders spread over the whole range, written in no particular order.
        std::mt19937 random(1);
        std::set<int> orders{kHighestOrder};
        while (static_cast<int>(orders.size()) < kEngines)
            orders.insert(std::uniform_int_distribution<int>(1, kHighestOrder)(random));
        std::vector<int> shuffled(orders.begin(), orders.end());
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        const bool made = store.CreateStore(path, [&] {
            const auto defaults = kv::DefaultEngines();
            for (int i = 0; i < kEngines; ++i) {
                kv::DefaultEngine engine = defaults[i % defaults.size()];
                engine.order = shuffled[i];
                engine.formData = kv::WithEngineKeywords(
                    engine.formData,
                    {QStringLiteral("k%1").arg(i), QStringLiteral("s%1").arg(i % 100)});
                if (!kv::AddDefaultEngine(store, engine)) return false;
            }
            return true;
        });
        // Measuring a store that is not there would give figures of nothing.
        if (!made || !store.OpenStore(path)) {
            std::fprintf(stderr, "catalogue_bench: the store was not made\n");
            std::exit(1);
        }
        lists.LoadEngineIcons();
        kv::frmSearch::Services services{store, lists, dispatcher, record, settings,
                                         {},    {},    {},         {},     {}};
        exiting.SetExiting();
        services.state = &exiting;
        search = std::make_unique<kv::frmSearch>(std::move(services));
        manager = std::make_unique<kv::frmEngines>(store, lists, record, settings);
        search->ReloadEngines();
        manager->ReloadEngines();
    }
};

Windows& Loaded() {
    static Windows windows;
    return windows;
}

void ListEnginesByOrder(benchmark::State& state) {
    kv::EngineCatalogue& catalogue = Loaded().store.Catalogue();
    for (auto _ : state) benchmark::DoNotOptimize(catalogue.EnginesByOrder());
}
BENCHMARK(ListEnginesByOrder)->Unit(benchmark::kMillisecond);

// The engine model filled again from the store, with both windows' lists showing it: the query,
// the comparison with the rows shown, the reset, and both lists following it. Between the timed
// fills one engine is renamed in the store (not timed), so each fill finds a difference.
void FillEngineLists(benchmark::State& state) {
    Windows& windows = Loaded();
    kv::EngineCatalogue& catalogue = windows.store.Catalogue();
    const int id = catalogue.EnginesByOrder()[kEngines / 3].id;
    kv::EngineFields fields = catalogue.Engine(id)->fields;
    const QString name = fields.name;
    bool renamed = false;
    for (auto _ : state) {
        state.PauseTiming();
        renamed = !renamed;
        fields.name = renamed ? name + QStringLiteral(" (renamed)") : name;
        if (!catalogue.Update(id, fields)) state.SkipWithError("the rename failed");
        state.ResumeTiming();
        if (!windows.lists.ReloadEngines()) state.SkipWithError("nothing was listed");
    }
}
BENCHMARK(FillEngineLists)->Unit(benchmark::kMillisecond);

// The search manager opened again (its ReloadEngines) while the store holds what the lists show:
// the query and the comparison, nothing announced.
void ReloadUnchanged(benchmark::State& state) {
    kv::frmEngines& manager = *Loaded().manager;
    for (auto _ : state) manager.ReloadEngines();
}
BENCHMARK(ReloadUnchanged)->Unit(benchmark::kMillisecond);

// A fill followed by drawing the search manager, which asks the model only for the rows it shows.
void FillAndDrawManager(benchmark::State& state) {
    Windows& windows = Loaded();
    kv::EngineCatalogue& catalogue = windows.store.Catalogue();
    const int id = catalogue.EnginesByOrder()[kEngines / 3].id;
    kv::EngineFields fields = catalogue.Engine(id)->fields;
    const QString name = fields.name;
    bool renamed = false;
    for (auto _ : state) {
        state.PauseTiming();
        renamed = !renamed;
        fields.name = renamed ? name + QStringLiteral(" (renamed)") : name;
        if (!catalogue.Update(id, fields)) state.SkipWithError("the rename failed");
        state.ResumeTiming();
        if (!windows.lists.ReloadEngines()) state.SkipWithError("the lists were not read");
        benchmark::DoNotOptimize(windows.manager->grab());
    }
}
BENCHMARK(FillAndDrawManager)->Unit(benchmark::kMillisecond);

// The store's part of Move up: the neighbour, then one transaction that exchanges the Orders.
void SwapWithNeighbour(benchmark::State& state) {
    kv::EngineCatalogue& catalogue = Loaded().store.Catalogue();
    const int id = catalogue.EnginesByOrder()[kEngines / 2].id;
    auto direction = kv::EngineCatalogue::Direction::Up;
    for (auto _ : state) {
        const int neighbour = catalogue.Neighbour(id, direction);
        if (!catalogue.SwapOrders(id, neighbour)) state.SkipWithError("the swap failed");
        direction = direction == kv::EngineCatalogue::Direction::Up
                        ? kv::EngineCatalogue::Direction::Down
                        : kv::EngineCatalogue::Direction::Up;
    }
}
BENCHMARK(SwapWithNeighbour)->Unit(benchmark::kMicrosecond);

// A fill followed by opening the search box's engine list, which lays out all its rows and
// makes each row's icon from its picture (the first time a row is shown after the fill).
void FillAndOpenSearchList(benchmark::State& state) {
    Windows& windows = Loaded();
    kv::EngineCatalogue& catalogue = windows.store.Catalogue();
    const int id = catalogue.EnginesByOrder()[kEngines / 3].id;
    kv::EngineFields fields = catalogue.Engine(id)->fields;
    const QString name = fields.name;
    QComboBox* list = windows.search->SearchBox()->ImageCombo();
    windows.search->show();
    bool renamed = false;
    for (auto _ : state) {
        state.PauseTiming();
        list->hidePopup();
        renamed = !renamed;
        fields.name = renamed ? name + QStringLiteral(" (renamed)") : name;
        if (!catalogue.Update(id, fields)) state.SkipWithError("the rename failed");
        state.ResumeTiming();
        if (!windows.lists.ReloadEngines()) state.SkipWithError("the lists were not read");
        list->showPopup();
        QCoreApplication::processEvents();
    }
    list->hidePopup();
    windows.search->hide();
}
BENCHMARK(FillAndOpenSearchList)->Unit(benchmark::kMillisecond);

// The whole Move up or down in the search manager: the neighbour, the swap, the row moved in the
// model (both lists follow) and the buttons refreshed.
void MoveInManager(benchmark::State& state) {
    Windows& windows = Loaded();
    const int id = windows.store.Catalogue().EnginesByOrder()[kEngines / 2].id;
    windows.manager->ReloadEngines();
    windows.manager->List().SelectItem(QStringLiteral("k%1").arg(id));
    bool up = true;
    for (auto _ : state) {
        if (up) {
            windows.manager->MoveUp();
        } else {
            windows.manager->MoveDown();
        }
        up = !up;
    }
}
BENCHMARK(MoveInManager)->Unit(benchmark::kMillisecond);

// A key press that completes a keyword in the strip ("k500 "): the look-up, the engine chosen
// and its picture shown; then the one that takes the blank away and gives the engine from before
// back.
void TypeKeywordInStrip(benchmark::State& state) {
    kv::Search& box = *Loaded().search->SearchBox();
    const QString word = QStringLiteral("k%1").arg(kEngines / 2);
    for (auto _ : state) {
        box.SetText(word + QLatin1Char(' '));
        if (box.KeywordKey().isEmpty()) state.SkipWithError("the keyword chose nothing");
        box.SetText(word);
    }
    box.SetText(QString());
}
BENCHMARK(TypeKeywordInStrip)->Unit(benchmark::kMicrosecond);

// The first key press after the engines changed (an engine moved, untimed): the keyword index
// made again from every engine's keywords, then one look-up.
void KeywordLookUpAfterMove(benchmark::State& state) {
    Windows& windows = Loaded();
    const int id = windows.store.Catalogue().EnginesByOrder()[kEngines / 2].id;
    auto direction = kv::EngineCatalogue::Direction::Up;
    for (auto _ : state) {
        state.PauseTiming();
        if (windows.lists.MoveEngine(id, direction) == 0) state.SkipWithError("the move failed");
        direction = direction == kv::EngineCatalogue::Direction::Up
                        ? kv::EngineCatalogue::Direction::Down
                        : kv::EngineCatalogue::Direction::Up;
        state.ResumeTiming();
        if (windows.lists.EngineIdForKeyword(QStringLiteral("S7")) == 0)
            state.SkipWithError("the keyword was not found");
    }
}
BENCHMARK(KeywordLookUpAfterMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
