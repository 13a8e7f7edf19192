/*
 * Runs the tracker's per-frame pass over raw pointers to the entities held in mEntityMap. OnUpdate
 * first settles what earlier frames left, the hot pairs and the interest lists, then sorts the
 * entities into moving and still ones and pairs them again. The mode bits link the steps: Hot and
 * Interest keep a marker out of new pairing, and Move limits the work to pairs where something
 * changed. An entity must stay in memory as long as a pair or list names it.
 */
#include "world2d/Aoi.h"

#include <algorithm>

#include "script/LuaFunction.h"

namespace wc {

Aoi::Aoi() { InitRadis(20, 24); }

Aoi& Aoi::GetInstance() {
    static Aoi instance;
    return instance;
}

// The tables hold squared radii. With 20 and 24 they hold 400, 576 and 1000; the hot factor scales
// the square, so the hot ring ends at about 31.6.
void Aoi::InitRadis(float enter, float leave) {
    mDefaultEnterRadis = enter;
    mDefaultLeaveRadis = leave;
    mHotFactor = 2.5f;
    // Six zeros, then each type's value inserted at its own index: indexes
    // 1..9 hold the value, 0 and 10..14 hold 0.
    auto build = [](float value) {
        std::vector<float> list(6, 0.0f);
        for (int v = 1; v <= 9; ++v) list.insert(list.begin() + v, value);
        return list;
    };
    mAoiEnterRadis2List = build(enter * enter);
    mAoiLeaveRadis2List = build(leave * leave);
    mHotRadis2List = build(enter * enter * mHotFactor);
    // FlushInterestEntity checks only watchers marked Move, so this makes the new leaving radius
    // count for existing lists.
    for (auto& [key, e] : mEntityMap)
        if (e->isWatcher) e->mode |= Move;
}

// The fallback serves only types outside the table. A type whose entry is 0 can neither enter nor
// become hot, as no squared distance is below 0.
float Aoi::TableEntry(const std::vector<float>& list, AoiType type, float fallback) {
    const auto i = static_cast<std::int32_t>(type);
    return (i >= 0 && static_cast<std::size_t>(i) < list.size()) ? list[static_cast<std::size_t>(i)] : fallback;
}
float Aoi::GetEnterRadis2(AoiType t) const {
    return TableEntry(mAoiEnterRadis2List, t, mDefaultEnterRadis * mDefaultEnterRadis);
}
float Aoi::GetLeaveRadis2(AoiType t) const {
    return TableEntry(mAoiLeaveRadis2List, t, mDefaultLeaveRadis * mDefaultLeaveRadis);
}
float Aoi::GetHotRadis2(AoiType t) const {
    return TableEntry(mHotRadis2List, t, mDefaultEnterRadis * mDefaultEnterRadis * mHotFactor);
}

// Returns the squared distance, to be compared with squared radii only.
float Aoi::Dist(const Entity& a, const Entity& b) {
    const float dx = a.curPos.x - b.curPos.x, dy = a.curPos.y - b.curPos.y;
    return dx * dx + dy * dy;
}

void Aoi::OnUpdate() {
    if (!mEnabled) return;
    FlushPair();
    FlushInterestEntity();
    // Must follow both flushes: it clears the Move bits that FlushInterestEntity reads, and it
    // takes in the markers they have just released.
    DistributeEntity();
    // Still watchers are not paired with still markers, since their distance has not changed. When
    // several watchers are near enough, the first one tried gets the marker.
    GenPairList(mStaticWatcher, mMoveMarker);
    GenPairList(mMoveWatcher, mStaticMarker);
    GenPairList(mMoveWatcher, mMoveMarker);
}

void Aoi::FlushPair() {
    // Walks backwards so that erasing an entry does not skip the next one.
    for (std::size_t i = mHotEntityPair.size(); i-- > 0;) {
        EntityPair& p = mHotEntityPair[i];
        bool drop = p.watcher->version != p.watcherVersion || p.marker->version != p.markerVersion ||
                    (p.marker->mode & Interest) != 0;
        if (!drop) {
            const float d = Dist(*p.watcher, *p.marker);
            if (d > GetHotRadis2(p.marker->type)) {
                drop = true;
            } else if (d < GetEnterRadis2(p.marker->type)) {
                AddToInterestList(p.watcher, p.marker);
                drop = true;
            }
        }
        if (drop) {
            p.marker->mode &= ~Hot;
            mHotEntityPair.erase(mHotEntityPair.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void Aoi::FlushInterestEntity() {
    for (auto& [watcher, markers] : mWatcherInterestMap) {
        if ((watcher->mode & Move) == 0) continue;
        mTmpDelList2.clear();
        // Leaving takes a larger distance than entering, which stops flicker at the edge: a marker
        // at 22 (484) stays in, since 484 is under 576. Erasing waits until this loop is done, as
        // it would invalidate the iteration.
        for (Entity* m : markers)
            if (Dist(*watcher, *m) > GetLeaveRadis2(m->type)) {
                DelFromInterestList(watcher, m);
                mTmpDelList2.push_back(m);
            }
        for (Entity* m : mTmpDelList2) markers.erase(std::find(markers.begin(), markers.end(), m));
    }
}

void Aoi::DistributeEntity() {
    mStaticWatcher.clear();
    mMoveWatcher.clear();
    mStaticMarker.clear();
    mMoveMarker.clear();
    for (auto& [key, e] : mEntityMap) {
        if (e->isWatcher) {
            if (e->mode & Move) {
                mMoveWatcher.push_back(e.get());
                e->mode &= ~Move;
            } else {
                // A marker that is hot or of interest goes into no list and keeps its Move bit
                // until it is free again.
                mStaticWatcher.push_back(e.get());
            }
        } else if ((e->mode & (Hot | Interest)) == 0) {
            if (e->mode & Move) {
                mMoveMarker.push_back(e.get());
                e->mode &= ~Move;
            } else {
                mStaticMarker.push_back(e.get());
            }
        }
    }
}

void Aoi::GenPairList(const std::vector<Entity*>& watchers, const std::vector<Entity*>& markers) {
    for (Entity* w : watchers)
        for (Entity* m : markers) GenPair(w, m);
}

void Aoi::GenPair(Entity* watcher, Entity* marker) {
    const float d = Dist(*watcher, *marker);
    if (d < GetEnterRadis2(marker->type)) AddToInterestList(watcher, marker);
    else if (d < GetHotRadis2(marker->type)) AddToHotList(watcher, marker);
}

void Aoi::Report(const std::map<AoiType, LuaFunctionPtr>& scripts, const std::map<AoiType, aoiDelegate>& hosts,
                 const Entity& marker) {
    auto s = scripts.find(marker.type);
    if (s != scripts.end() && s->second && s->second->IsAlive())
        s->second->Call(static_cast<double>(static_cast<std::int32_t>(marker.type)), static_cast<double>(marker.typeId));
    auto h = hosts.find(marker.type);
    if (h != hosts.end() && h->second) h->second(marker.type, marker.typeId);
}

void Aoi::AddToInterestList(Entity* watcher, Entity* marker) {
    // A marker is in at most one watcher's interest list.
    if (marker->mode & Interest) return;
    marker->mode |= Interest;
    auto it = std::find_if(mWatcherInterestMap.begin(), mWatcherInterestMap.end(),
                           [&](const auto& e) { return e.first == watcher; });
    if (it == mWatcherInterestMap.end()) {
        mWatcherInterestMap.emplace_back(watcher, std::vector<Entity*>{});
        // emplace_back may reallocate, so the iterator is taken anew.
        it = std::prev(mWatcherInterestMap.end());
    }
    it->second.push_back(marker);
    Report(mEnterCallBackMap, mEnterCallBackDelegateMap, *marker);
}

// Clears the bit and reports; the caller must remove the marker from the watcher's list itself.
void Aoi::DelFromInterestList(Entity*, Entity* marker) {
    marker->mode &= ~Interest;
    Report(mLeaveCallBackMap, mLeaveCallBackDelegateMap, *marker);
}

void Aoi::AddToHotList(Entity* watcher, Entity* marker) {
    marker->mode |= Hot;
    // The versions are stored as they are now; a later change in either entity makes FlushPair
    // drop the pair.
    mHotEntityPair.push_back({watcher, marker, watcher->version, marker->version});
}

}  // namespace wc
