#pragma once
// Registers every binding class with the Lua state, once, before any script
// runs: the global module first, then the named modules.
#include <string>
#include <vector>

#include "bindings/Binding.h"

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

    // The registration table of every bound class with its module path, in
    // registration order (what Bind registers).
    struct Table {
        std::string module;
        bind::ClassReg cls;
    };
    static std::vector<Table> Tables();
};

}  // namespace wc
