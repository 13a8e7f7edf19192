#pragma once
// Registers every binding class with the Lua state, once, before any script
// runs: the global module first, then the named modules.
#include <string>
#include <vector>

namespace wc {

class LuaState;

class LuaBinder {
public:
    static void Bind(LuaState& L);

    // A bound class: its module path ("" for the global table, "MirelEngine",
    // "UIRect" for a nested class) and its script name, in registration order.
    struct Bound {
        std::string module;
        std::string name;
    };
    static std::vector<Bound> BoundClasses();
};

}  // namespace wc
