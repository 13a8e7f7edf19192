#pragma once
// Script functions held by toolkit objects (listeners, sprites, textures,
// widgets, the event cameras' touch callback).
#include "script/LuaFunction.h"
#include "script/LuaValue.h"

namespace wc {

// Stores `fn` in a holder: the function it replaces is released when the
// holder was its only owner, so reassigning never leaks a reference and a
// function another holder keeps stays callable. nullptr empties the slot.
inline void ReplaceScriptFunction(LuaFunctionPtr& slot, LuaFunctionPtr fn) {
    if (slot == fn) return;
    LuaFunctionPtr old = std::move(slot);
    slot = std::move(fn);
    if (old && old.use_count() == 1 && old->IsAlive()) old->Dispose();
}

}  // namespace wc
