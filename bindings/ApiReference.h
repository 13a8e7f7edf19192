#pragma once
// The scripts' API reference (docs/scripting/api.md), written from the
// registration tables themselves so it cannot drift from what a script can
// call: every module and class with its base, every function with its
// overloads' argument and result types, every variable with its access.
#include <string>
#include <vector>

#include "bindings/LuaBinder.h"

namespace wc {

// The reference of the given tables as Markdown: the global table first,
// then the modules by name; classes and members by name; overloads in the
// order a call tries them. The same tables give the same text.
std::string RenderApiReference(const std::vector<LuaBinder::Table>& tables);

// The reference of every bound class, with the script names the running
// host gives its types (a state is opened so every name is declared).
std::string ApiReference();

// Writes ApiReference() to `path`; false (and `error`) when it cannot.
bool WriteApiReference(const std::string& path, std::string& error);

}  // namespace wc
