#pragma once
// The broad phase both body worlds share: flat cell lists of (cell key, id,
// sub-position, slot), sorted by key; pairs are runs of equal keys among the
// other bodies, and monsters are merged against the other bodies (two
// monsters never pair). The test itself, with its filter and the set of
// pairs decided in the step, is TestPair.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "world2d/FlatKeySet.h"
#include "world2d/PhysicWorld.h"

namespace wc::GameClient {

struct CellEntry {
    std::uint32_t key;
    std::int32_t id;
    std::int32_t sub;  // -1: the body's own position
    std::int32_t slot;
};

// Stable radix sort on the cell key (four 8-bit passes): entries of one cell
// keep the body order.
inline void SortCellEntries(std::vector<CellEntry>& list, std::vector<CellEntry>& scratch) {
    const std::size_t n = list.size();
    if (n < 2) return;
    if (n < 64) {
        std::stable_sort(list.begin(), list.end(), [](const CellEntry& a, const CellEntry& b) { return a.key < b.key; });
        return;
    }
    scratch.resize(n);
    CellEntry* src = list.data();
    CellEntry* dst = scratch.data();
    for (int shift = 0; shift < 32; shift += 8) {
        std::size_t count[257] = {};
        for (std::size_t i = 0; i < n; ++i) ++count[((src[i].key >> shift) & 0xFF) + 1];
        if (count[1 + ((src[0].key >> shift) & 0xFF)] == n) continue;  // one bucket: already in order
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (std::size_t i = 0; i < n; ++i) dst[count[(src[i].key >> shift) & 0xFF]++] = src[i];
        std::swap(src, dst);
    }
    if (src != list.data()) std::memcpy(list.data(), src, n * sizeof(CellEntry));
}

// test(a, b) for every pair of entries of one cell.
template <class Test> void ScanCellPairs(const std::vector<CellEntry>& L, Test&& test) {
    for (std::size_t i = 0; i + 1 < L.size(); ++i)
        for (std::size_t j = i + 1; j < L.size() && L[j].key == L[i].key; ++j) test(L[i], L[j]);
}

// test(monster, other) for every monster entry and every other entry of its
// cell; a monster after another of the same cell scans the same run again.
template <class Test>
void ScanMonsterPairs(const std::vector<CellEntry>& M, const std::vector<CellEntry>& L, Test&& test) {
    std::size_t s = 0;
    for (const CellEntry& m : M) {
        std::ptrdiff_t first = -1;
        while (s < L.size()) {
            if (m.key < L[s].key) break;
            if (m.key > L[s].key) {
                ++s;
                continue;
            }
            if (first < 0) first = static_cast<std::ptrdiff_t>(s);
            test(m, L[s]);
            ++s;
        }
        if (first >= 0) s = static_cast<std::size_t>(first);
    }
}

// One candidate pair: A at pa, B at pb. A body never pairs with itself (its
// own position and a sub-position can share a cell); the pair's key must be
// a filter key; a pair is decided once per step. With the rapid test a pair
// stays undecided until some position of it overlaps; without it the first
// test decides it.
template <class Body, class Filter>
void TestPair(const Body& A, float2 pa, const Body& B, float2 pb, bool rapid, Filter&& hasFilter,
              FlatKeySet& decided, std::vector<std::int64_t>& out) {
    if (A.id == B.id) return;
    if (!hasFilter(A.layer | B.layer)) return;
    const std::int64_t key = PhysicWorld::GetCollisionPair(A.id, B.id);
    if (decided.contains(key)) return;
    if (rapid) {
        if (!Body::CheckOverlap(pa, pb, A, B)) return;
        decided.insert(key);
    } else {
        decided.insert(key);
        if (!Body::CheckOverlap(A, B)) return;
    }
    out.push_back(key);
}

// Bodies too large for the grid (they have no grid entries): each is tested
// against every other body with the same rules (filter, decided pairs,
// never two monsters, the sub-positions with the rapid test). bodyAt(slot)
// is the body in a slot or null; subs(slot) its sub-position count.
template <class BodyAt, class Subs, class Test>
void ScanOversizedPairs(const std::vector<std::int32_t>& oversized, std::size_t slots, BodyAt&& bodyAt, Subs&& subs,
                        std::int32_t monsterLayer, bool rapid, const FlatKeySet& decided, Test&& test) {
    for (std::int32_t o : oversized) {
        const auto* A = bodyAt(o);
        const bool aMonster = (A->layer & monsterLayer) != 0;
        for (std::size_t i = 0; i < slots; ++i) {
            const auto slotB = static_cast<std::int32_t>(i);
            const auto* B = slotB == o ? nullptr : bodyAt(slotB);
            if (!B || B->isLogicUnit || (aMonster && (B->layer & monsterLayer) != 0)) continue;
            if (!rapid) {
                test(o, -1, slotB, -1);
                continue;
            }
            const std::int32_t na = subs(o), nb = subs(slotB);
            const std::int64_t key = PhysicWorld::GetCollisionPair(A->id, B->id);
            for (std::int32_t a = -1; a < na && !decided.contains(key); ++a)
                for (std::int32_t b = -1; b < nb && !decided.contains(key); ++b) test(o, a, slotB, b);
        }
    }
}

}  // namespace wc::GameClient
