// The grid path finder against a textbook A* on 512 x 512 grids, in the same
// run: an open grid corner to corner, 30 % random walls, and an end that is
// walled in (the whole area explored). The textbook search uses a
// std::priority_queue and a std::unordered_map of nodes, with the same
// neighbours, costs, heuristic and turn penalty. "allocs" is the number of
// allocations per search.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/scene/AllocCount.h"
#include "scene/AStarFindPath.h"
#include "scene/SceneConfig.h"

namespace {

using wc::AStarPoint;
constexpr int kSize = 512;

enum class Layout { Open, Walls30, Enclosed };

struct Setup {
    wc::ZoneGridPtr grid;
    AStarPoint start{0, 0};
    AStarPoint end{kSize - 1, kSize - 1};
};

Setup Make(Layout layout) {
    auto g = std::make_shared<wc::ZoneGrid>(kSize, kSize);
    if (layout == Layout::Walls30) {
        std::mt19937 rng(7);
        for (auto& c : g->cells) c = (rng() % 100) < 30 ? wc::SceneConfig::ZONE_TYPE_BLOCK : 0;
        g->at(0, 0) = 0;
        g->at(kSize - 1, kSize - 1) = 0;
    }
    Setup s;
    if (layout == Layout::Enclosed) {
        s.end = {kSize / 2, kSize / 2};
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            g->at(s.end.x + dx, s.end.y + dy) = wc::SceneConfig::ZONE_TYPE_BLOCK;
    }
    s.grid = g;
    return s;
}

// The textbook search.
bool Textbook(const wc::ZoneGrid& g, AStarPoint s, AStarPoint e) {
    struct Node {
        int g = 0;
        int parent = -1;
        int dir = 255;
        bool closed = false;
    };
    const int W = g.width, H = g.height;
    auto key = [W](int x, int y) { return x + y * W; };
    auto heur = [&](int x, int y) {
        const int ax = std::abs(x - e.x), ay = std::abs(y - e.y);
        return 10000 * (ax + ay) - 5858 * std::min(ax, ay);
    };
    std::unordered_map<int, Node> nodes;
    using Entry = std::pair<int, int>;  // f, key
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    nodes[key(s.x, s.y)] = Node{};
    open.push({heur(s.x, s.y), key(s.x, s.y)});
    const int dxs[4] = {-1, 0, 0, 1}, dys[4] = {0, -1, 1, 0};
    while (!open.empty()) {
        const int k = open.top().second;
        open.pop();
        Node& cur = nodes[k];
        if (cur.closed) continue;
        cur.closed = true;
        const int cx = k % W, cy = k / W;
        if (cx == e.x && cy == e.y) return true;
        const int cg = cur.g, cdir = cur.dir;
        for (int i = 0; i < 4; ++i) {
            const int nx = cx + dxs[i], ny = cy + dys[i];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            if (g.at(nx, ny) & wc::SceneConfig::ZONE_TYPE_BLOCK) continue;
            const int code = wc::AStarFindPath::POINT_DIR[dxs[i] + 1][dys[i] + 1];
            int ng = cg + 10000 + ((cdir != 255 && cdir != code) ? 5001 : 0);
            auto [it, fresh] = nodes.try_emplace(key(nx, ny));
            Node& n = it->second;
            if (n.closed || (!fresh && ng >= n.g)) continue;
            n.g = ng;
            n.parent = k;
            n.dir = code;
            open.push({ng + heur(nx, ny), key(nx, ny)});
        }
    }
    return false;
}

void Report(benchmark::State& state, long allocs) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

void BM_Finder(benchmark::State& state) {
    const Setup s = Make(static_cast<Layout>(state.range(0)));
    wc::AStarFindPath finder;
    finder.init(s.grid, kSize, kSize);
    const bool want = finder.LegendFindWay(s.start, s.end, true);  // warm-up: records and open list grow
    long allocs = 0;
    for (auto _ : state) {
        const long before = scenebench::g_allocations.load();
        const bool found = finder.LegendFindWay(s.start, s.end, true);
        allocs += scenebench::g_allocations.load() - before;
        if (found != want) state.SkipWithError("result changed");
        benchmark::DoNotOptimize(found);
    }
    Report(state, allocs);
}

void BM_Textbook(benchmark::State& state) {
    const Setup s = Make(static_cast<Layout>(state.range(0)));
    long allocs = 0;
    for (auto _ : state) {
        const long before = scenebench::g_allocations.load();
        const bool found = Textbook(*s.grid, s.start, s.end);
        allocs += scenebench::g_allocations.load() - before;
        benchmark::DoNotOptimize(found);
    }
    Report(state, allocs);
}

}  // namespace

// Argument: 0 open, 1 walls 30 %, 2 enclosed end. Each case runs beside its
// baseline, so that both see the same load of the machine.
BENCHMARK(BM_Finder)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Textbook)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finder)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Textbook)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finder)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Textbook)->Arg(2)->Unit(benchmark::kMillisecond);
