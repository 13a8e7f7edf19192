#pragma once
// The default resource provider behind the hook hub's sprite, atlas and
// shader hooks until the game's own services replace them: it finds shaders
// by name and otherwise holds no resources. Atlas and font requests yield
// nothing, icon requests do nothing, sprite requests only record the sprite
// names.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Shader.h"
#include "resource/bundle/ResCommon.h"

namespace engine {
class GameObject;
}

namespace wc {

class UIAtlas;
class UITexture;

class UILoader {
public:
    struct SpriteSet {
        std::string atlas;
        std::string sprite;
    };
    // Resource kinds the provider is asked for.
    enum class Kind { Atlas, Font, Other };

    static UILoader& instance();
    static void CreateInstance();

    UIAtlas* GetAtlas(engine::GameObject* sprite, const std::string& name, const voidDelegate& fun, bool frameEffect);
    // Always null: the provider holds no resources.
    void* GetResource(Kind kind, const std::string& name) { return ResourceInstantiate(kind, name); }
    void* ResourceInstantiate(Kind, const std::string&) { return nullptr; }
    std::vector<void*> GetResources(Kind kind, const std::vector<std::string>& names);
    void GetIcon(UITexture*, const std::string&, const std::string&, const voidDelegate&) {}
    std::shared_ptr<engine::Shader> FindShader(const std::string& shaderName);
    // Splits "atlas:sprite|atlas:sprite", appends the sprite names, asks for
    // the atlases and calls fun (not for an empty symbol).
    void GetSprite(const std::string& symbol, UIAtlas*& atlas, std::vector<std::string>& sprites, UISprite* sprite,
                   const voidDelegate& fun);

    std::vector<std::string> mAtlasList;

private:
    UILoader() = default;
};

// Registers the toolkit at the hook hub (its defaults for sprites, atlases
// and shaders) and its component kinds; call once at start-up, before the
// hub binds its defaults.
void RegisterWidgetToolkit();

}  // namespace wc
