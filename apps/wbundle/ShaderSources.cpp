/*
 * Turns the built-in shader table into the JSON manifest that `wbundle make` can read.
 * ShaderBundlesManifest walks the table once and fills three arrays in table order: full shader
 * records, plain names and variant entries. The three bundles are then put together from those
 * arrays, so they agree on which shaders exist and in what order.
 */
#include "apps/wbundle/ShaderSources.h"

#include "engine/render/BuiltinShaders.h"
#include "engine/render/Shader.h"

namespace wc {

namespace {

const char* TypeName(engine::ShaderPropertyType t) {
    switch (t) {
        case engine::ShaderPropertyType::Float: return "float";
        case engine::ShaderPropertyType::Int: return "int";
        case engine::ShaderPropertyType::Color: return "color";
        case engine::ShaderPropertyType::Vector: return "vector";
        case engine::ShaderPropertyType::Texture: return "texture";
    }
    // Reached only by a value outside the cases above, so a property type missing from the switch
    // is written as "float".
    return "float";
}

}  // namespace

nlohmann::json ShaderBundlesManifest() {
    using nlohmann::json;
    // The registered built-ins carry the property types and defaults.
    engine::RegisterBuiltinShaders();
    json shaders = json::array(), names = json::array(), variants = json::array();
    for (const auto& info : engine::BuiltinShaderTable()) {
        // When Find gives null the shader is still listed, with no properties and queue 3000, so
        // its name reaches all three arrays.
        auto s = engine::Shader::Find(info.name);
        json props = json::array();
        if (s) {
            for (const auto& p : s->properties()) {
                json prop = {{"name", p.name}, {"type", TypeName(p.type)}};
                if (p.type == engine::ShaderPropertyType::Texture) {
                    if (!p.defaultTexture.empty()) prop["default"] = p.defaultTexture;
                } else {
                    // Four numbers are written whatever the type, so a float or int default is an
                    // array too.
                    prop["default"] = {p.defaultValue.x, p.defaultValue.y, p.defaultValue.z, p.defaultValue.w};
                }
                props.push_back(prop);
            }
        }
        shaders.push_back({{"name", info.name},
                           {"type", "shader"},
                           {"renderQueue", s ? s->renderQueue : 3000},
                           {"properties", props}});
        names.push_back(info.name);
        variants.push_back({{"shader", info.name}});
    }
    json ex = json::array();
    ex.push_back({{"name", "ShaderEXConfig"}, {"type", "shader-config"}, {"shaderNames", names}, {"shaderPaths", names}});
    for (auto& s : shaders) ex.push_back(s);
    return {{"manifest", "shader/shader.manifest"},
            {"bundles",
             {{{"name", "shader/dependencies_shader.mirel3d"},
               {"assets", {{{"name", "dependencies.shadervariants"}, {"type", "shader-variants"}, {"variants", variants}}}}},
              {{"name", "shader/shaderEX.mirel3d"}, {"assets", ex}},
              {{"name", "shader/shaderSVC.mirel3d"},
               {"main", "shaderSVC.shadervariants"},
               {"assets", {{{"name", "shaderSVC.shadervariants"}, {"type", "shader-variants"}, {"variants", variants}}}}}}}};
}

}  // namespace wc
