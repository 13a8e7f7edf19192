#pragma once
// Shaders by name. The render objects never compile anything: a shader is a
// name, its declared properties with defaults, a render queue and the
// program text a device may compile. Property names map to process-wide
// integer ids (PropertyToID) so hot paths set values without string look-ups.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/render/Math.h"

namespace engine {

enum class ShaderPropertyType : std::uint8_t { Float = 0, Int = 1, Color = 2, Vector = 3, Texture = 4 };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 defaultValue;       // Float/Int use x; Color is r,g,b,a in x,y,z,w
    std::string defaultTexture; // Texture: "white", "black", ... or empty
    int id = 0;                 // PropertyToID(name)
};

class Shader : public Asset {
public:
    explicit Shader(std::string name);

    // 2000 opaque geometry, 3000 transparent; materials inherit it.
    int renderQueue = 2000;
    // Program text for a device that compiles shaders; empty is fine for
    // the recording device.
    std::string source;

    const std::vector<ShaderProperty>& properties() const { return properties_; }
    void AddProperty(ShaderProperty property);
    const ShaderProperty* FindProperty(int id) const;

    // The id of a property name; the same name always gives the same id.
    static int PropertyToID(std::string_view name);
    // The name behind an id, empty for an unknown id.
    static std::string PropertyName(int id);

    // Shaders become findable by name once registered; bundles register the
    // shaders they hold. The latest registered live shader of a name wins.
    static void Register(const std::shared_ptr<Shader>& shader);
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Makes and registers a property-less shader (built-in fallbacks, tests).
    static std::shared_ptr<Shader> Create(std::string name, int renderQueue = 2000);
    static void ClearRegistry();

private:
    std::vector<ShaderProperty> properties_;
};

}  // namespace engine
