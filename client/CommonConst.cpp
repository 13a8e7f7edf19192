/*
 * Resolves layer names, forwards two settings to the resource hub, and expands the field list into
 * a script table and a reset. The layer lookup is skipped once DefaultLayer is non-negative; the
 * reset puts it back to -1, which lets the lookup run again.
 */
#include "client/CommonConst.h"

#include "resource/bundle/ResCommon.h"
#include "engine/core/Layers.h"

namespace wc {

namespace {

std::string MakeBuffer() {
    std::string s;
    s.reserve(400);
    return s;
}

}  // namespace

std::string CommonConst::StringBuffer = MakeBuffer();
std::string CommonConst::LogStringBuffer = MakeBuffer();

void CommonConst::initLayers() {
    if (DefaultLayer >= 0) return;
    using engine::LayerMask;
    DefaultLayer = LayerMask::NameToLayer("Default");
    UILayer = LayerMask::NameToLayer("UI");
    UIUpLayer = LayerMask::NameToLayer("UI_UP");
    UIDownLayer = LayerMask::NameToLayer("UI_DOWN");
    UIUp2Layer = LayerMask::NameToLayer("UI_UP_2");
    UIDown2Layer = LayerMask::NameToLayer("UI_DOWN_2");
    TerrainLayer = LayerMask::NameToLayer("Terrain");
    // Players, monsters, NPCs and items share one layer.
    const int player = LayerMask::NameToLayer("Player");
    UserLayer = player;
    PlayerLayer = player;
    MonsterLayer = player;
    NpcLayer = player;
    ItemLayer = player;
    AvatarLayer = LayerMask::NameToLayer("Avatar");
    EffectLayer = LayerMask::NameToLayer("Effect");
    AttachEffectLayer = LayerMask::NameToLayer("AttachEffect");
    SceneEffectLayer = LayerMask::NameToLayer("SceneEffect");
    AirWallLayer = LayerMask::NameToLayer("AirWall");
    UI3DLayer = LayerMask::NameToLayer("UI_3D");
    ShadowOnlyLayer = LayerMask::NameToLayer("Shadow_Only");
    WaterLayer = LayerMask::NameToLayer("Water");
}

// Keeps both copies equal; writing one member directly would leave the other behind.
void CommonConst::SetLuaUIWebpScale(float scale) {
    UIWebpScale = scale;
    ResCommon::instance().UIWebpScale = scale;
}

void CommonConst::SetLuaOpenScrollViewTextureAntiAliasing(bool on) {
    OpenScrollViewTextureAntiAliasing = on;
    ResCommon::instance().OpenScrollViewTextureAntiAliasing = on;
}

const std::vector<CommonConst::ScriptField>& CommonConst::ScriptFields() {
    static const std::vector<ScriptField> fields = [] {
        std::vector<ScriptField> out;
// Keeps the entries whose script flag is true: EngineVersion gets in, UILayer does not. The table
// holds addresses of the static members, so access through it reaches the live value.
#define WC_CC_FIELD(type, name, def, script) \
    if (script) out.push_back({#name, FieldRef(&CommonConst::name)});
        WC_COMMON_CONST_FIELDS(WC_CC_FIELD)
#undef WC_CC_FIELD
        return out;
    }();
    return fields;
}

// Covers the whole list, not just the script entries; ModelBindBone and the two buffers are
// outside it and need their own lines.
void CommonConst::ResetToDefaults() {
#define WC_CC_RESET(type, name, def, script) name = def;
    WC_COMMON_CONST_FIELDS(WC_CC_RESET)
#undef WC_CC_RESET
    ModelBindBone = {"wing", "pf"};
    StringBuffer.clear();
    LogStringBuffer.clear();
}

}  // namespace wc
