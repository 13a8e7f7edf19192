/*
 * Passes script text to the script manager's Lua state as raw bytes and takes an empty error
 * string as success; without a manager it returns false.
 */
#include "platform/RunChunk.h"

#include <span>
#include <string>

#include "script/LuaScriptMgr.h"

namespace wc {

bool RunChunk(std::string_view text, std::string_view chunkName) {
    if (!LuaScriptMgr::mInstance) return false;
    std::string err;
    LuaScriptMgr::mInstance->lua->LuaLoadBuffer(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()), chunkName,
        err);
    return err.empty();
}

}  // namespace wc
