// The main-thread world's hot paths, each beside its baseline in the same run:
//  - one Update of 5,000 moving bodies that never pair, against a plain loop
//    moving the same records (position += velocity * dt, and the body's own
//    motion step); also with every body in the grid but no filter key, apart
//    and taken in turns with the motion loop;
//  - pairing 5,000 bodies over 200 x 200 units through the grid, against
//    testing every pair directly (the same pairs), above and below y = 0;
//  - decoding a batch of 5,000 opcode-14 entries, against a plain
//    lua_rawgeti loop over the same array;
//  - publishing 5,000 positions with the direct table writer, against the
//    ordinary path.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "bench/support/Paired.h"
#include "world2d/PhysicWorldFloatNoTorv.h"

namespace {

using wc::GameClient::PhysicWorld;
using wc::GameClient::PhysicWorldFloatNoTorv;
using Body = PhysicWorldFloatNoTorv::Body;
constexpr int kBodies = 5000;

// A Lua state the world reads batches from and writes results into.
struct LuaHost {
    lua_State* L = luaL_newstate();
    PhysicWorld::CallState call{L};
    LuaHost() { luaL_openlibs(L); }
    ~LuaHost() { lua_close(L); }
};

// Bodies spread over the square; radius 0 makes them logic-only (they move
// and report but occupy no cell).
void Fill(PhysicWorldFloatNoTorv& w, float radius, float y0, float side = 200) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> at(0, side), v(-1, 1);
    w.Start();
    for (int i = 0; i < kBodies; ++i) {
        w.AddBody(i, {at(rng), y0 + at(rng)}, PhysicWorld::Shape::Circle, radius, 0, 0, 1 + (i % 2), 1);
        Body* b = w.Find(i);
        b->SetSpeed(v(rng), v(rng));
        b->velocity = {b->speed.x, b->speed.y};
    }
}

// Copies of the world's logic-only bodies, for the plain loops.
std::vector<Body> Records() {
    PhysicWorldFloatNoTorv w;
    Fill(w, 0, 0);
    std::vector<Body> records;
    w.ForEachBody([&](const Body& b) { records.push_back(b); });
    return records;
}

void Update_PlainLoop(benchmark::State& st) {
    std::vector<Body> records = Records();
    for (auto _ : st) {
        for (Body& b : records) {
            b.pos.x += b.velocity.x * 0.016f;
            b.pos.y += b.velocity.y * 0.016f;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Update_PlainLoop);

// The same records moved by a plain loop with the body's own motion step:
// what Update adds over moving the bodies is the difference.
void Update_PlainLoopBodyMotion(benchmark::State& st) {
    std::vector<Body> records = Records();
    for (auto _ : st) {
        for (Body& b : records) {
            b.ApplyPos(0.016f, false);
            b.velocity = {b.speed.x, b.speed.y};
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Update_PlainLoopBodyMotion);

// Arg 0: logic-only bodies (no cells); arg 1: every body in the grid, with
// no filter key, so still no pair.
void Update_World(benchmark::State& st) {
    LuaHost lua;
    PhysicWorldFloatNoTorv w;
    Fill(w, st.range(0) ? 0.5f : 0.0f, 0);
    for (auto _ : st) w.Update(0.016f);
}
BENCHMARK(Update_World)->Arg(0)->Arg(1);

// The world's Update with every body in the grid (arg 1 as above) and the
// body-motion loop over copies of its records, taken in turns; "ratio" is
// the step's time over the loop's.
void Update_WorldPairedWithBodyMotion(benchmark::State& st) {
    LuaHost lua;
    PhysicWorldFloatNoTorv w;
    Fill(w, 0.5f, 0);
    std::vector<Body> records = Records();
    wcbench::Paired(
        st, 1, [&] { w.Update(0.016f); },
        [&] {
            for (Body& b : records) {
                b.ApplyPos(0.016f, false);
                b.velocity = {b.speed.x, b.speed.y};
            }
            benchmark::DoNotOptimize(records.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(Update_WorldPairedWithBodyMotion);

std::set<std::int64_t> BrutePairs(PhysicWorldFloatNoTorv& w) {
    std::vector<const Body*> all;
    w.ForEachBody([&](const Body& b) { all.push_back(&b); });
    std::set<std::int64_t> out;
    // The one filter key of these bodies, compared directly.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const Body &a = *all[i], &b = *all[j];
            if ((a.layer | b.layer) != 3) continue;
            if (Body::CheckOverlap(a, b)) out.insert(PhysicWorld::GetCollisionPair(a.id, b.id));
        }
    return out;
}

void Pairs_BruteForce(benchmark::State& st) {
    PhysicWorldFloatNoTorv w;
    Fill(w, 0.5f, static_cast<float>(st.range(0)));
    w.AddFilter(3);
    std::size_t n = 0;
    for (auto _ : st) n = BrutePairs(w).size();
    st.counters["pairs"] = static_cast<double>(n);
}
BENCHMARK(Pairs_BruteForce)->Arg(0)->Arg(-200)->Unit(benchmark::kMillisecond);

void Pairs_Grid(benchmark::State& st) {
    LuaHost lua;
    PhysicWorldFloatNoTorv w;
    Fill(w, 0.5f, static_cast<float>(st.range(0)));
    w.AddFilter(3);
    w.Update(0);
    const std::set<std::int64_t> grid(w.CollisionResult().begin(), w.CollisionResult().end());
    if (grid != BrutePairs(w) || grid.size() != w.CollisionResult().size()) {
        st.SkipWithError("the grid's pairs differ from the direct test's");
        return;
    }
    for (auto _ : st) w.Update(0);
    st.counters["pairs"] = static_cast<double>(w.CollisionResult().size());
}
BENCHMARK(Pairs_Grid)->Arg(0)->Arg(-200)->Unit(benchmark::kMillisecond);

// Slot 1 a placeholder, slot 2 the batch {1, 14, 5000, id, vx, vy, ...}.
void PushMoveBatch(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    lua_createtable(L, 3 + 3 * kBodies, 0);
    int k = 0;
    for (double v : {1.0, 14.0, static_cast<double>(kBodies)}) {
        lua_pushnumber(L, v);
        lua_rawseti(L, -2, ++k);
    }
    for (int i = 0; i < kBodies; ++i)
        for (double v : {static_cast<double>(i), 0.5, -0.25}) {
            lua_pushnumber(L, v);
            lua_rawseti(L, -2, ++k);
        }
}

void Decode_RawGetiLoop(benchmark::State& st) {
    LuaHost lua;
    PushMoveBatch(lua.L);
    const int n = static_cast<int>(lua_objlen(lua.L, 2));
    double sum = 0;
    for (auto _ : st) {
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(lua.L, 2, i);
            sum += lua_tonumber(lua.L, -1);
            lua_pop(lua.L, 1);
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(Decode_RawGetiLoop);

void Decode_UpdateMoveBatch(benchmark::State& st) {
    LuaHost lua;
    PhysicWorldFloatNoTorv w;
    Fill(w, 0.5f, 0);
    PushMoveBatch(lua.L);
    for (auto _ : st) w.CommitBatch(nullptr);
    if (w.Find(kBodies - 1)->speed.x != 0.5f) st.SkipWithError("the batch was not applied");
}
BENCHMARK(Decode_UpdateMoveBatch);

void Publish(benchmark::State& st, bool fast) {
    LuaHost lua;
    lua_createtable(lua.L, 3 * kBodies + 1, 0);
    lua_setglobal(lua.L, "PhysicPosition");
    PhysicWorldFloatNoTorv w;
    Fill(w, 0.5f, 0);
    PhysicWorld::UseUnSafeMethod = fast;
    for (auto _ : st) {
        w.PullAllPos();
        lua_settop(lua.L, 0);
    }
    PhysicWorld::UseUnSafeMethod = false;
    if (fast && !PhysicWorldFloatNoTorv::FastPathAvailable()) st.SkipWithError("no LuaJIT table layout here");
}
void PullAllPos_Ordinary(benchmark::State& st) { Publish(st, false); }
void PullAllPos_Fast(benchmark::State& st) { Publish(st, true); }
BENCHMARK(PullAllPos_Ordinary);
BENCHMARK(PullAllPos_Fast);

}  // namespace
