#pragma once
// Every text a binding function writes to the log. Failures of binding
// functions never become Lua errors: they are logged at the error level on
// the bridge's script channel (through LuaDLL's logging failure calls) and
// the function returns no results.
#include <string>
#include <string_view>

namespace wc::bind {

struct Texts {
    // No signature takes the given argument count ({0}: full class name, {1}: function name).
    static constexpr std::string_view kInvalidArguments = "invalid arguments to method: {0}.{1}";
    static constexpr std::string_view kInvalidCtorArguments = "invalid arguments to ctor method: {0}.New";
    // A variable read or written through a nil instance ({0}: the variable's script name).
    static constexpr std::string_view kNilIndex = "attempt to index {0} on a nil value";
    // An argument of the wrong Lua type is LuaDLL::luaL_typerror's
    // "{expected} expected, got {Lua type name}".
    // A host object of the wrong class ({0}, {1}: full type names); a destroyed engine object.
    static constexpr std::string_view kWrongClass = "{0} expected, got {1}";
    static constexpr std::string_view kDestroyed = "{0} expected, got nil";
    // A method called on an instance that is not there.
    static constexpr std::string_view kNullInstance = "object reference not set: {0} has no instance";
    // An instance that is not of the class of the variable.
    static constexpr std::string_view kBadCast = "cannot use {1} as {0}";
    static constexpr std::string_view kUnknownException = "unknown host exception";
    // An event assigned anything but a token made by "+" or "-" ({0}: the
    // event's full name, {1}: the full name of its class).
    static constexpr std::string_view kEventAssignment =
        "The event '{0}' can only appear on the left hand side of += or -= when used outside of the type '{1}'";
};

// The Lua type name of the value at pos, "no value" for a missing argument.
const char* LuaTypeNameAt(struct lua_State* L, int pos);

}  // namespace wc::bind
