/*
 * Keeps one loader, created on first use, and answers requests for atlases, sprites and shaders.
 * Atlas lookups go through GetResource, singly or in a batch, and shader lookups go to the engine.
 * GetSprite parses its symbol, records the sprites, asks for the atlases and runs the callback
 * before it returns.
 */
#include "ui/toolkit/UILoader.h"

#include <memory>

#include "engine/render/Shader.h"

namespace wc {

namespace {
std::unique_ptr<UILoader>& Holder() {
    static std::unique_ptr<UILoader> p;
    return p;
}
}  // namespace

void UILoader::CreateInstance() {
    if (!Holder()) Holder().reset(new UILoader());
}

UILoader& UILoader::instance() {
    CreateInstance();
    return *Holder();
}

UIAtlas* UILoader::GetAtlas(engine::GameObject*, const std::string& name, const voidDelegate&, bool) {
    return static_cast<UIAtlas*>(GetResource(Kind::Atlas, name));
}

std::vector<void*> UILoader::GetResources(Kind kind, const std::vector<std::string>& names) {
    std::vector<void*> out;
    // Null results are dropped, so the output can be shorter than names and its positions need not
    // match.
    for (const auto& n : names)
        if (void* r = GetResource(kind, n)) out.push_back(r);
    return out;
}

std::shared_ptr<engine::Shader> UILoader::FindShader(const std::string& shaderName) {
    return engine::Shader::Find(shaderName);
}

void UILoader::GetSprite(const std::string& symbol, UIAtlas*& atlas, std::vector<std::string>& sprites, UISprite*,
                         const voidDelegate& fun) {
    if (symbol.empty()) return;
    std::vector<SpriteSet> sets;
    std::size_t start = 0;
    // A trailing bar gives one last empty part: for "a:x|" start becomes 4, the size, and the part
    // has no colon.
    while (start <= symbol.size()) {
        std::size_t bar = symbol.find('|', start);
        std::string part = symbol.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::size_t colon = part.find(':');
        // Splits at the first colon, so "a:b:c" gives atlas "a" and sprite "b:c"; a part without
        // one is skipped.
        if (colon != std::string::npos) {
            sets.push_back({part.substr(0, colon), part.substr(colon + 1)});
            sprites.push_back(sets.back().sprite);
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (!sets.empty()) {
        std::vector<std::string> names;
        for (const auto& s : sets) names.push_back(s.atlas);
        auto found = GetResources(Kind::Atlas, names);
        if (!found.empty()) atlas = static_cast<UIAtlas*>(found.front());
    }
    if (fun) fun();
}

}  // namespace wc
