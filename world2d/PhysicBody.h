#pragma once
// The body core shared by both world variants: the per-body records, the
// derived state, one step of motion (follow, orbit, quadratic Bezier path,
// straight line), the sub-positions a fast body leaves along its path, the
// grid cells a position occupies, the overlap test and the finished-motion
// report. The storage differs between the variants (a plain value record,
// or a record that also keeps its own sub-position list), so the core is a
// template on the follow record and the variant adds its storage around it.
//
// Widths follow the batch protocol: int is 32-bit, float 32-bit IEEE.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace wc::GameClient {

struct float2 {
    float x = 0, y = 0;
    friend bool operator==(const float2&, const float2&) = default;
};
struct float3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const float3&, const float3&) = default;
};
// A grid entry: x the cell key, y the body id, z the sub-position index
// (-1 for the body's own position).
struct int3 {
    std::int32_t x = 0, y = 0, z = 0;
};

enum class Shape : std::int32_t { Circle = 0, Rectangle = 1 };
enum class MoveType : std::int32_t { Line = 0, Bezier = 1, Circle = 2 };

// The tween record written by the tween command; no step reads it.
struct TweenPosition {
    float2 startPos;
    bool isTweening = false;
    float2 targetPos;
    std::int32_t followID = 0;
    bool done = false;
    std::int32_t callbackId = 0;
    std::int32_t tweenType = 0;  // the toolkit's easing selector, by value
    float currentTime = 0;
    float druation = 0;
    bool bezier = false;
    float2 t1;
    float2 t2;
};

struct FollowTarget {
    bool follow = false;
    std::int32_t targetID = 0;
    bool absPos = false;
    float2 targetPos;
    float2 posOffset;
    void Reset() { follow = false; }
};
// The main-thread world's follow record: the same fields and meaning.
struct FollowTargetFloatNoTorv : FollowTarget {};

// The per-body area-of-interest record (not the tracker singleton).
struct Aoi {
    bool check = false;
    bool isIn = false;
    float radius = 0;
    std::int32_t callbackID = 0;
    std::int32_t roleId = 0;
    void Reset() {
        check = false;
        radius = -1;
        callbackID = -1;
        roleId = -1;
    }
};

struct CircleMoveStruct {
    float2 centerPos;
    float circlePeriod = 0;  // seconds per lap
    float circleRadius = 0;
    std::int32_t luaObjID = 0;
    std::int32_t callbackID = 0;  // negative: no callback
    float startAngle = 0;         // radians
    float moveDir = 0;            // sign: direction; size: turns per period
    bool finishedOnce = false;
    float timePassed = 0;

    void Init(float radius, float2 center, float period, float start, float dir, std::int32_t luaID,
              std::int32_t callback) {
        circleRadius = radius;
        centerPos = center;
        circlePeriod = period;
        startAngle = start;
        moveDir = dir;
        luaObjID = luaID;
        callbackID = callback;
        timePassed = 0;
    }

    float2 UpdatePos(float dt) {
        float t = 0;
        // A period that is not positive (zero, negative or NaN) would make
        // the remainder and the angle NaN: such an orbit holds its start
        // angle and never completes a lap.
        if (circlePeriod > 0) {
            const float old = timePassed;
            t = std::fmod(old + dt, circlePeriod);
            if (std::isnan(t)) t = 0;
            timePassed = t;
            if (old > 0 && t <= dt) finishedOnce = true;
        } else {
            timePassed = 0;
        }
        float angle = startAngle;
        if (circlePeriod > 0) angle = startAngle + t / circlePeriod * 6.2831855f * moveDir;
        return {centerPos.x + circleRadius * std::cos(angle), centerPos.y + circleRadius * std::sin(angle)};
    }
};

struct BezierMoveStruct {
    float2 startPos;
    float2 endPos;
    float2 controlPos1;
    std::int32_t luaObjID = 0;
    std::int32_t targetID = 0;  // stored, not used by the motion
    float timePassed = 0;
    float bezierPeriod = 0;  // seconds for the whole path
    bool finished = false;
    std::int32_t callbackID = 0;  // negative: no callback, or already reported

    void Init(float2 start, float2 end, float controlXFactor, float controlYFactor, float speed,
              std::int32_t luaID, std::int32_t callback, std::int32_t target) {
        startPos = start;
        endPos = end;
        const float dx = end.x - start.x, dy = end.y - start.y;
        controlPos1 = {start.x + dx * controlXFactor - dy * controlYFactor,
                       start.y + dy * controlXFactor + dx * controlYFactor};
        bezierPeriod = std::sqrt(dx * dx + dy * dy) / speed;
        timePassed = 0;
        finished = false;
        luaObjID = luaID;
        callbackID = callback;
        targetID = target;
    }

    static float2 Bezier(float t, float2 p0, float2 p1, float2 p2) {
        const float u = 1 - t;
        return {u * u * p0.x + 2 * t * u * p1.x + t * t * p2.x, u * u * p0.y + 2 * t * u * p1.y + t * t * p2.y};
    }

    float2 UpdatePos(float dt) {
        timePassed += dt;
        float t = timePassed / bezierPeriod;
        // A period that is not positive (a zero-length path, a negative
        // speed, 0/0 for a zero-length path at speed 0) lands on the end.
        if (!(bezierPeriod > 0) || !(t < 1)) {
            if (std::isnan(t) && bezierPeriod > 0) t = 0;  // NaN time on a real path: stay
            else {
                finished = true;
                t = 1;
            }
        }
        return Bezier(t, startPos, controlPos1, endPos);
    }
};

// Cells of 2 world units; keys are ((cx & 0xFFFF) << 16) | (cy & 0xFFFF),
// built in unsigned arithmetic, so rows below y = 0 keep their own keys and
// far-apart cells may share a key (the pair test is exact, so sharing only
// costs a test).
inline constexpr float kInvGridSize = 0.5f;
// A body whose positions cover more cells than this is paired by a direct
// test against every body instead of through the grid (the pair set is the
// same; the grid would need one entry per cell).
inline constexpr double kMaxCellsPerBody = 4096;
// At most this many parts per move: a move across the whole float range
// with a tiny body would otherwise ask for more points than memory holds.
// A body that moves more than 64 of its widths in one step is tested at
// 63 evenly spaced points.
inline constexpr double kMaxSubPositions = 64;

inline std::int32_t GetIDPair(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(x & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(y & 0xFFFF));
}

// A finite float: NaN keeps `fallback`, infinities saturate.
inline float Settle(float v, float fallback) {
    if (std::isnan(v)) return fallback;
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
    return v;
}

// Appends the points dividing the move old -> now into n equal parts, both
// ends excluded, when the move is at least twice the body's width.
void AppendSubPositions(float2 old, float2 now, float sizeX, std::vector<float2>& out);

template <class Follow>
struct PhysicBody {
    // The fields every step reads come first, so that a step over many
    // bodies touches as few cache lines per body as a plain loop would.
    std::int32_t id = 0;
    float2 pos;
    float2 velocity;  // what straight-line motion applies; copied from speed after each move
    float3 speed;     // (vx, vy, length) as last set by a command
    MoveType moveType = MoveType::Line;
    bool isLogicUnit = false;  // moves and reports, occupies no cell, never collides
    Follow followTarget;
    Shape shape = Shape::Circle;
    float radius = 0;
    float2 size;  // half extents; a circle's is (radius, radius)
    std::int32_t layer = 0;
    float mass = 0;
    float invMass = 0;
    CircleMoveStruct circleMove;
    BezierMoveStruct bezierMove;
    TweenPosition animationPos;
    Aoi aoi;
    bool isTrigger = false;
    bool isStatic = false;
    bool ghost = false;
    float gravity = 0;

    // Derived state; never sets isLogicUnit back to false.
    void Init() {
        gravity = 0;
        invMass = (isStatic || mass == 0) ? 0 : 1 / mass;
        followTarget.follow = false;
        aoi.Reset();
        MarkLogicBySize();
    }
    // The size part of Init: a circle's size is its radius; a circle of
    // radius <= 0, or a rectangle with both half extents <= 0, is logic-only.
    void MarkLogicBySize() {
        if (shape == Shape::Circle) {
            size = {radius, radius};
            if (radius <= 0) isLogicUnit = true;
        } else if (shape == Shape::Rectangle) {
            if (size.x <= 0 && size.y <= 0) isLogicUnit = true;
        }
    }
    void SetSpeed(float vx, float vy) { speed = {vx, vy, std::sqrt(vx * vx + vy * vy)}; }

    // One step of motion. The new position never holds NaN: a coordinate
    // that would is kept, an infinite one saturates.
    void ApplyPosSimple(float dt) {
        float2 next;
        if (followTarget.follow && followTarget.absPos) {
            next = {followTarget.targetPos.x + followTarget.posOffset.x,
                    followTarget.targetPos.y + followTarget.posOffset.y};
        } else if (moveType == MoveType::Line) {
            next = {pos.x + velocity.x * dt, pos.y + velocity.y * dt};
        } else if (moveType == MoveType::Circle || moveType == MoveType::Bezier) {
            next = CurvedMove(dt);
        } else {
            return;
        }
        // x - x is 0 for a finite x and NaN otherwise: one test for both.
        if ((next.x - next.x) + (next.y - next.y) == 0) [[likely]] {
            pos = next;
            return;
        }
        pos = {Settle(next.x, pos.x), Settle(next.y, pos.y)};
    }

    [[gnu::noinline]] float2 CurvedMove(float dt) {
        if (moveType == MoveType::Circle) return circleMove.UpdatePos(dt);
        const float2 next = bezierMove.UpdatePos(dt);
        if (bezierMove.finished) isLogicUnit = false;
        return next;
    }

    // The cell span of position p: first cell (low 16 bits of each
    // coordinate) and the number of columns and rows (0 when none).
    struct CellSpan {
        std::int32_t cx0 = 0, cy0 = 0;
        double cols = 0, rows = 0;
        double count() const { return cols * rows; }
    };
    CellSpan CellsOf(float2 p) const {
        CellSpan c;
        if (isLogicUnit) return c;
        const double x0 = std::floor((static_cast<double>(p.x) - size.x) * kInvGridSize);
        const double x1 = std::ceil((static_cast<double>(p.x) + size.x) * kInvGridSize);
        const double y0 = std::floor((static_cast<double>(p.y) - size.y) * kInvGridSize);
        const double y1 = std::ceil((static_cast<double>(p.y) + size.y) * kInvGridSize);
        if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return c;
        c.cols = x1 - x0;
        c.rows = y1 - y0;
        // Only the low 16 bits of a cell coordinate reach the key.
        c.cx0 = static_cast<std::int32_t>(std::fmod(x0, 65536.0));
        c.cy0 = static_cast<std::int32_t>(std::fmod(y0, 65536.0));
        return c;
    }
    // Calls emit(key) for every cell of the span, x outer and y inner.
    template <class Emit> static void EmitCells(const CellSpan& c, Emit&& emit) {
        const int cols = static_cast<int>(c.cols), rows = static_cast<int>(c.rows);
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j) emit(static_cast<std::uint32_t>(GetIDPair(c.cx0 + i, c.cy0 + j)));
    }
    // Every cell of position p; false (nothing emitted) when p alone covers
    // too many cells for the grid. A logic-only body occupies nothing.
    template <class Emit> bool ForEachCell(float2 p, Emit&& emit) const {
        const CellSpan c = CellsOf(p);
        if (c.count() > kMaxCellsPerBody) return false;
        EmitCells(c, emit);
        return true;
    }

    // Cell entries (key, id, sub) of position p, to `monsters` when the body
    // carries the monster bit, else to `others`.
    bool UpdateGridInternal(std::vector<int3>& others, std::vector<int3>& monsters, float2 p, std::int32_t sub,
                            std::int32_t monsterLayer) const {
        std::vector<int3>& list = (layer & monsterLayer) != 0 ? monsters : others;
        return ForEachCell(p, [&](std::uint32_t key) { list.push_back(int3{static_cast<std::int32_t>(key), id, sub}); });
    }

    // Overlap of A placed at pa and B at pb; touching overlaps.
    static bool CheckOverlap(float2 pa, float2 pb, const PhysicBody& A, const PhysicBody& B) {
        const float dx = std::fabs(pa.x - pb.x), dy = std::fabs(pa.y - pb.y);
        if (A.shape == Shape::Circle && B.shape == Shape::Circle) {
            const float r = A.radius + B.radius;
            return r * r >= dx * dx + dy * dy;
        }
        if (A.shape == Shape::Rectangle && B.shape == Shape::Rectangle)
            return dx <= A.size.x + B.size.x && dy <= A.size.y + B.size.y;
        const PhysicBody* rect = nullptr;
        const PhysicBody* circle = nullptr;
        if (A.shape == Shape::Rectangle && B.shape == Shape::Circle) rect = &A, circle = &B;
        else if (A.shape == Shape::Circle && B.shape == Shape::Rectangle) rect = &B, circle = &A;
        else return false;
        const float ex = std::max(dx - rect->size.x, 0.0f), ey = std::max(dy - rect->size.y, 0.0f);
        return ex * ex + ey * ey <= circle->radius * circle->radius;
    }
    static bool CheckOverlap(const PhysicBody& A, const PhysicBody& B) { return CheckOverlap(A.pos, B.pos, A, B); }

    // Finished-motion report: (callbackID, luaObjID) appended; true when the
    // body changed.
    [[gnu::noinline]] bool CheckCallBack(std::vector<std::int32_t>& list) {
        if (moveType == MoveType::Circle) {
            if (circleMove.finishedOnce && circleMove.callbackID >= 0) {
                list.push_back(circleMove.callbackID);
                list.push_back(circleMove.luaObjID);
                circleMove.finishedOnce = false;
                return true;
            }
        } else if (moveType == MoveType::Bezier) {
            if (bezierMove.finished && bezierMove.callbackID >= 0) {
                list.push_back(bezierMove.callbackID);
                list.push_back(bezierMove.luaObjID);
                bezierMove.callbackID = -1;
                return true;
            }
        }
        return false;
    }
};

// The job world's value record.
struct PhysicObj : PhysicBody<FollowTarget> {
    struct SubRange {
        std::int32_t first = 0, end = 0;
    };
    // Motion, then the sub-positions of the move appended to `subList` and
    // the body's range recorded in `subMap` (also when no point was added).
    template <class Map>
    void ApplyPos(float dt, std::int32_t bodyId, std::vector<float2>& subList, Map& subMap) {
        const float2 old = pos;
        ApplyPosSimple(dt);
        if (size.x <= 0.000001f) return;
        const auto first = static_cast<std::int32_t>(subList.size());
        AppendSubPositions(old, pos, size.x, subList);
        subMap[bodyId] = SubRange{first, static_cast<std::int32_t>(subList.size())};
    }
};

// The main-thread world's body: the same fields, and its own list of the
// sub-positions of its last move.
struct alignas(64) PhysicObjFloatNoTorv : PhysicBody<FollowTargetFloatNoTorv> {
    std::vector<float2> dummyPhysicsObjPos;

    // Motion; with `rapid`, the sub-positions of the move replace the list.
    void ApplyPos(float dt, bool rapid) {
        const float2 old = pos;
        ApplyPosSimple(dt);
        if (!rapid || !(size.x > 0.000001f)) return;
        dummyPhysicsObjPos.clear();
        AppendSubPositions(old, pos, size.x, dummyPhysicsObjPos);
    }
};

}  // namespace wc::GameClient
