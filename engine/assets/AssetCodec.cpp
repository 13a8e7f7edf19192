/*
 * Turns the payloads of bundle entries into engine assets, and assets back into payloads.
 * DecodeAsset picks a decoder by the entry's type; the decoders read the fields in order, check
 * counts and ranges, and answer a fault with null and an error text. Finished assets that others
 * refer to go into the DecodeContext by name, so an entry has to be decoded after those it names.
 * The Encode functions write the same fields in the same order with no field tags, so a change on
 * one side needs the matching change on the other.
 */
#include "engine/assets/AssetCodec.h"

#include <cmath>

#include "engine/assets/ByteIO.h"
#include "engine/assets/MeshHolder.h"
#include "engine/assets/ShaderHolder.h"
#include "engine/render/Png.h"
#include "engine/skeletal/SkeletonCodec.h"

namespace engine {
namespace {

// These numbers are stored in bundles, so existing ones must keep their values.
enum class TextureEncoding : std::uint8_t { Png = 0, Raw = 1 };
// Tells DecodeMaterial what follows a property's name: four floats, or the name of a texture. The
// numbers are stored too.
enum class MaterialValueKind : std::uint8_t { Numeric = 0, Texture = 1 };

void PutVec4(ByteWriter& w, const Vector4& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
    w.F32(v.w);
}
// One statement per read fixes the order x, y, z, w that PutVec4 writes. A payload that ends early
// is not reported here; callers test the reader or check the size beforehand.
Vector4 GetVec4(ByteReader& r) {
    Vector4 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    v.w = r.F32();
    return v;
}
bool Finite(float f) { return std::isfinite(f); }

// Reads five setting bytes, two sizes and a data block that is either a PNG or raw texels. The
// texture is created only once the data agrees with the recorded size, and is then offered to
// materials, skeletons and sprite assets through the context.
std::shared_ptr<Asset> DecodeTexture(const BundleEntryView& e, ByteReader& r, DecodeContext& ctx, std::string& error) {
    auto encoding = r.U8();
    auto format = r.U8();
    auto filter = r.U8();
    auto wrap = r.U8();
    auto flags = r.U8();
    std::uint32_t width = r.U32();
    std::uint32_t height = r.U32();
    auto data = r.Blob32();
    if (!r.ok()) {
        error = "texture payload past the end";
        return nullptr;
    }
    // Both sides are bounded before anything is allocated from them.
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
        error = "texture size out of bounds";
        return nullptr;
    }
    // Bits 0 and 1 are the only flags, so 3 passes and 4 is refused. The filter and wrap tests
    // make the enum casts further down valid.
    if (filter > 2 || wrap > 1 || (flags & ~3u)) {
        error = "texture settings out of range";
        return nullptr;
    }
    std::shared_ptr<Texture2D> tex;
    if (encoding == static_cast<std::uint8_t>(TextureEncoding::Png)) {
        DecodedImage image;
        std::string why;
        if (!DecodePng(data, image, why)) {
            error = "texture image: " + why;
            return nullptr;
        }
        if (image.width != width || image.height != height) {
            error = "texture image size differs from its record";
            return nullptr;
        }
        // A PNG always becomes RGBA32. The format byte is checked and used in the raw branch only.
        tex = std::make_shared<Texture2D>(static_cast<int>(width), static_cast<int>(height), TextureFormat::RGBA32,
                                          (flags & 1u) != 0);
        tex->LoadRawTextureData(image.rgba);
    } else if (encoding == static_cast<std::uint8_t>(TextureEncoding::Raw)) {
        if (format != 1 && format != 3 && format != 4) {
            error = "texture format unknown";
            return nullptr;
        }
        auto fmt = static_cast<TextureFormat>(format);
        // The width is widened to size_t before the multiplication, so the product is not formed
        // in 32 bits. A 4 by 2 RGBA32 texture must bring exactly 32 bytes.
        if (data.size() != std::size_t(width) * height * BytesPerPixel(fmt)) {
            error = "texture texel count differs from its size";
            return nullptr;
        }
        tex = std::make_shared<Texture2D>(static_cast<int>(width), static_cast<int>(height), fmt, (flags & 1u) != 0);
        tex->LoadRawTextureData(data);
    } else {
        error = "texture encoding unknown";
        return nullptr;
    }
    tex->set_name(e.name);
    tex->filterMode = static_cast<FilterMode>(filter);
    tex->wrapMode = static_cast<TextureWrapMode>(wrap);
    // EncodeTexturePng sets bit 1 for a readable texture, while the second argument here is true
    // when that bit is clear, so the flag goes in inverted. The texels are loaded before this
    // call.
    tex->Apply(false, (flags & 2u) == 0);
    // Lookups go by name, so a later texture of the same name replaces this one for the assets
    // decoded after it.
    ctx.textures[e.name] = tex;
    return tex;
}

std::shared_ptr<Asset> DecodeShader(const BundleEntryView& e, ByteReader& r, DecodeContext& ctx, std::string& error) {
    auto shader = std::make_shared<Shader>(e.name);
    shader->renderQueue = r.I32();
    std::uint16_t count = r.U16();
    // A property takes at least 21 bytes: name length 2, type 1, default vector 16, texture name
    // length 2. Ten properties need 210 bytes, and a count the payload cannot hold is refused
    // before the loop starts.
    if (count > kMaxShaderProperties || !r.CanHold(count, 2 + 1 + 16 + 2)) {
        error = "shader property list out of bounds";
        return nullptr;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        ShaderProperty p;
        p.name = r.Str16(kMaxNameLength);
        auto type = r.U8();
        p.defaultValue = GetVec4(r);
        p.defaultTexture = r.Str16(kMaxNameLength);
        // The test after the loop reports a payload that ended early. Checking the type and name
        // first would blame the property instead.
        if (!r.ok()) break;
        if (type > 4 || p.name.empty()) {
            error = "shader property " + std::to_string(i) + " malformed";
            return nullptr;
        }
        p.type = static_cast<ShaderPropertyType>(type);
        shader->AddProperty(std::move(p));
    }
    shader->source = r.Str32();
    if (!r.ok()) {
        error = "shader payload past the end";
        return nullptr;
    }
    // Materials of the same bundle find the shader here, because it is registered for Shader::Find
    // only after the whole bundle has been decoded.
    ctx.shaders[e.name] = shader;
    return shader;
}

// The bundle's own shaders are searched first, then the registered ones. A shader found in neither
// place is no error: the material keeps the name. Textures are stricter and must come from the
// same bundle.
std::shared_ptr<Asset> DecodeMaterial(const BundleEntryView& e, ByteReader& r, DecodeContext& ctx, std::string& error) {
    std::string shaderName = r.Str16(kMaxNameLength);
    std::int32_t queue = r.I32();
    std::shared_ptr<Shader> shader;
    if (auto it = ctx.shaders.find(shaderName); it != ctx.shaders.end()) shader = it->second;
    else if (!shaderName.empty()) shader = Shader::Find(shaderName);
    auto mat = std::make_shared<Material>(shader);
    mat->set_name(e.name);
    mat->set_shaderName(shaderName);
    // Every negative queue is stored as -1: -5 becomes -1, while 3000 stays 3000.
    mat->set_renderQueue(queue < 0 ? -1 : queue);
    std::uint16_t keywords = r.U16();
    if (!r.CanHold(keywords, 2)) {
        error = "material keyword list out of bounds";
        return nullptr;
    }
    for (std::uint16_t i = 0; i < keywords && r.ok(); ++i) mat->EnableKeyword(r.Str16(kMaxNameLength));
    std::uint16_t props = r.U16();
    // Five bytes is the smallest property: name length 2, kind 1 and the length field of an empty
    // texture name 2. A numeric property takes at least 19.
    if (!r.CanHold(props, 2 + 1 + 2)) {
        error = "material property list out of bounds";
        return nullptr;
    }
    for (std::uint16_t i = 0; i < props && r.ok(); ++i) {
        std::string name = r.Str16(kMaxNameLength);
        auto kind = r.U8();
        if (!r.ok()) break;
        if (name.empty()) {
            error = "material property without a name";
            return nullptr;
        }
        if (kind == static_cast<std::uint8_t>(MaterialValueKind::Numeric)) {
            mat->SetVector(name, GetVec4(r));
        } else if (kind == static_cast<std::uint8_t>(MaterialValueKind::Texture)) {
            std::string texName = r.Str16(kMaxNameLength);
            if (!r.ok()) break;
            // EncodeMaterial writes a null texture as an empty name, so an empty name sets null
            // and is not looked up.
            if (texName.empty()) {
                mat->SetTexture(name, nullptr);
                continue;
            }
            auto it = ctx.textures.find(texName);
            if (it == ctx.textures.end()) {
                error = "material property '" + name + "' names unknown texture '" + texName + "'";
                return nullptr;
            }
            mat->SetTexture(name, it->second);
        } else {
            error = "material property '" + name + "' of unknown kind";
            return nullptr;
        }
    }
    if (!r.ok()) {
        error = "material payload past the end";
        return nullptr;
    }
    ctx.materials[e.name] = mat;
    return mat;
}

// Reads the vertices, then the optional streams in the order of their bits, then the index list of
// each sub-mesh. The per-vertex streams have no count of their own and use the vertex count n,
// while the bind poses bring their own count.
std::shared_ptr<Asset> DecodeMesh(const BundleEntryView& e, ByteReader& r, DecodeContext& ctx, std::string& error) {
    auto mesh = std::make_shared<Mesh>();
    mesh->set_name(e.name);
    std::uint32_t n = r.U32();
    std::uint8_t streams = r.U8();
    // A vertex takes 12 bytes, so 100 vertices need 1200 bytes left in the payload before the
    // resize is allowed. Seven stream bits are defined; a value of 128 is refused.
    if (n > kMaxMeshVertices || (streams & ~127u) || !r.CanHold(n, 12)) {
        error = "mesh vertex count or streams out of bounds";
        return nullptr;
    }
    mesh->vertices.resize(n);
    // Elements in braces are evaluated from left to right, so the reads happen in x, y, z order.
    // The arguments of an ordinary function call have no such guarantee.
    for (auto& v : mesh->vertices) v = {r.F32(), r.F32(), r.F32()};
    if (streams & 1u) {
        // The comma operator sets the error first and then yields nullptr as the return value. The
        // same form is used in the decoders below.
        if (!r.CanHold(n, 8)) return error = "mesh uv stream past the end", nullptr;
        mesh->uv.resize(n);
        for (auto& v : mesh->uv) v = {r.F32(), r.F32()};
    }
    if (streams & 2u) {
        if (!r.CanHold(n, 8)) return error = "mesh uv2 stream past the end", nullptr;
        mesh->uv2.resize(n);
        for (auto& v : mesh->uv2) v = {r.F32(), r.F32()};
    }
    if (streams & 4u) {
        if (!r.CanHold(n, 16)) return error = "mesh tangent stream past the end", nullptr;
        mesh->tangents.resize(n);
        for (auto& v : mesh->tangents) v = GetVec4(r);
    }
    if (streams & 8u) {
        if (!r.CanHold(n, 4)) return error = "mesh colour stream past the end", nullptr;
        mesh->colors32.resize(n);
        for (auto& c : mesh->colors32) c = {r.U8(), r.U8(), r.U8(), r.U8()};
    }
    if (streams & 16u) {
        if (!r.CanHold(n, 12)) return error = "mesh normal stream past the end", nullptr;
        mesh->normals.resize(n);
        for (auto& v : mesh->normals) v = {r.F32(), r.F32(), r.F32()};
    }
    if (streams & 32u) {
        // Four 16-bit bone indexes and four floats make 24 bytes a vertex.
        if (!r.CanHold(n, 24)) return error = "mesh bone weight stream past the end", nullptr;
        mesh->boneWeights.resize(n);
        for (auto& w : mesh->boneWeights) {
            for (auto& i : w.boneIndex) i = r.U16();
            for (auto& f : w.weight) {
                f = r.F32();
                // A NaN is not less than 0, so it needs the Finite test to be caught. The sum of
                // the four weights is not checked.
                if (!Finite(f) || f < 0) return error = "mesh bone weight negative or not a number", nullptr;
            }
        }
    }
    if (streams & 64u) {
        std::uint16_t bones = r.U16();
        // A bind pose takes 64 bytes. The poses follow the weights in the payload, so the two can
        // be compared only after both are read: with 20 poses a positive weight on bone 19 passes
        // and one on bone 20 is refused, while a weight of 0 may carry any index.
        if (bones > kMaxMeshBones || !r.CanHold(bones, 64)) return error = "mesh bind pose count out of bounds", nullptr;
        mesh->bindposes.resize(bones);
        for (auto& m : mesh->bindposes)
            for (auto& f : m.m) f = r.F32();
    }
    // Every weighted bone must have its bind pose.
    for (const auto& w : mesh->boneWeights)
        for (int k = 0; k < 4; ++k)
            if (w.weight[static_cast<std::size_t>(k)] > 0 &&
                static_cast<std::size_t>(w.boneIndex[static_cast<std::size_t>(k)]) >= mesh->bindposes.size())
                return error = "mesh bone weight names bone " + std::to_string(w.boneIndex[static_cast<std::size_t>(k)]) +
                               " without a bind pose",
                       nullptr;
    std::uint16_t subs = r.U16();
    if (subs > kMaxSubMeshes || !r.CanHold(subs, 4)) return error = "mesh sub-mesh count out of bounds", nullptr;
    for (std::uint16_t s = 0; s < subs; ++s) {
        std::uint32_t count = r.U32();
        // Checked before the vector is made, so its size is bounded by the bytes really left: a
        // count of 1000 needs 4000 of them.
        if (!r.CanHold(count, 4)) return error = "mesh index list past the end", nullptr;
        std::vector<std::int32_t> idx(count);
        for (auto& i : idx) i = r.I32();
        // A false result refuses the whole mesh. The vertices are already in place at this point.
        if (!mesh->SetTriangles(std::move(idx), s)) return error = "mesh index out of range", nullptr;
    }
    if (!r.ok()) return error = "mesh payload past the end", nullptr;
    // The payload does not store the bounds, so they are worked out again after each load.
    mesh->RecalculateBounds();
    ctx.meshes[e.name] = mesh;
    return mesh;
}

// Reads the clip's length, frame rate and wrap mode, then its curves and its events. Curves name
// their targets by path and property text, so nothing is looked up and no context is needed.
std::shared_ptr<Asset> DecodeAnimation(const BundleEntryView& e, ByteReader& r, std::string& error) {
    auto clip = std::make_shared<AnimationClip>(e.name);
    clip->length = r.F32();
    clip->frameRate = r.F32();
    auto wrap = r.U8();
    // The accepted values have gaps, so a plain upper limit would not do: 3, 5, 6 and 7 are
    // refused.
    if (wrap != 0 && wrap != 1 && wrap != 2 && wrap != 4 && wrap != 8) return error = "animation wrap mode unknown", nullptr;
    clip->wrapMode = static_cast<WrapMode>(wrap);
    if (!Finite(clip->length) || !Finite(clip->frameRate) || clip->length < 0)
        return error = "animation length or frame rate invalid", nullptr;
    std::uint16_t curves = r.U16();
    // A curve without keys takes 8 bytes: two name lengths of 2 and a key count of 4.
    if (curves > kMaxCurves || !r.CanHold(curves, 8)) return error = "animation curve count out of bounds", nullptr;
    for (std::uint16_t c = 0; c < curves && r.ok(); ++c) {
        AnimationCurveBinding b;
        b.path = r.Str16(kMaxNameLength);
        b.property = r.Str16(kMaxNameLength);
        std::uint32_t keys = r.U32();
        if (!r.CanHold(keys, 16)) break;
        b.curve.keys.resize(keys);
        // Minus infinity lets the first key have any finite time, even a negative one. Equal times
        // are allowed: 0, 0.5, 0.5 passes, while 0.5 followed by 0.4 is refused.
        float last = -INFINITY;
        for (auto& k : b.curve.keys) {
            k = {r.F32(), r.F32(), r.F32(), r.F32()};
            if (!Finite(k.time) || k.time < last) return error = "animation keys out of order", nullptr;
            last = k.time;
        }
        clip->curves.push_back(std::move(b));
    }
    std::uint16_t events = r.U16();
    // An event with empty strings takes 16 bytes: the time 4, two string lengths of 2, and a float
    // and an integer parameter of 4 each.
    if (!r.CanHold(events, 16)) return error = "animation event count out of bounds", nullptr;
    for (std::uint16_t i = 0; i < events && r.ok(); ++i) {
        AnimationEvent ev;
        ev.time = r.F32();
        ev.functionName = r.Str16(kMaxNameLength);
        ev.stringParameter = r.Str16(kMaxNameLength);
        ev.floatParameter = r.F32();
        ev.intParameter = r.I32();
        clip->events.push_back(std::move(ev));
    }
    if (!r.ok()) return error = "animation payload past the end", nullptr;
    return clip;
}

// Reads three lists: frames, paddings and named animations. The animations are index ranges into
// the frames, so the frame count must be known before they are checked.
std::shared_ptr<Asset> DecodeFrameInfo(const BundleEntryView& e, ByteReader& r, std::string& error) {
    auto info = std::make_shared<FrameInfo>(e.name);
    std::uint32_t frames = r.U32();
    if (!r.CanHold(frames, 16)) return error = "frame list past the end", nullptr;
    info->frames.resize(frames);
    for (auto& f : info->frames) f = GetVec4(r);
    std::uint32_t pads = r.U32();
    if (!r.CanHold(pads, 16)) return error = "frame padding list past the end", nullptr;
    info->padding.resize(pads);
    for (auto& p : info->padding) p = GetVec4(r);
    std::uint32_t anims = r.U32();
    // An animation takes at least 18 bytes: name length 2, start and end 4 each, and two size
    // floats 8.
    if (!r.CanHold(anims, 18)) return error = "frame animation list past the end", nullptr;
    for (std::uint32_t i = 0; i < anims && r.ok(); ++i) {
        std::string name = r.Str16(kMaxNameLength);
        FrameInfo::Animation a;
        a.start = r.I32();
        a.end = r.I32();
        a.size = {r.F32(), r.F32()};
        if (!r.ok()) break;
        // The end index is inclusive: with 10 frames, 0 to 9 passes and 0 to 10 is refused. The
        // first two tests rule out a negative end, so the cast to unsigned keeps its value.
        if (a.start < 0 || a.end < a.start || static_cast<std::uint32_t>(a.end) >= frames)
            return error = "frame animation '" + name + "' has a frame range outside the frames", nullptr;
        // The two lists run in parallel, the name at an index belonging to the range at the same
        // index, so both pushes must stay together.
        info->names.push_back(std::move(name));
        info->animationList.push_back(a);
    }
    if (!r.ok()) return error = "frame payload past the end", nullptr;
    return info;
}

// The skeleton's atlas (a frames asset) and texture come from the same
// bundle, decoded in an earlier pass; the frame indexes are checked against
// the atlas once it is known.
std::shared_ptr<Asset> DecodeSkeleton(const BundleEntryView& e, DecodeContext& ctx, std::string& error) {
    auto data = skeletal::DecodeSkeletonData(e.payload, error);
    if (!data) return nullptr;
    data->set_name(e.name);
    auto frames = ctx.frames.find(data->atlasName);
    if (frames == ctx.frames.end()) return error = "atlas '" + data->atlasName + "' is not a frames asset of the bundle", nullptr;
    auto tex = ctx.textures.find(data->textureName);
    if (tex == ctx.textures.end()) return error = "texture '" + data->textureName + "' is not in the bundle", nullptr;
    data->atlas = frames->second;
    data->texture = tex->second;
    // An empty string from Validate means no fault; other text becomes the error. The call comes
    // after the atlas is set because the frame indexes are checked against it.
    if (auto why = data->Validate(); !why.empty()) return error = why, nullptr;
    return data;
}

std::shared_ptr<Asset> DecodeSpriteAsset(const BundleEntryView& e, ByteReader& r, DecodeContext& ctx,
                                         std::string& error) {
    auto sa = std::make_shared<SpriteAsset>(e.name);
    sa->sheetName = r.Str16(kMaxNameLength);
    // Tested before the lookup, so a payload that ends early is reported as such and not as an
    // unknown texture.
    if (!r.ok()) return error = "sprite asset payload past the end", nullptr;
    auto tex = ctx.textures.find(sa->sheetName);
    if (tex == ctx.textures.end())
        return error = "sprite asset names unknown texture '" + sa->sheetName + "'", nullptr;
    sa->spriteSheet = tex->second;
    std::uint32_t count = r.U32();
    // Each sprite: a name of at least its length field and eight floats.
    if (!r.CanHold(count, 2 + 8 * 4)) return error = "sprite list past the end", nullptr;
    // The 34 bytes required per sprite are a minimum, so 3 sprites need 102 bytes or more.
    sa->spriteInfoList.resize(count);
    for (auto& sp : sa->spriteInfoList) {
        sp.name = r.Str16(kMaxNameLength);
        sp.rect = GetVec4(r);
        sp.offset = {r.F32(), r.F32()};
        sp.advance = r.F32();
        sp.scale = r.F32();
        // Names make a sprite longer than the minimum checked above, so the list can still run out
        // halfway. The value tests below must not judge fields that were never read.
        if (!r.ok()) return error = "sprite list past the end", nullptr;
        const float v[] = {sp.rect.x, sp.rect.y, sp.rect.z, sp.rect.w, sp.offset.x, sp.offset.y, sp.advance, sp.scale};
        for (float f : v)
            if (!std::isfinite(f)) return error = "sprite '" + sp.name + "' has a value that is not a number", nullptr;
        if (sp.name.empty()) return error = "a sprite of the sprite asset has no name", nullptr;
        // A width or height of 0 passes. Offset, advance and scale are allowed to be negative.
        if (sp.rect.x < 0 || sp.rect.y < 0 || sp.rect.z < 0 || sp.rect.w < 0)
            return error = "sprite '" + sp.name + "' has a negative rectangle", nullptr;
    }
    return sa;
}

// The fields are named as in the bundle manifest ("bones", "content").
std::shared_ptr<Asset> DecodeMeshHolder(const BundleEntryView& e, ByteReader& r, DecodeContext& ctx, std::string& error) {
    auto holder = std::make_shared<MeshHolder>(e.name);
    const std::uint32_t count = r.U32();
    // Each bone name: at least its length field.
    if (!r.ok() || !r.CanHold(count, 2)) return error = "mesh holder bones past the end", nullptr;
    holder->BoneContent.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string bone = r.Str16(kMaxNameLength);
        if (!r.ok()) return error = "mesh holder bones past the end", nullptr;
        // A std::string can carry a NUL in its middle, where code that takes it as a C string
        // would end the name early.
        if (bone.empty() || bone.find('\0') != std::string::npos)
            return error = "mesh holder bones[" + std::to_string(i) + "] is empty or holds a NUL byte", nullptr;
        holder->BoneContent.push_back(std::move(bone));
    }
    const std::string content = r.Str16(kMaxNameLength);
    if (!r.ok()) return error = "mesh holder content past the end", nullptr;
    auto it = ctx.byName.find({AssetType::GameObject, content});
    // The key already asks for a template, and the dynamic_cast confirms the object's class before
    // the static cast below relies on it. A missing entry gives null as well, so both cases share
    // one error.
    auto* go = it == ctx.byName.end() ? nullptr : dynamic_cast<GameObject*>(it->second.get());
    if (!go) return error = "mesh holder content '" + content + "' is not a template of the bundle", nullptr;
    holder->MeshContent = Ref<GameObject>(std::static_pointer_cast<GameObject>(it->second));
    return holder;
}

// Dependencies are compared with the list only after every entry has been read, so an entry may
// depend on one that comes later. Being listed is the whole test: an entry that names itself, or a
// circle of entries, passes.
std::shared_ptr<Asset> DecodeManifest(const BundleEntryView& e, ByteReader& r, std::string& error) {
    auto m = std::make_shared<BundleManifest>(e.name);
    std::uint32_t count = r.U32();
    // An entry takes at least 4 bytes: name length 2 and dependency count 2.
    if (count > kMaxBundleAssets || !r.CanHold(count, 4)) return error = "manifest bundle count out of bounds", nullptr;
    for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
        BundleManifest::Entry entry;
        entry.name = r.Str16(kMaxNameLength);
        std::uint16_t deps = r.U16();
        if (!r.CanHold(deps, 2)) break;
        for (std::uint16_t d = 0; d < deps && r.ok(); ++d) entry.dependencies.push_back(r.Str16(kMaxNameLength));
        if (entry.name.empty()) return error = "manifest entry without a name", nullptr;
        m->entries.push_back(std::move(entry));
    }
    if (!r.ok()) return error = "manifest payload past the end", nullptr;
    for (const auto& entry : m->entries)
        for (const auto& d : entry.dependencies) {
            bool known = false;
            for (const auto& other : m->entries) known = known || other.name == d;
            if (!known) return error = "manifest bundle '" + entry.name + "' depends on unlisted '" + d + "'", nullptr;
        }
    return m;
}

}  // namespace

// The image is decoded to learn its size and to find out whether it can be read at all; what gets
// stored is the PNG as given. On failure the error comes from DecodePng and out is left untouched.
bool EncodeTexturePng(std::span<const std::uint8_t> png, const TextureSettings& s, std::vector<std::uint8_t>& out,
                      std::string& error) {
    DecodedImage image;
    if (!DecodePng(png, image, error)) return false;
    ByteWriter w;
    w.U8(static_cast<std::uint8_t>(TextureEncoding::Png));
    w.U8(static_cast<std::uint8_t>(TextureFormat::RGBA32));
    w.U8(static_cast<std::uint8_t>(s.filter));
    w.U8(static_cast<std::uint8_t>(s.wrap));
    // Mipmaps alone give 1, readable alone 2, both together 3. DecodeTexture tests the same bits.
    w.U8(static_cast<std::uint8_t>((s.mipmaps ? 1u : 0u) | (s.readable ? 2u : 0u)));
    w.U32(image.width);
    w.U32(image.height);
    w.Blob32(png);
    out = std::move(w.bytes());
    return true;
}

// The shader's own name is not part of the payload; DecodeShader takes it from the bundle entry.
std::vector<std::uint8_t> EncodeShader(const Shader& shader) {
    ByteWriter w;
    w.I32(shader.renderQueue);
    w.U16(static_cast<std::uint16_t>(shader.properties().size()));
    for (const auto& p : shader.properties()) {
        w.Str16(p.name);
        w.U8(static_cast<std::uint8_t>(p.type));
        PutVec4(w, p.defaultValue);
        w.Str16(p.defaultTexture);
    }
    w.Str32(shader.source);
    return std::move(w.bytes());
}

std::vector<std::uint8_t> EncodeMaterial(const Material& m) {
    ByteWriter w;
    w.Str16(m.shaderName());
    w.I32(m.rawRenderQueue());
    w.U16(static_cast<std::uint16_t>(m.shaderKeywords().size()));
    for (const auto& k : m.shaderKeywords()) w.Str16(k);
    // One count covers both lists, so two vectors and one texture give 3. The kind byte after each
    // name tells them apart, and properties go out by name because the decoder sets them by name.
    w.U16(static_cast<std::uint16_t>(m.vectors().size() + m.textures().size()));
    for (const auto& [id, v] : m.vectors()) {
        w.Str16(Shader::PropertyName(id));
        w.U8(static_cast<std::uint8_t>(MaterialValueKind::Numeric));
        PutVec4(w, v);
    }
    for (const auto& [id, t] : m.textures()) {
        w.Str16(Shader::PropertyName(id));
        w.U8(static_cast<std::uint8_t>(MaterialValueKind::Texture));
        w.Str16(t ? t->name() : std::string());
    }
    return std::move(w.bytes());
}

// The streams must go out in the order in which DecodeMesh reads them. Only the vertex count is
// written, so each per-vertex stream that is not empty must have exactly as many elements as there
// are vertices.
std::vector<std::uint8_t> EncodeMesh(const Mesh& mesh) {
    ByteWriter w;
    auto n = mesh.vertices.size();
    w.U32(static_cast<std::uint32_t>(n));
    // Each bit says that its stream follows: a mesh with uv and normals gives 1 + 16 = 17. An
    // empty stream leaves its bit clear and writes nothing.
    std::uint8_t streams = 0;
    if (!mesh.uv.empty()) streams |= 1;
    if (!mesh.uv2.empty()) streams |= 2;
    if (!mesh.tangents.empty()) streams |= 4;
    if (!mesh.colors32.empty()) streams |= 8;
    if (!mesh.normals.empty()) streams |= 16;
    if (!mesh.boneWeights.empty()) streams |= 32;
    if (!mesh.bindposes.empty()) streams |= 64;
    w.U8(streams);
    for (const auto& v : mesh.vertices) { w.F32(v.x); w.F32(v.y); w.F32(v.z); }
    for (const auto& v : mesh.uv) { w.F32(v.x); w.F32(v.y); }
    for (const auto& v : mesh.uv2) { w.F32(v.x); w.F32(v.y); }
    for (const auto& v : mesh.tangents) PutVec4(w, v);
    for (const auto& c : mesh.colors32) { w.U8(c.r); w.U8(c.g); w.U8(c.b); w.U8(c.a); }
    for (const auto& v : mesh.normals) { w.F32(v.x); w.F32(v.y); w.F32(v.z); }
    for (const auto& bw : mesh.boneWeights) {
        for (auto i : bw.boneIndex) w.U16(static_cast<std::uint16_t>(i));
        for (auto f : bw.weight) w.F32(f);
    }
    // DecodeMesh reads this count only when bit 64 is set, so it must be left out entirely when
    // there are no bind poses.
    if (!mesh.bindposes.empty()) {
        w.U16(static_cast<std::uint16_t>(mesh.bindposes.size()));
        for (const auto& m : mesh.bindposes)
            for (auto f : m.m) w.F32(f);
    }
    w.U16(static_cast<std::uint16_t>(mesh.subMeshCount()));
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& idx = mesh.GetTriangles(s);
        w.U32(static_cast<std::uint32_t>(idx.size()));
        for (auto i : idx) w.I32(i);
    }
    return std::move(w.bytes());
}

// Clips are stored by name in the given order. The decoder needs each of them as an animation clip
// of the same bundle.
std::vector<std::uint8_t> EncodeController(const std::vector<std::string>& clipNames) {
    ByteWriter w;
    w.U16(static_cast<std::uint16_t>(clipNames.size()));
    for (const auto& n : clipNames) w.Str16(n);
    return std::move(w.bytes());
}

std::vector<std::uint8_t> EncodeFont(const Font& font) {
    ByteWriter w;
    w.I32(font.fontSize());
    w.Blob32(font.data());
    return std::move(w.bytes());
}

std::vector<std::uint8_t> EncodeAudio(const AudioClip& clip) {
    ByteWriter w;
    w.Blob32(clip.data());
    // Written only for streamed clips, so files of decoded clips keep the
    // older, shorter form.
    if (clip.loadType() != AudioClipLoadType::DecompressOnLoad) w.U8(static_cast<std::uint8_t>(clip.loadType()));
    return std::move(w.bytes());
}

// Keys are written as they stand, without sorting. Their times must not run backwards, or
// DecodeAnimation refuses the clip.
std::vector<std::uint8_t> EncodeAnimation(const AnimationClip& clip) {
    ByteWriter w;
    w.F32(clip.length);
    w.F32(clip.frameRate);
    w.U8(static_cast<std::uint8_t>(clip.wrapMode));
    w.U16(static_cast<std::uint16_t>(clip.curves.size()));
    for (const auto& c : clip.curves) {
        w.Str16(c.path);
        w.Str16(c.property);
        w.U32(static_cast<std::uint32_t>(c.curve.keys.size()));
        for (const auto& k : c.curve.keys) { w.F32(k.time); w.F32(k.value); w.F32(k.inTangent); w.F32(k.outTangent); }
    }
    w.U16(static_cast<std::uint16_t>(clip.events.size()));
    for (const auto& e : clip.events) {
        w.F32(e.time);
        w.Str16(e.functionName);
        w.Str16(e.stringParameter);
        w.F32(e.floatParameter);
        w.I32(e.intParameter);
    }
    return std::move(w.bytes());
}

std::vector<std::uint8_t> EncodeFrameInfo(const FrameInfo& info) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(info.frames.size()));
    for (const auto& f : info.frames) PutVec4(w, f);
    w.U32(static_cast<std::uint32_t>(info.padding.size()));
    for (const auto& p : info.padding) PutVec4(w, p);
    // A name without a range, or a range without a name, cannot be stored, so the shorter list
    // sets the count: five names and four ranges write four animations.
    auto n = std::min(info.names.size(), info.animationList.size());
    w.U32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.Str16(info.names[i]);
        w.I32(info.animationList[i].start);
        w.I32(info.animationList[i].end);
        w.F32(info.animationList[i].size.x);
        w.F32(info.animationList[i].size.y);
    }
    return std::move(w.bytes());
}

std::vector<std::uint8_t> EncodeShaderHolder(std::string_view shaderName) {
    ByteWriter w;
    // Cut to the limit the decoder reads with. DecodeAsset hands the name to the holder without
    // requiring the shader to be in the bundle.
    w.Str16(shaderName.substr(0, kMaxNameLength));
    return std::move(w.bytes());
}

// Overlong names are cut, but nothing else is checked here. DecodeMeshHolder refuses an empty bone
// name, one with a NUL byte, and a content name that is not a template of the bundle.
std::vector<std::uint8_t> EncodeMeshHolder(const std::vector<std::string>& bones, std::string_view content) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(bones.size()));
    for (const std::string& b : bones) w.Str16(std::string_view(b).substr(0, kMaxNameLength));
    w.Str16(content.substr(0, kMaxNameLength));
    return std::move(w.bytes());
}

// The sheet goes out as a name only, and the decoder finds the texture in the bundle by that name.
// spriteSheet itself is not written.
std::vector<std::uint8_t> EncodeSpriteAsset(const SpriteAsset& asset) {
    ByteWriter w;
    w.Str16(asset.sheetName);
    w.U32(static_cast<std::uint32_t>(asset.spriteInfoList.size()));
    for (const auto& sp : asset.spriteInfoList) {
        w.Str16(sp.name);
        PutVec4(w, sp.rect);
        w.F32(sp.offset.x);
        w.F32(sp.offset.y);
        w.F32(sp.advance);
        w.F32(sp.scale);
    }
    return std::move(w.bytes());
}

// Each dependency must also be listed as an entry of its own, or DecodeManifest refuses the whole
// manifest.
std::vector<std::uint8_t> EncodeManifest(const BundleManifest& manifest) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(manifest.entries.size()));
    for (const auto& e : manifest.entries) {
        w.Str16(e.name);
        w.U16(static_cast<std::uint16_t>(e.dependencies.size()));
        for (const auto& d : e.dependencies) w.Str16(d);
    }
    return std::move(w.bytes());
}

// Cases that break share the test for trailing bytes at the end. Those that return an asset
// directly have tested the end themselves or do not read through r.
std::shared_ptr<Asset> DecodeAsset(const BundleEntryView& e, DecodeContext& ctx, std::string& error) {
    ByteReader r(e.payload);
    std::shared_ptr<Asset> asset;
    switch (e.type) {
        case AssetType::Texture2D: asset = DecodeTexture(e, r, ctx, error); break;
        case AssetType::Shader: asset = DecodeShader(e, r, ctx, error); break;
        case AssetType::Material: asset = DecodeMaterial(e, r, ctx, error); break;
        case AssetType::Mesh: asset = DecodeMesh(e, r, ctx, error); break;
        case AssetType::Text:
        case AssetType::Bytes:
            // The whole payload is the content, so no field is read. The untouched reader would
            // fail the end test for every payload that is not empty.
            return std::make_shared<TextAsset>(e.type, e.name, std::vector<std::uint8_t>(e.payload.begin(), e.payload.end()));
        case AssetType::Font: {
            std::int32_t size = r.I32();
            auto data = r.Blob32();
            // Sizes from 0 to 4096 are accepted.
            if (!r.AtEnd() || size < 0 || size > 4096) {
                error = "font payload malformed";
                return nullptr;
            }
            return std::make_shared<Font>(e.name, std::vector<std::uint8_t>(data.begin(), data.end()), size);
        }
        case AssetType::AudioClip: {
            auto data = r.Blob32();
            auto loadType = AudioClipLoadType::DecompressOnLoad;
            // The short form ends after the data and keeps DecompressOnLoad. One more byte gives
            // the load type; a second one fails the end test below.
            if (r.ok() && !r.AtEnd()) {
                std::uint8_t t = r.U8();
                if (t > static_cast<std::uint8_t>(AudioClipLoadType::Streaming)) {
                    error = "audio load type " + std::to_string(t) + " unknown";
                    return nullptr;
                }
                loadType = static_cast<AudioClipLoadType>(t);
            }
            if (!r.ok() || !r.AtEnd()) {
                error = "audio payload malformed";
                return nullptr;
            }
            return std::make_shared<AudioClip>(e.name, ProbeWave(data), std::vector<std::uint8_t>(data.begin(), data.end()),
                                               loadType);
        }
        case AssetType::AnimationClip: asset = DecodeAnimation(e, r, error); break;
        case AssetType::AnimatorController: {
            auto controller = std::make_shared<AnimatorController>(e.name);
            std::uint16_t count = r.U16();
            if (count > kMaxControllerClips || !r.CanHold(count, 2))
                return error = "controller clip count out of bounds", nullptr;
            for (std::uint16_t i = 0; i < count; ++i) {
                std::string clip = r.Str16(kMaxNameLength);
                if (!r.ok()) return error = "controller payload past the end", nullptr;
                // Clips are decoded in pass 0 and controllers in pass 1, so a clip of this bundle
                // is already in the map. A name that occurs twice adds the clip twice.
                auto it = ctx.byName.find({AssetType::AnimationClip, clip});
                if (it == ctx.byName.end()) return error = "controller clip '" + clip + "' is not in the bundle", nullptr;
                controller->clips.push_back(std::static_pointer_cast<AnimationClip>(it->second));
            }
            asset = std::move(controller);
            break;
        }
        case AssetType::FrameInfo:
            asset = DecodeFrameInfo(e, r, error);
            // DecodeFrameInfo gets no context, so the result is stored here, where DecodeSkeleton
            // looks for its atlas.
            if (asset) ctx.frames[e.name] = std::static_pointer_cast<FrameInfo>(asset);
            break;
        // The skeletal codec reads e.payload itself and r has not moved, so the test for trailing
        // bytes must be skipped.
        case AssetType::SkeletonData: return DecodeSkeleton(e, ctx, error);
        case AssetType::Manifest: asset = DecodeManifest(e, r, error); break;
        case AssetType::ShaderHolder: {
            std::string shaderName = r.Str16(kMaxNameLength);
            // An empty shader name is accepted, unlike an empty bone name in a mesh holder.
            if (!r.ok() || shaderName.find('\0') != std::string::npos) {
                error = "shader holder payload malformed";
                return nullptr;
            }
            asset = std::make_shared<ShaderHolder>(e.name, std::move(shaderName));
            break;
        }
        case AssetType::SpriteAsset: asset = DecodeSpriteAsset(e, r, ctx, error); break;
        case AssetType::MeshHolder: asset = DecodeMeshHolder(e, r, ctx, error); break;
        // AssetBundle::Decode sends templates and scenes to DecodeTemplate and DecodeScene, so
        // only a caller that skips this choice ends up here.
        case AssetType::GameObject:
            error = "templates are decoded by the template reader";
            return nullptr;
        case AssetType::Scene:
            error = "scenes are decoded by the scene reader";
            return nullptr;
    }
    // Catches payloads whose fields were all readable but that hold more than their form allows.
    // The asset may already be in ctx by now, so after a failure the caller must drop the context,
    // as AssetBundle::Decode does.
    if (asset && !r.AtEnd()) {
        error = std::string(AssetTypeName(e.type)) + " payload has trailing bytes";
        return nullptr;
    }
    return asset;
}

}  // namespace engine
