/*
 * Logs at construction; copying the exception writes no second line.
 */
#include "script/LuaException.h"

#include "script/BridgeLog.h"

namespace wc {

LuaException::LuaException(const std::string& message) : std::runtime_error(message) {
    BridgeLog::LuaLog(1, message);
}

}  // namespace wc
