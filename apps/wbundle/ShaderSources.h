#pragma once
// The manifest of our shader bundles, made from the one built-in shader
// table so every name the client looks up is carried (a name added to the
// table later is never lost): "shader/dependencies_shader" (a variant
// collection the effect bundles depend on), "shader/shaderEX" (every shader
// and its "ShaderEXConfig") and "shader/shaderSVC" (the packaged variant
// collection as its main asset).
#include <nlohmann/json.hpp>

namespace wc {

nlohmann::json ShaderBundlesManifest();

}  // namespace wc
