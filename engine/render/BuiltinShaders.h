#pragma once
// The one table of built-in shaders: every name the widget toolkit asks for
// (its plain shaders and their clip variants) with the property names each
// reads. Every device gets the same table; a pixel device gives each entry
// its program.
#include <string>
#include <vector>

namespace engine {

struct BuiltinShaderInfo {
    std::string name;
    std::vector<std::string> properties;
};

// The table, in registration order.
const std::vector<BuiltinShaderInfo>& BuiltinShaderTable();
// Registers every entry (Shader::Find finds them afterwards); idempotent.
void RegisterBuiltinShaders();

}  // namespace engine
