/*
 * Turns a material's shader name into GLSL source text and a default blend mode; it makes no
 * OpenGL call itself. FindBuiltinProgram maps a name to a block of #define lines, and VertexSource
 * and FragmentSource put that block between the version line and one shared text per stage, so the
 * preprocessor carves each built-in variant out of the same two strings. Both stages need the same
 * defines, because WC_INSTANCE_DATA adds a varying that the vertex text writes and the fragment
 * text reads. StageSource does the similar job for sources that bring their own GLSL. The only
 * state held is the constant name tables.
 */
#include "engine/render/gl/GlShaders.h"

#include <array>
#include <utility>

namespace engine::gl {
namespace {

// Kept apart from the stage texts because GLSL accepts nothing but blanks and comments before the
// version line, so the defines have to be inserted after it. Version 330 is also what lets the
// vertex inputs fix their locations in the text.
constexpr const char* kVersion = "#version 330 core\n";

// Streams: 0 position, 1 uv, 2 colour, 3 uv2, 4 normal, 5 tangent (also the
// third uv set), 6..9 the instance matrix; programs of instanced groups
// (WC_INSTANCE_DATA) also read 10 the frame rectangle ("uvs": x, y, width,
// height in uv units), 11 the effect ("props": flash colour and strength) and
// 12 the tint ("colors"), per instance or one value for a plain draw.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv2;
layout(location = 4) in vec3 a_normal;
layout(location = 5) in vec4 a_tangent;
layout(location = 6) in mat4 a_instance;
#if defined(WC_INSTANCE_DATA)
layout(location = 10) in vec4 a_frame;
layout(location = 11) in vec4 a_props;
layout(location = 12) in vec4 a_tint;
out vec4 v_props;
#endif
uniform mat4 wc_ObjectToWorld;
uniform mat4 wc_WorldToClip;
uniform mat4 wc_ObjectToClip;  // wc_WorldToClip * wc_ObjectToWorld
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec2 v_uv2;
out vec3 v_normal;
out vec4 v_tangent;
void main() {
    // Instancing is a variant of its own rather than a branch on a uniform:
    // a software rasterizer runs both sides of such a branch.
#if defined(WC_INSTANCED)
    gl_Position = wc_WorldToClip * (wc_ObjectToWorld * (a_instance * vec4(a_position, 1.0)));
#else
    gl_Position = wc_ObjectToClip * vec4(a_position, 1.0);
#endif
    v_local = a_position.xy;
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    v_color = a_color;
    v_uv2 = a_uv2;
    v_normal = a_normal;
    v_tangent = a_tangent;
#if defined(WC_INSTANCE_DATA)
    // The frame is a part of the (tiled) texture: the whole of it when the
    // draw brings none.
    v_uv = a_frame.xy + v_uv * a_frame.zw;
    v_color = a_color * a_tint;
    v_props = a_props;
#endif
}
)";

// One KIND_ branch sets the colour, then _Color, the clip or mask alpha and the additive step
// apply in that order; the additive step must come last because it folds the final alpha into the
// colour and clears it. A clip range is centre and half size: centre x 100, half width 40,
// softness 10 and a point at x 135 leave 5 units inside, so coverage 0.5. WC_CLIPS may not exceed
// 3, the size of the arrays. The blur weights sum to 1 (0.2 + 2 * 0.4), which keeps brightness. A
// packed dark colour of 32832 unpacks to red 128 and green 64.
constexpr const char* kFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec2 v_uv2;
in vec3 v_normal;
in vec4 v_tangent;
#if defined(WC_INSTANCE_DATA)
in vec4 v_props;
#endif
out vec4 o_color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
#if defined(WC_TEXTURE_CLIP)
uniform sampler2D _ClipTex;
#endif
uniform vec4 _Color;
uniform vec4 _MulColor;
uniform float _StraightAlphaInput;
uniform float _StraightVertexColor;
uniform float _TintBlack;
uniform vec4 _Time;
uniform int wc_Pass;
uniform int wc_ClipCount;
uniform vec4 wc_ClipRange[3];
uniform vec2 wc_ClipSoft[3];
uniform vec2 wc_ClipRotation[3];  // cosine and sine of each region's angle
uniform vec4 _Parameter;
uniform vec4 _AlphaOffset;
uniform vec4 _FaceColor;
uniform float _FaceDilate;
uniform vec4 _OutlineColor;
uniform float _OutlineWidth;
uniform float _OutlineSoftness;
uniform vec4 _UnderlayColor;
uniform float _UnderlayOffsetX;
uniform float _UnderlayOffsetY;
uniform float _UnderlayDilate;
uniform float _UnderlaySoftness;
uniform float _WeightNormal;
uniform float _WeightBold;

// Coverage of the clip regions: 1 inside, fading to 0 over the soft edge
// (a hard edge when the softness is 0).
#ifndef WC_CLIPS
#define WC_CLIPS 3
#endif
float clipAlpha() {
    float a = 1.0;
    for (int i = 0; i < WC_CLIPS; ++i) {
        if (i >= wc_ClipCount) break;
        vec2 p = v_local - wc_ClipRange[i].xy;
        float c = wc_ClipRotation[i].x, s = wc_ClipRotation[i].y;
        p = vec2(c * p.x + s * p.y, -s * p.x + c * p.y);
        vec2 inside = wc_ClipRange[i].zw - abs(p);
        vec2 soft = wc_ClipSoft[i];
        vec2 f = vec2(soft.x > 0.0 ? clamp(inside.x / soft.x, 0.0, 1.0) : step(0.0, inside.x),
                      soft.y > 0.0 ? clamp(inside.y / soft.y, 0.0, 1.0) : step(0.0, inside.y));
        a *= min(f.x, f.y);
    }
    return a;
}

// Stencil-free masking: the mask texture's alpha stretched over the first
// clip region.
float maskAlpha() {
#if defined(WC_TEXTURE_CLIP)
    if (wc_ClipCount < 1) return 1.0;
    vec2 uv = (v_local - wc_ClipRange[0].xy) / (2.0 * max(wc_ClipRange[0].zw, vec2(1e-5))) + 0.5;
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) return 0.0;
    return texture(_ClipTex, uv).a;
#else
    return 1.0;
#endif
}

void main() {
    vec4 col;
#if defined(KIND_ERROR)
    col = vec4(1.0, 0.0, 1.0, 1.0);
#elif defined(KIND_COPY)
    col = texture(_MainTex, v_uv);
#elif defined(KIND_TEXT)
    col = v_color;
    col.a *= texture(_MainTex, v_uv).a;
#elif defined(KIND_SDF)
    // Labels sharing one material carry their own effect in the extra
    // streams: the glyph's scale in uv2 (negative for a bold glyph), the
    // effect colour and outline thickness in the third uv set, the shadow
    // offset (label units, y down) and dilate in the normal. A vertex with no
    // outline thickness or no shadow dilate falls back to the material's.
    float d = texture(_MainTex, v_uv).a;
    float w = max(fwidth(d), 1e-4);
    float weight = v_uv2.y < 0.0 ? max(_WeightBold, _WeightNormal + 0.2) : _WeightNormal;
    float edge = 0.5 - _FaceDilate * 0.5 - weight * 0.25;
    vec4 face = _FaceColor * v_color;
    col = vec4(face.rgb, face.a * smoothstep(edge - w, edge + w, d));
#if defined(SDF_OUTLINE)
    bool vOutline = v_tangent.w > 0.0;
    float ow = vOutline ? clamp(v_tangent.w / 8.0, 0.0, 0.9) * 0.5 : clamp(_OutlineWidth, 0.0, 1.0) * 0.5;
    float oedge = edge - ow;
    float ow2 = w + (vOutline ? 0.0 : _OutlineSoftness * 0.5);
    float outer = smoothstep(oedge - ow2, oedge + ow2, d);
    float inner = smoothstep(edge - w, edge + w, d);
    vec4 oc = vOutline ? vec4(v_tangent.rgb, 1.0) : _OutlineColor;
    oc.a *= v_color.a;
    col = mix(vec4(oc.rgb, oc.a * outer), vec4(face.rgb, face.a), inner * face.a);
    col.a = max(col.a, inner * face.a);
#endif
#if defined(SDF_UNDERLAY)
    bool vShadow = v_normal.z > 0.0;
    vec2 off;
    if (vShadow) {
        // Label units to texture units through the quad's own scale.
        vec2 perUnit = fwidth(v_uv) / max(fwidth(v_local), vec2(1e-6));
        off = vec2(v_normal.x, -v_normal.y) * perUnit;
    } else {
        off = vec2(_UnderlayOffsetX, _UnderlayOffsetY) * _MainTex_TexelSize.xy;
    }
    float du = texture(_MainTex, v_uv - off).a;
    float uedge = edge - clamp(vShadow ? v_normal.z : _UnderlayDilate, -1.0, 1.0) * 0.25;
    float us = w + (vShadow ? 0.0 : _UnderlaySoftness * 0.5);
    vec4 uc = vShadow ? vec4(v_tangent.rgb, 1.0) : _UnderlayColor;
    uc.a *= smoothstep(uedge - us, uedge + us, du) * v_color.a;
    float outA = col.a + uc.a * (1.0 - col.a);
    col.rgb = outA > 0.0 ? (col.rgb * col.a + uc.rgb * uc.a * (1.0 - col.a)) / outA : col.rgb;
    col.a = outA;
#endif
#elif defined(KIND_SPRITE_GROUP)
    // The flash blends the sprite's colour towards the flash colour by its
    // strength; the alpha stays the sprite's.
    col = texture(_MainTex, v_uv) * v_color;
    col.rgb = mix(col.rgb, v_props.rgb, clamp(v_props.w, 0.0, 1.0));
#elif defined(KIND_BLUR)
    // Pass 0: a 2x2 box of texels `_Parameter.x` apart (the downsampling
    // copy); other passes: 7 taps along `_Parameter.xy` (uv units).
    if (wc_Pass == 0) {
        vec2 o = _Parameter.xy * _MainTex_TexelSize.xy;
        col = (texture(_MainTex, v_uv + o) + texture(_MainTex, v_uv - o) +
               texture(_MainTex, v_uv + vec2(o.x, -o.y)) + texture(_MainTex, v_uv - vec2(o.x, -o.y))) * 0.25;
    } else {
        const float wts[4] = float[4](0.2, 0.17, 0.14, 0.09);
        col = texture(_MainTex, v_uv) * wts[0];
        for (int i = 1; i < 4; ++i) {
            col += texture(_MainTex, v_uv + _Parameter.xy * float(i)) * wts[i];
            col += texture(_MainTex, v_uv - _Parameter.xy * float(i)) * wts[i];
        }
    }
#elif defined(KIND_SKELETON)
    // Drawn premultiplied: a straight texture or straight vertex colours
    // are premultiplied here; the multiply colour tints and fades.
    vec4 t = texture(_MainTex, v_uv);
    if (_StraightAlphaInput > 0.5) t.rgb *= t.a;
    vec4 vc = v_color;
    if (_StraightVertexColor > 0.5) vc.rgb *= vc.a;
    col = t * vc;
    // Tint black: the texture's dark parts take the slot's dark colour,
    // packed in uv2 (red and green as 8-bit steps in x, blue in y).
    if (_TintBlack > 0.5) {
        vec3 dark = vec3(floor(v_uv2.x / 256.0) / 255.0, mod(v_uv2.x, 256.0) / 255.0, v_uv2.y);
        col.rgb += (t.a - t.rgb) * dark * vc.a;
    }
    col.rgb *= _MulColor.rgb * _MulColor.a;
    col.a *= _MulColor.a;
#else
    col = texture(_MainTex, v_uv) * v_color;
#if defined(KIND_GRAY)
    col.rgb = vec3(dot(col.rgb, vec3(0.299, 0.587, 0.114)));
#elif defined(KIND_BLINK)
    col.rgb = mix(col.rgb, vec3(1.0), (0.5 + 0.5 * sin(_Time.y * 6.2831853)) * 0.35);
#elif defined(KIND_ALPHA_EDGES)
    // Fades the alpha over the borders (left, right, down, top) in uv units.
    vec4 e = max(_AlphaOffset, vec4(1e-5));
    float fx = min(clamp(v_uv.x / e.x, 0.0, 1.0), clamp((1.0 - v_uv.x) / e.y, 0.0, 1.0));
    float fy = min(clamp(v_uv.y / e.z, 0.0, 1.0), clamp((1.0 - v_uv.y) / e.w, 0.0, 1.0));
    if (_AlphaOffset != vec4(0.0)) col.a *= fx * fy;
#endif
#endif
    col *= _Color;
#if defined(WC_TEXTURE_CLIP)
    col.a *= maskAlpha();
#else
    col.a *= clipAlpha();
#endif
#if defined(WC_ADDITIVE)
    // Premultiplied blend with no alpha: the colour is added to the target.
    col.rgb *= col.a;
    col.a = 0.0;
#endif
    o_color = col;
}
)";

// Reduces the spellings of one shader to a single table key, so soft-clipped and numbered variants
// share a program and the clip regions arrive as uniforms. The order matters: "Hidden/Unlit/Text 1
// (SoftClip)" loses the prefix, then the suffix, and only then is the " 1" at the end where the
// last step finds it.
std::string Normalise(std::string_view name) {
    std::string n(name);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test; 7
    // is the length of "Hidden/".
    if (n.rfind("Hidden/", 0) == 0) n.erase(0, 7);
    for (std::string_view suffix : {std::string_view(" (SoftClip)")}) {
        // The strict size test keeps the unsigned subtraction from wrapping and leaves a name made
        // of the suffix alone as it is, rather than emptying it.
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            n.erase(n.size() - suffix.size());
    }
    // Drops one space and one digit from 1 to 9. The space is required, so "Z/Scene/SpriteOrder2"
    // keeps its 2, and a two-digit ending such as " 12" stays whole.
    if (n.size() > 2 && n[n.size() - 2] == ' ' && n.back() >= '1' && n.back() <= '9') n.erase(n.size() - 2);
    return n;
}

}  // namespace

// Returns true with `out` filled when the name is known; on false `out` is left as it was, since
// each path that writes it goes on to return true. Exact names are tried before the looser prefix
// and substring rules, and matching is case-sensitive throughout.
bool FindBuiltinProgram(std::string_view name, BuiltinProgram& out) {
    constexpr std::string_view kTextureClip = " (TextureClip)";
    // Tested on the raw name, before normalising, because this suffix changes the program instead
    // of being dropped. It has to be the very end of the name: with a " 1" after it the suffix is
    // not recognised.
    if (name.size() > kTextureClip.size() && name.substr(name.size() - kTextureClip.size()) == kTextureClip) {
        // The rest of the name goes through the whole search again, so "Unlit/Text 1
        // (TextureClip)" resolves as "Unlit/Text" and then gains the mask.
        if (!FindBuiltinProgram(name.substr(0, name.size() - kTextureClip.size()), out)) return false;
        // Appended after the inner call, which assigns `defines` afresh and would wipe anything
        // added earlier. Each define ends in a newline, so blocks can simply be joined.
        out.defines += "#define WC_TEXTURE_CLIP\n";
        return true;
    }
    // Built once, on the first call that gets here, and only read afterwards. The array size has
    // to follow the number of rows: too many rows fail to compile, while too few leave slots with
    // an empty key.
    static const std::array<std::pair<std::string_view, BuiltinProgram>, 12> kNames{{
        {"Unlit/Transparent Colored", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Unlit/Transparent Colored_Gray", {"#define KIND_GRAY\n", BlendDefault::Alpha}},
        {"Unlit/Transparent Colored_Blink", {"#define KIND_BLINK\n", BlendDefault::Alpha}},
        {"Unlit/Transparent Colored Panel", {"#define KIND_COLORED\n", BlendDefault::Captured}},
        {"Unlit/Transparent", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Unlit/BMFont", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Unlit/Text", {"#define KIND_TEXT\n", BlendDefault::Alpha}},
        {"GUI/Text Shader", {"#define KIND_TEXT\n", BlendDefault::Alpha}},
        {"Blur Behind/Blur", {"#define KIND_BLUR\n", BlendDefault::None}},
        {"Unlit/CameraRender", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Unlit/CameraRenderAlphaBlend", {"#define KIND_ALPHA_EDGES\n", BlendDefault::Alpha}},
        {"Z/Unlit/Texture", {"#define KIND_COLORED\n", BlendDefault::None}},
    }};
    // Scene sprites, weather and characters, drawn as tinted textures (the
    // additive particles through the premultiplied blend with no alpha, each
    // particle's colour coming with the draw).
    static const std::array<std::pair<std::string_view, BuiltinProgram>, 16> kSceneNames{{
        {"Z/Scene/SpriteOrder2", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/SpriteOrder3", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/SpriteOrder7", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/SpriteAlphaOrder5", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/SpriteAlphaOrder6", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/ScrollingUVs", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/Rain", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/SceneRainSplash", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/SnowLie", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/ScenefloorWaterFlow", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Scene/ScenefloorWaterFlowAlpha", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Particles/Additive",
         {"#define KIND_COLORED\n#define WC_ADDITIVE\n#define WC_INSTANCE_DATA\n", BlendDefault::Premultiplied}},
        {"Z/UI/UIHeadMask", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Unlit/Transparent Colored Single Color", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Character/Unlit/Transparent", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
        {"Z/Model/Scene/ToonTransparent", {"#define KIND_COLORED\n", BlendDefault::Alpha}},
    }};
    // Everything below compares this reduced key, so table rows must be written without the
    // "Hidden/" prefix, the soft clip suffix or a trailing number.
    std::string n = Normalise(name);
    // Sprite groups and floating text: the frame and tint of each instance
    // come with the draw (a glyph atlas's texture times the text's colour).
    if (n == "Z/Instancing/SpriteGroup" || n == "Z/Instancing/InstanceTextRender") {
        // Both kinds read the frame and tint streams; only the sprite group also uses v_props, for
        // its flash. The explicit std::string is needed because two character pointers cannot be
        // added.
        out = {std::string("#define WC_INSTANCE_DATA\n") +
                   (n == "Z/Instancing/SpriteGroup" ? "#define KIND_SPRITE_GROUP\n" : "#define KIND_COLORED\n"),
               BlendDefault::Alpha};
        return true;
    }
    // The blend mode has to agree with the shader here: the KIND_SKELETON branch outputs colour
    // already multiplied by alpha, and ordinary alpha blending would multiply it a second time and
    // darken soft edges.
    if (n == "Z/Skeleton/Default") {
        out = {"#define KIND_SKELETON\n", BlendDefault::Premultiplied};
        return true;
    }
    // No key appears in both tables, so the order of the two scans does not change the result.
    for (const auto& [key, program] : kSceneNames)
        if (n == key) {
            // A copy, so the define added for a texture clip lands in the caller's program and not
            // in the shared table.
            out = program;
            return true;
        }
    for (const auto& [key, program] : kNames)
        if (n == key) {
            out = program;
            if (n.find("Premultiplied") != std::string::npos) out.blend = BlendDefault::Premultiplied;
            return true;
        }
    // Signed-distance-field labels: "Glyfkit/Mobile/SDF" with "_Outline" and
    // "_Underlay" parts in any combination.
    if (n.rfind("Glyfkit/Mobile/SDF", 0) == 0) {
        // A plain assignment, which discards whatever `out` held; the optional parts below are
        // then added to it.
        out.defines = "#define KIND_SDF\n";
        // Searched anywhere in the name, so the order of the parts is free:
        // "Glyfkit/Mobile/SDF_Underlay_Outline" yields the same defines as the reverse. Parts that
        // are not recognised are ignored.
        if (n.find("_Outline") != std::string::npos) out.defines += "#define SDF_OUTLINE\n";
        if (n.find("_Underlay") != std::string::npos) out.defines += "#define SDF_UNDERLAY\n";
        out.blend = BlendDefault::Alpha;
        return true;
    }
    // Catches premultiplied relatives of the coloured shader that have no row of their own. The
    // pixels are computed as for KIND_COLORED; only the blend mode differs.
    if (n.find("Premultiplied") != std::string::npos && n.rfind("Unlit/Transparent Colored", 0) == 0) {
        out = {"#define KIND_COLORED\n", BlendDefault::Premultiplied};
        return true;
    }
    return false;
}

// Magenta without blending, so it stands out on screen. It samples no texture, but _Color and the
// clip coverage still apply to it.
BuiltinProgram ErrorProgram() { return {"#define KIND_ERROR\n", BlendDefault::None}; }
// Ignores the vertex colour, yet the shared tail still multiplies by _Color and the clip coverage.
// An exact copy therefore needs _Color at all ones, as an unset uniform is zero and would give
// transparent black, and wc_ClipCount at 0, for which the coverage is 1.
BuiltinProgram CopyProgram() { return {"#define KIND_COPY\n", BlendDefault::None}; }

// The defines must come before the stage text, whose #if lines test them. WC_INSTANCED is not set
// by any name lookup here, so a caller wanting the per-instance matrix has to add it.
std::string VertexSource(const std::string& defines) { return std::string(kVersion) + defines + kVertex; }
std::string FragmentSource(const std::string& defines) { return std::string(kVersion) + defines + kFragment; }

// Declares no inputs or uniforms, which still links because a fragment stage may leave vertex
// outputs unread. Uniforms used only by the normal fragment text do not exist in such a program,
// so their locations come back as -1.
std::string ConstantFragmentSource() {
    return std::string(kVersion) + "out vec4 o_color;\nvoid main() { o_color = vec4(0.5, 0.5, 0.5, 0.5); }\n";
}

// Lets one source text hold both stages: it is built once per stage, and its own #if VERTEX or
// #ifdef FRAGMENT blocks select the code. The added lines shift compiler messages, by one line
// when the source has its own version line and by two when it does not.
std::string StageSource(const std::string& source, bool vertex) {
    // The asset's own "#version" line, when it has one, stays first.
    std::string head = kVersion, body = source;
    // Looks only at the very first character, so a source with its own version line must start
    // with it, with no blank line or comment ahead.
    if (body.rfind("#version", 0) == 0) {
        auto eol = body.find('\n');
        // Takes the newline along, so the define starts on a line of its own: "#version 330 core"
        // and its newline give a head of 18 characters.
        head = body.substr(0, eol == std::string::npos ? body.size() : eol + 1);
        body = eol == std::string::npos ? std::string() : body.substr(eol + 1);
    }
    return head + (vertex ? "#define VERTEX\n" : "#define FRAGMENT\n") + body;
}

}  // namespace engine::gl
