/*
 * Reads one flat batch of numbers and turns each record into changes on a world's bodies, filters
 * or role positions. Decode picks a case by opcode, reads that record's operands in order, then
 * either calls a world method or looks the body up by id and writes to it. The longer body changes
 * live in static helpers that take plain values, so they work without a batch too. The read
 * position belongs to the static readers of the base, not to the world, so nested loops and cases
 * all advance the same position. Commands take effect in batch order, and later ones see what
 * earlier ones wrote.
 */
#pragma once
// The world batch and the host commands, applied the same way by both body
// worlds: one decoder and one set of command rules, over any world that
// offers Find, AddBody, RemoveBody, AddFilter and SetRoleAoiPos.
#include <cstdint>

#include "world2d/PhysicWorld.h"
#include "world2d/PhysicWorldFloatNoTorv.h"

namespace wc::GameClient {

// The base doesn't depend on World, so its readers are found by unqualified name inside the
// template. Everything here is static and the world is passed in, so no instance is needed. Names
// such as World::Body do depend on the parameter and need typename.
template <class World> struct WorldCommands : PhysicWorld::PhysicCommandBase {
    using Shape = PhysicWorld::Shape;

    // The fields of a body the add command makes (the record starts empty).
    static void NewBody(typename World::Body& b, std::int32_t id, float2 pos, Shape shape, float radius, float width,
                        float height, std::int32_t layer, float mass) {
        b.id = id;
        b.pos = pos;
        b.shape = shape;
        b.radius = radius;
        b.size = {width, height};
        b.layer = layer;
        b.mass = mass;
        // Init comes last so that it runs on the completed shape, size, layer and mass. The
        // trigger and static flags and the speed aren't set here and keep what the record started
        // with; UpdateProp can set them afterwards.
        b.Init();
    }
    // Overwrites the whole set of properties at once, so a caller that wants to change one must
    // pass the current values of the others. The layer isn't among them and isn't assigned here.
    // An unknown id leaves the world unchanged.
    static void UpdateProp(World& w, std::int32_t id, float2 pos, Shape shape, float radius, float width,
                           float height, float mass, bool isTrigger, bool isStatic, float2 speed) {
        typename World::Body* b = w.Find(id);
        if (!b) return;
        b->pos = pos;
        b->shape = shape;
        b->radius = radius;
        b->size = {width, height};
        b->mass = mass;
        b->isTrigger = isTrigger;
        b->isStatic = isStatic;
        b->SetSpeed(speed.x, speed.y);
        // Run again after the writes, since shape, size and mass may all have changed.
        b->Init();
    }
    static void SingleMove(World& w, std::int32_t id, float2 s) {
        if (typename World::Body* b = w.Find(id)) {
            b->SetSpeed(s.x, s.y);
            // Writes velocity as well as calling SetSpeed, unlike the move-many command in Decode,
            // which only calls SetSpeed.
            b->velocity = s;
        }
    }
    static void CircleMove(World& w, std::int32_t id, float radius, float period, float2 center, float startAngle,
                           float moveDir, std::int32_t luaID, std::int32_t callbackID) {
        typename World::Body* b = w.Find(id);
        if (!b) return;
        // Assigning a fresh struct first means nothing from an earlier circle move carries over,
        // even in fields that Init might leave alone.
        b->circleMove = CircleMoveStruct{};
        // A body has one moveType, so the last path command wins: a circle move followed by a
        // bezier move in one batch leaves the type at Bezier.
        b->moveType = MoveType::Circle;
        b->circleMove.Init(radius, center, period, startAngle, moveDir, luaID, callbackID);
    }
    // Same pattern as CircleMove: look up, reset the path state, select the type, then Init. The
    // start point is passed in rather than taken from the body, and b->pos isn't changed here.
    static void BezierMove(World& w, std::int32_t id, float2 start, float2 end, float cx, float cy, float speed,
                           std::int32_t luaID, std::int32_t callbackID, std::int32_t targetID) {
        typename World::Body* b = w.Find(id);
        if (!b) return;
        b->bezierMove = BezierMoveStruct{};
        b->moveType = MoveType::Bezier;
        b->isLogicUnit = true;  // no collisions until the path has finished
        b->bezierMove.Init(start, end, cx, cy, speed, luaID, callbackID, targetID);
    }

    // The batch at stack slot 2: count, then count commands (stopping at the
    // array's end); an opcode outside 0..18 is skipped on its own.
    static void Decode(World& w) {
        using Op = PhysicWorldFloatNoTorv::PhysicCommandFloatNoTorv::PhysicWorldFloatCommand;
        // Must come before any read; when it returns false, nothing is read and the world is
        // untouched.
        if (!Begin()) return;
        const std::int32_t n = GetNextInt();
        // A count of zero or less runs no commands. More is tested before each opcode, so a count
        // larger than the data ends the loop early.
        for (std::int32_t c = 0; c < n && More(); ++c) {
            // An opcode outside the enumeration is consumed alone, like any other.
            switch (static_cast<Op>(GetNextInt())) {
                case Op::PhysicCommandAdd: {
                    // Operands go into named locals because initialisers in a declaration run left
                    // to right, while the evaluation order of function arguments is unspecified.
                    // Reading them inside the AddBody call could swap fields, for example radius
                    // and width.
                    const std::int32_t id = GetNextInt();
                    const float2 p = GetNextFloat2();
                    const auto shape = static_cast<Shape>(GetNextInt());
                    const float radius = GetNextFloat(), width = GetNextFloat(), height = GetNextFloat();
                    const std::int32_t layer = GetNextInt();
                    const float mass = GetNextFloat();
                    w.AddBody(id, p, shape, radius, width, height, layer, mass);
                    break;
                }
                case Op::PhysicCommandUpdateProp: {
                    const std::int32_t id = GetNextInt();
                    const float2 p = GetNextFloat2();
                    const auto shape = static_cast<Shape>(GetNextInt());
                    // Mass follows height directly here, whereas the add record has the layer
                    // between them. The two layouts aren't interchangeable: reading a layer here
                    // would shift every later operand by one.
                    const float radius = GetNextFloat(), width = GetNextFloat(), height = GetNextFloat(),
                                mass = GetNextFloat();
                    const bool isTrigger = GetNextBool(), isStatic = GetNextBool();
                    const float2 v = GetNextFloat2();
                    UpdateProp(w, id, p, shape, radius, width, height, mass, isTrigger, isStatic, v);
                    break;
                }
                case Op::PhysicCommandRemove:
                    w.RemoveBody(GetNextInt());
                    break;
                case Op::PhysicCommandUpdateSingleMove: {
                    const std::int32_t id = GetNextInt();
                    SingleMove(w, id, GetNextFloat2());
                    break;
                }
                case Op::PhysicCommandFollowTarget: {
                    const std::int32_t id = GetNextInt(), target = GetNextInt();
                    const bool absPos = GetNextBool();
                    const float2 off = GetNextFloat2();
                    // The lookup comes after all operands are read, here and in the other cases.
                    // If it came first and skipped the reads for an unknown id, the leftover
                    // operands would be taken for opcodes. The target id is stored without being
                    // looked up.
                    if (typename World::Body* b = w.Find(id)) {
                        b->followTarget.targetID = target;
                        b->followTarget.follow = true;
                        b->followTarget.absPos = absPos;
                        b->followTarget.posOffset = off;
                    }
                    break;
                }
                case Op::PhysicCommandTweenTo: {
                    const std::int32_t id = GetNextInt();
                    const float2 target = GetNextFloat2();
                    const float duration = GetNextFloat();
                    const std::int32_t tweenType = GetNextInt();
                    const bool bezier = GetNextBool();
                    const float2 t1 = GetNextFloat2(), t2 = GetNextFloat2();
                    const std::int32_t callbackId = GetNextInt(), followID = GetNextInt();
                    if (typename World::Body* b = w.Find(id)) {
                        TweenPosition& a = b->animationPos;
                        // The start is the position at the moment this command is decoded. If a
                        // body at (0, 0) gets an update to (5, 0) and then a tween in the same
                        // batch, the tween starts from (5, 0).
                        a.startPos = b->pos;
                        a.isTweening = true;
                        a.targetPos = target;
                        a.followID = followID;
                        a.done = false;
                        a.callbackId = callbackId;
                        a.tweenType = tweenType;
                        // Time and the done flag are reset together, so a new tween replaces one
                        // that is running or finished instead of continuing it.
                        a.currentTime = 0;
                        a.druation = duration;
                        a.bezier = bezier;
                        a.t1 = t1;
                        a.t2 = t2;
                    }
                    break;
                }
                case Op::PhysicCommandChangeTrigger: {
                    const std::int32_t id = GetNextInt();
                    const bool on = GetNextBool();
                    if (typename World::Body* b = w.Find(id)) b->isTrigger = on;
                    break;
                }
                case Op::PhysicCommandChangeGhost: {
                    const std::int32_t id = GetNextInt();
                    const bool on = GetNextBool();
                    if (typename World::Body* b = w.Find(id)) b->ghost = on;
                    break;
                }
                case Op::PhysicCommandChangeGravity: {
                    const std::int32_t id = GetNextInt();
                    const float g = GetNextFloat();
                    if (typename World::Body* b = w.Find(id)) b->gravity = g;
                    break;
                }
                case Op::PhysicCommandUpdatePos: {
                    const std::int32_t id = GetNextInt();
                    const float2 p = GetNextFloat2();
                    // Only the position is written; speed, path and tween state stay as they are.
                    if (typename World::Body* b = w.Find(id)) b->pos = p;
                    break;
                }
                case Op::PhysicAddFilter: {
                    const std::int32_t a = GetNextInt(), b = GetNextInt();
                    // The pair is turned into a single filter value by PhysicWorld for both kinds
                    // of world, so they share one encoding.
                    w.AddFilter(PhysicWorld::GetFilter(a, b));
                    break;
                }
                case Op::PhysicUpdateAOI: {
                    const std::int32_t role = GetNextInt();
                    const float x = GetNextFloat(), y = GetNextFloat(), z = GetNextFloat();
                    // Keyed by role rather than by body id, so there is no body lookup in this
                    // case.
                    w.SetRoleAoiPos(role, {x, y, z});
                    break;
                }
                case Op::PhysicCheckAOI: {
                    const std::int32_t id = GetNextInt(), callback = GetNextInt();
                    if (typename World::Body* b = w.Find(id)) {
                        // Turns checking on and sets the callback only; the radius comes from the
                        // separate fixed AOI command.
                        b->aoi.check = true;
                        b->aoi.callbackID = callback;
                    }
                    break;
                }
                case Op::PhysicSetPick: {  // pick: pid, count, ids
                    const std::int32_t pid = GetNextInt(), count = GetNextInt();
                    for (std::int32_t k = 0; k < count && More(); ++k) {
                        // The id is read inside the condition, so it is consumed even when no body
                        // matches and the next pass starts on the next id. Picked bodies are
                        // marked as already in, with pid as their role.
                        if (typename World::Body* b = w.Find(GetNextInt())) {
                            b->aoi.check = true;
                            b->aoi.isIn = true;
                            b->aoi.roleId = pid;
                        }
                    }
                    break;
                }
                case Op::PhysicCommandUpdateMove: {  // move many: count, (id, vx, vy) each
                    const std::int32_t count = GetNextInt();
                    for (std::int32_t k = 0; k < count && More(); ++k) {
                        const std::int32_t id = GetNextInt();
                        const float vx = GetNextFloat(), vy = GetNextFloat();
                        // With count 2 and the triples (7, 1, 0) and (9, 0, 2), a missing body 7
                        // is passed over and body 9 still gets speed (0, 2), because each triple
                        // is read in full before the lookup.
                        if (typename World::Body* b = w.Find(id)) b->SetSpeed(vx, vy);
                    }
                    break;
                }
                case Op::PhysicSetFixedAOI: {
                    const std::int32_t id = GetNextInt();
                    const float r = GetNextFloat();
                    if (typename World::Body* b = w.Find(id)) b->aoi.radius = r;
                    break;
                }
                case Op::PhysicSetMass: {
                    const std::int32_t id = GetNextInt();
                    const float m = GetNextFloat();
                    if (typename World::Body* b = w.Find(id)) {
                        b->mass = m;
                        // A mass change goes through Init, as in NewBody and UpdateProp; a bare
                        // write to mass would skip that step.
                        b->Init();
                    }
                    break;
                }
                case Op::PhysicSetCircleMove: {
                    const std::int32_t id = GetNextInt();
                    const float radius = GetNextFloat(), period = GetNextFloat();
                    const float2 center = GetNextFloat2();
                    const float startAngle = GetNextFloat(), moveDir = GetNextFloat();
                    const std::int32_t callback = GetNextInt();
                    // This record has no separate luaID, so the body's own id is passed in its
                    // place. The bezier record below does carry one.
                    CircleMove(w, id, radius, period, center, startAngle, moveDir, id, callback);
                    break;
                }
                case Op::PhysicSetBezierMove: {
                    const std::int32_t id = GetNextInt();
                    const float2 start = GetNextFloat2(), end = GetNextFloat2();
                    const float cx = GetNextFloat(), cy = GetNextFloat(), speed = GetNextFloat();
                    const std::int32_t luaID = GetNextInt(), callback = GetNextInt(), target = GetNextInt();
                    BezierMove(w, id, start, end, cx, cy, speed, luaID, callback, target);
                    break;
                }
                default:
                    // For example, if 40 is followed by 7, the 40 is dropped and 7 is dispatched
                    // as an opcode. Each skipped value also uses up one of the n commands, so
                    // commands at the end of the batch may not be reached.
                    break;  // consumed alone: what follows is read as the next opcode
            }
        }
}
};

}  // namespace wc::GameClient
