#include "engine/render/BuiltinShaders.h"

#include "engine/render/Shader.h"

namespace engine {

namespace {
std::vector<BuiltinShaderInfo> MakeTable() {
    std::vector<BuiltinShaderInfo> t;
    // Clip slots of n nested clipping panels; the fourth slot's range is
    // "_ClipRange4" (there is no "_ClipRange3").
    static const char* kRanges[4] = {"_ClipRange0", "_ClipRange1", "_ClipRange2", "_ClipRange4"};
    static const char* kArgs[4] = {"_ClipArgs0", "_ClipArgs1", "_ClipArgs2", "_ClipArgs3"};
    // A draw call under n nested clipping panels asks for "Hidden/" + its
    // shader's name + " n", under a texture mask for "Hidden/" + name +
    // " (TextureClip)"; without the variant it falls back to the plain
    // colour shader. So every program a widget can draw with carries all of
    // them (a distance-field label in a scroll view included).
    auto addWithClips = [&t](const std::string& base, const std::vector<std::string>& common, bool legacySoft) {
        t.push_back({base, common});
        for (int n = 1; n <= 4; ++n) {
            auto props = common;
            for (int i = 0; i < n; ++i) {
                props.emplace_back(kRanges[i]);
                props.emplace_back(kArgs[i]);
            }
            t.push_back({"Hidden/" + base + " " + std::to_string(n), props});
        }
        auto tex = common;
        tex.emplace_back("_ClipRange0");
        tex.emplace_back("_ClipTex");
        t.push_back({"Hidden/" + base + " (TextureClip)", tex});
        if (legacySoft) {
            auto soft = common;
            soft.emplace_back("_ClipSharpness");
            t.push_back({base + " (SoftClip)", soft});
        }
    };
    for (const char* base : {"Unlit/Transparent Colored", "Unlit/Text"})
        addWithClips(base, {"_MainTex", "_Color", "_AlphaSrcMode", "_AlphaDstMode"}, true);
    // Image widget presentations: gray and blink variants, single-colour
    // avatars, head masks and camera pictures shown in widgets; the capture
    // edge fade reads "_AlphaOffset".
    for (const char* base : {"Unlit/Transparent Colored_Gray", "Unlit/Transparent Colored_Blink",
                             "Unlit/Transparent Colored Single Color", "Z/UI/UIHeadMask", "Unlit/CameraRender"})
        addWithClips(base, {"_MainTex", "_Color"}, false);
    addWithClips("Unlit/CameraRenderAlphaBlend", {"_MainTex", "_AlphaOffset"}, false);
    // Skeletons: premultiplied or straight colour (their own switches), a
    // multiply colour per renderer, tint black, and clipped among widgets.
    addWithClips("Z/Skeleton/Default",
                 {"_MainTex", "_Color", "_MulColor", "_StraightAlphaInput", "_StraightVertexColor", "_TintBlack"}, false);
    // Distance-field labels: the face, outline and underlay come from each
    // label's vertex streams, the program only from its name.
    for (const char* base : {"Glyfkit/Mobile/SDF", "Glyfkit/Mobile/SDF_Outline", "Glyfkit/Mobile/SDF_Underlay",
                             "Glyfkit/Mobile/SDF_Outline_Underlay"})
        addWithClips(base, {"_MainTex"}, false);
    // Inline sprites of distance-field text, drawn from a sprite sheet.
    addWithClips("Glyfkit/Sprite", {"_MainTex", "_Color"}, false);
    // The blur passes ("_Parameter" offsets).
    t.push_back({"Hidden/Blur Behind/Blur", {"_MainTex", "_Parameter"}});
    // A panel's static batch: the captured picture over the cells it covers.
    t.push_back({"Hidden/Unlit/Transparent Colored Panel", {"_MainTex", "_Color"}});
    // Scene sprites, weather, masks and characters: names the client looks
    // up outside the toolkit.
    const std::vector<std::string> plain{"_MainTex", "_Color"};
    for (const char* name : {"Z/Scene/SpriteOrder2", "Z/Scene/SpriteOrder3", "Z/Scene/SpriteOrder7",
                             "Z/Scene/SpriteAlphaOrder5", "Z/Scene/SpriteAlphaOrder6", "Z/Scene/ScrollingUVs",
                             "Z/Unlit/Texture", "Z/Scene/Rain", "Z/Scene/SceneRainSplash", "Z/Scene/SnowLie",
                             "Z/Particles/Additive", "Z/Model/Scene/ToonTransparent"})
        t.push_back({name, plain});
    // Characters and polygon widgets: a flash adds "_AddColor"; among
    // widgets of a clipping panel they take the clip forms.
    addWithClips("Z/Character/Unlit/Transparent", {"_MainTex", "_Color", "_AddColor"}, false);
    for (const char* name : {"Z/Scene/ScenefloorWaterFlow", "Z/Scene/ScenefloorWaterFlowAlpha"})
        t.push_back({name, {"_MainTex", "_Color", "_Normal", "_UVStrength", "_ColorIntensity"}});
    // Instanced sprite groups and floating text: the per-instance arrays
    // ("uvs", "props", "outlineColors", "colors") travel with each draw.
    t.push_back({"Z/Instancing/SpriteGroup", {"_MainTex", "_SdfTex"}});
    t.push_back({"Z/Instancing/InstanceTextRender", {"_MainTex"}});
    return t;
}
}  // namespace

const std::vector<BuiltinShaderInfo>& BuiltinShaderTable() {
    static const std::vector<BuiltinShaderInfo> table = MakeTable();
    return table;
}

void RegisterBuiltinShaders() {
    // The registry only watches shaders; the table keeps these alive.
    static std::vector<std::shared_ptr<Shader>> held;
    for (const auto& info : BuiltinShaderTable()) {
        if (Shader::Find(info.name)) continue;
        auto s = std::make_shared<Shader>(info.name);
        s->renderQueue = 3000;
        for (const auto& p : info.properties) {
            ShaderProperty prop;
            prop.name = p;
            prop.id = Shader::PropertyToID(p);
            if (p == "_MainTex" || p == "_ClipTex" || p == "_Normal" || p == "_SdfTex") {
                prop.type = ShaderPropertyType::Texture;
                prop.defaultTexture = "white";
            } else if (p == "_Color" || p == "_MulColor") {
                prop.type = ShaderPropertyType::Color;
                prop.defaultValue = {1, 1, 1, 1};
            } else if (p == "_AddColor") {
                prop.type = ShaderPropertyType::Color;
                prop.defaultValue = {0, 0, 0, 0};
            } else if (p == "_UVStrength" || p == "_ColorIntensity" || p == "_StraightAlphaInput" ||
                       p == "_StraightVertexColor" || p == "_TintBlack") {
                prop.type = ShaderPropertyType::Float;
            } else if (p == "_AlphaSrcMode" || p == "_AlphaDstMode") {
                prop.type = ShaderPropertyType::Float;
                prop.defaultValue = {p == "_AlphaSrcMode" ? 5.0f : 10.0f, 0, 0, 0};
            } else {
                prop.type = ShaderPropertyType::Vector;
            }
            s->AddProperty(prop);
        }
        Shader::Register(s);
        held.push_back(std::move(s));
    }
}

}  // namespace engine
