// The grid path finder against two textbook A* searches on 512 x 512 grids,
// in the same run: an open grid corner to corner, 30 % random walls, and an
// end that is walled in (the whole area explored). Both textbooks have the
// finder's neighbours, costs, heuristic and turn penalty.
//  - TextbookFlat, the fair baseline: nodes in arrays indexed by cell, made
//    per search (five allocations), a binary heap with the finder's tie
//    rules and stopping rule, so it finds the very same path;
//  - TextbookHashed: nodes in a std::unordered_map (an allocation per node)
//    and a std::priority_queue; it flatters the finder.
// "allocs" is the number of allocations per search, "cost" the cost of the
// path found (-1 none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>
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

// The first textbook search: its nodes in a hash map, a std::priority_queue
// ordered by f, then cell, and the end reached when taken from the queue.
// The cost of the path to the end, or -1 when there is none.
int TextbookHashed(const wc::ZoneGrid& g, AStarPoint s, AStarPoint e) {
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
        if (cx == e.x && cy == e.y) return cur.g;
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
    return -1;
}

// A binary min-heap by f as textbooks give it: an item rises while its
// parent is greater and sinks while a child is smaller, taking the second
// child when the two are equal. Those tie rules are the finder's, so both
// searches expand the same cells in the same order.
class FlatHeap {
public:
    struct Item {
        int f;
        int key;
    };
    explicit FlatHeap(std::size_t capacity) { items_.reserve(capacity); }
    bool Empty() const { return items_.empty(); }
    void Push(Item item) {
        std::size_t i = items_.size();
        items_.push_back(item);
        while (i > 0) {
            const std::size_t p = (i - 1) / 2;
            if (items_[p].f <= item.f) break;
            items_[i] = items_[p];
            i = p;
        }
        items_[i] = item;
    }
    Item Pop() {
        const Item top = items_.front();
        const Item last = items_.back();
        items_.pop_back();
        const std::size_t n = items_.size();
        if (n == 0) return top;
        std::size_t i = 0;
        for (;;) {
            std::size_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && items_[c + 1].f <= items_[c].f) ++c;
            if (!(items_[c].f < last.f)) break;
            items_[i] = items_[c];
            i = c;
        }
        items_[i] = last;
        return top;
    }

private:
    std::vector<Item> items_;
};

// The fair textbook search: its nodes in flat arrays indexed by cell (cost,
// parent, direction, closed flag) and the heap above, the end reached when
// first generated. The cost of the path to the end, or -1.
int TextbookFlat(const wc::ZoneGrid& g, AStarPoint s, AStarPoint e) {
    const int W = g.width, H = g.height;
    const std::size_t cells = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    auto key = [W](int x, int y) { return x + y * W; };
    auto heur = [&](int x, int y) {
        const int ax = std::abs(x - e.x), ay = std::abs(y - e.y);
        return 10000 * (ax + ay) - 5858 * std::min(ax, ay);
    };
    constexpr int kUnseen = std::numeric_limits<int>::max();
    std::vector<int> cost(cells, kUnseen);
    std::vector<int> parent(cells, -1);
    std::vector<std::uint8_t> dir(cells, 255);
    std::vector<std::uint8_t> closed(cells, 0);
    FlatHeap open(cells);
    cost[static_cast<std::size_t>(key(s.x, s.y))] = 0;
    open.Push({heur(s.x, s.y), key(s.x, s.y)});
    const int dxs[4] = {-1, 0, 0, 1}, dys[4] = {0, -1, 1, 0};
    while (!open.Empty()) {
        const int k = open.Pop().key;
        const auto ku = static_cast<std::size_t>(k);
        if (closed[ku]) continue;
        closed[ku] = 1;
        const int cx = k % W, cy = k / W;
        const int cg = cost[ku], cdir = dir[ku];
        for (int i = 0; i < 4; ++i) {
            const int nx = cx + dxs[i], ny = cy + dys[i];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            const auto nk = static_cast<std::size_t>(key(nx, ny));
            if (closed[nk]) continue;
            if (g.at(nx, ny) & wc::SceneConfig::ZONE_TYPE_BLOCK) continue;
            const int code = wc::AStarFindPath::POINT_DIR[dxs[i] + 1][dys[i] + 1];
            const int ng = cg + 10000 + ((cdir != 255 && cdir != code) ? 5001 : 0);
            if (nx == e.x && ny == e.y) return ng;
            if (ng >= cost[nk]) continue;
            cost[nk] = ng;
            parent[nk] = k;
            dir[nk] = static_cast<std::uint8_t>(code);
            open.Push({ng + heur(nx, ny), static_cast<int>(nk)});
        }
    }
    return -1;
}

// The cost of the finder's last path, from its turning points: every
// straight run costs its length, every turn the penalty.
int PathCost(const wc::AStarFindPath& finder) {
    std::vector<AStarPoint> points;
    finder.LegendGenerateInflexPoint(points, 0);
    if (points.empty()) return -1;
    int cost = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        cost += 10000 * (std::abs(points[i].x - points[i - 1].x) + std::abs(points[i].y - points[i - 1].y));
    return cost + 5001 * static_cast<int>(points.size() > 2 ? points.size() - 2 : 0);
}

void Report(benchmark::State& state, long allocs, int cost) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
    state.counters["cost"] = cost;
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
    Report(state, allocs, PathCost(finder));
}

template <int (*Search)(const wc::ZoneGrid&, AStarPoint, AStarPoint)>
void BM_Textbook(benchmark::State& state) {
    const Setup s = Make(static_cast<Layout>(state.range(0)));
    long allocs = 0;
    int cost = -1;
    for (auto _ : state) {
        const long before = scenebench::g_allocations.load();
        cost = Search(*s.grid, s.start, s.end);
        allocs += scenebench::g_allocations.load() - before;
        benchmark::DoNotOptimize(cost);
    }
    Report(state, allocs, cost);
}

void BM_TextbookFlat(benchmark::State& state) { BM_Textbook<TextbookFlat>(state); }
void BM_TextbookHashed(benchmark::State& state) { BM_Textbook<TextbookHashed>(state); }

}  // namespace

// Argument: 0 open, 1 walls 30 %, 2 enclosed end. Each case runs beside its
// baselines, so that all see the same load of the machine.
BENCHMARK(BM_Finder)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookFlat)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookHashed)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finder)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookFlat)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookHashed)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Finder)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookFlat)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookHashed)->Arg(2)->Unit(benchmark::kMillisecond);
