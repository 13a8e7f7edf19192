/*
 * Keeps the list of sprite groups and carries each group through a frame in three stages.
 * UpdateFrame lets the scripts run their command batch, then schedules a job that steps the
 * animation frames and one that gathers finished callbacks. Update chains the effects job and a
 * fill job behind them, which packs the drawn sprites into matrix, UV and property arrays. Draw
 * waits for the fill and records those arrays into a command buffer attached to the render camera.
 * The jobs hold raw pointers to the group's sprites and maps, so main-thread code waits for them
 * before it touches either.
 */
#include "world2d/RenderObj.h"

#include <algorithm>
#include <cmath>

#include "core/helpers/RenderUtil.h"
#include "core/log/ZLog.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "script/LuaFunction.h"
#include "ui/toolkit/UITexture.h"
#include "world2d/FlashText.h"
#include "world2d/PhysicWorld.h"

namespace wc::GameClient {

using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

// Shader property ids are looked up once, during static initialisation, so the per-frame code
// passes integers instead of names.
int RenderObj::outLineColorID = engine::Shader::PropertyToID("outlineColors");
int RenderObj::propID = engine::Shader::PropertyToID("props");
int RenderObj::uvsID = engine::Shader::PropertyToID("uvs");
int RenderObj::mainTexID = engine::Shader::PropertyToID("_MainTex");
int RenderObj::sdfTexID = engine::Shader::PropertyToID("_SdfTex");
int RenderObj::colorsID = engine::Shader::PropertyToID("colors");

namespace {
constexpr int kFrameBatch = 128;   // inner batch of frame stepping
constexpr int kEffectBatch = 64;   // inner batch of the per-sprite effects
// The layout the fill job reads: x and y multiply the sprite's size, z and w are added to its
// position. 1, 1, 0, 0 therefore changes nothing.
const Vector4 kNoPadding{1, 1, 0, 0};

engine::JobSystem& Jobs() { return engine::JobSystem::Instance(); }

// The instance count one draw takes: GroupCount held to the staging
// arrays, with one warning when the scripts set it beyond them.
}  // namespace

// The clamped value is written back through the reference, so later calls find a valid setting.
// With staging 500, a setting of 800 becomes 500 and 0 becomes 1. Staging must be at least 1,
// since std::clamp needs its bounds in order.
int DrawBatchSize(int& setting, int staging, const char* owner, bool& warned) {
    if (setting > staging || setting < 1) {
        if (!warned) {
            warned = true;
            ZLog::LogWarningOrError("{0}.GroupCount {1} is outside 1..{2}; {2} is used", owner, setting, staging);
        }
        setting = std::clamp(setting, 1, staging);
    }
    return setting;
}

// ---- RenderObj --------------------------------------------------------------------------------------

RenderObj* RenderObj::instance() {
    static RenderObj one;
    return &one;
}

// Looked up anew on each call and null when the component or its camera is missing, so callers
// have to test the result.
engine::Camera* RenderObj::RenderCamera() {
    engine::CameraComponent* c = renderCamera.get();
    return c ? c->renderCamera().get() : nullptr;
}

// The Y factor is copied into a group's fill job when Update schedules it, so a change shows from
// the next Update on.
void RenderObj::SetPosZFactor(float startX, float factorX, float factorY) {
    BatchObjectPosZStartX = startX;
    BatchObjectPosZFactorX = factorX;
    BatchObjectPosZFactorY = factorY;
}

void RenderObj::SetScaleCurve(const engine::AnimationCurve& x, const engine::AnimationCurve& y) {
    // The first curves win until Stop resets the list. The effect jobs are handed a pointer to
    // this list, so replacing it during play would pull it from under them.
    if (scaleList_) return;
    scaleList_.emplace();
    scaleList_->reserve(120);
    // The curves clamp after their last keys.
    const float tx = x.keys.empty() ? 0 : x.keys.back().time;
    const float ty = y.keys.empty() ? 0 : y.keys.back().time;
    const float T = std::max(tx, ty);
    // Rounding up and the inclusive loop below make the last sample reach or pass the last key. If
    // the step were 0.1 and T 0.25, steps would be 3 and the samples would lie at 0, 0.1, 0.2 and
    // 0.3. Two empty curves give T = 0 and a single sample.
    const auto steps = static_cast<int>(std::ceil(T / SpriteRenderInfo::kScaleStep));
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) * SpriteRenderInfo::kScaleStep;
        scaleList_->push_back({x.Evaluate(t), y.Evaluate(t), 1});
    }
}

// One group holds the circle shadows for all the others, and a second call is refused. The group's
// frame bundle has to be loaded first: when "circleshadow" is not found, GetAnimation hands back a
// zero size and CircleShadowSize becomes 0 by 0.
void RenderObj::SetCircleShadowRog(RenderObjGroup* rog) {
    if (CircleShadowROG) {
        ZLog::LogError("CircleShaodwROG already setted, not need set again.");
        return;
    }
    if (!rog) return;
    CircleShadowROG = rog;
    rog->isCircleShadowROG = true;
    SpriteRenderInfo::Animation a;
    rog->GetAnimation("circleshadow", a);
    rog->CircleShadowSize = {a.size.x, a.size.y, 1};
    rog->SetTransparentMode(true);
}

void RenderObj::Update(engine::CameraComponent* camera) {
    // Zero or more in frameTimeOverride replaces the engine's frame time; a negative value means
    // no override.
    const float dt = frameTimeOverride >= 0 ? frameTimeOverride : engine::Time::deltaTime();
    if (!camera) return;
    // A copy: a group may not leave the list mid-pass, but keep it safe.
    for (const auto& g : std::vector<std::shared_ptr<RenderObjGroup>>(groups_)) g->Update(camera, dt);
}

void RenderObj::Draw(engine::CameraComponent*) {
    for (const auto& g : std::vector<std::shared_ptr<RenderObjGroup>>(groups_)) g->Draw();
    if (FlashText* text = FlashText::Existing()) text->Draw();
}

void RenderObj::Stop() {
    while (!groups_.empty()) {
        const std::size_t before = groups_.size();
        // A normal Dispose takes the group out of groups_, which is what shortens the list. A
        // group that was already disposed returns at once and leaves the size as it was, which the
        // test below catches.
        groups_.front()->Dispose(false);
        if (groups_.size() == before) groups_.erase(groups_.begin());  // never loops on a group that stayed
    }
    if (FlashText* text = FlashText::Existing()) text->Dispose(false);
    // Dropped after the groups, because disposing them waits for the effect jobs that read this
    // list. It also lets SetScaleCurve accept new curves.
    scaleList_.reset();
}

void RenderObj::AddRenderGroup(const std::shared_ptr<RenderObjGroup>& rog) { groups_.push_back(rog); }

// The list may hold the last reference, in which case the group is destroyed here and the caller
// must not use it afterwards.
void RenderObj::RemoveRenderGroup(const RenderObjGroup* rog) {
    std::erase_if(groups_, [rog](const auto& g) { return g.get() == rog; });
}

// ---- the group's jobs ---------------------------------------------------------------------------

struct RenderObjGroup::UpdateFrameData {
    // Points straight into the group's vector, so no sprite may be added or removed until the job
    // has finished.
    SpriteRenderObj* objs;
    float dt;
    void Execute(int i) { objs[i].UpdateFrame(dt); }
};

// A single job rather than a parallel one, since all sprites report into the same list. It is
// scheduled behind the frame stepping and so sees the frames of this step.
struct RenderObjGroup::CheckCallbackJob {
    std::vector<SpriteRenderObj>* objs;
    std::vector<std::int32_t>* callbackList;
    void Execute() {
        for (SpriteRenderObj& s : *objs) s.CheckCallBack(*callbackList);
    }
};

// Each index touches its own sprite and the scale list is only read, so the batches need no lock.
struct RenderObjGroup::UpdateRenderDataParallel {
    const std::vector<Vector3>* scaleList;
    SpriteRenderObj* objs;
    float dt;
    void Execute(int i) { objs[i].Update(scaleList, dt); }
};

// Packs the drawn sprites without gaps from slot 0, while objDic keeps the index into objs. With
// objs A, a UI sprite and B, A fills slot 0 and B slot 1, the count is 2, and objDic still gives B
// index 2.
struct RenderObjGroup::FillRenderData {
    RenderObjGroup* g;
    float factorY;
    float offsetZ;
    void Execute() {
        std::int32_t n = 0;
        bool effect = false;
        const auto nf = static_cast<std::int32_t>(g->frames.size());
        const auto np = static_cast<std::int32_t>(g->paddings.size());
        for (std::size_t i = 0; i < g->objs.size(); ++i) {
            SpriteRenderObj& s = g->objs[i];
            // The map is written on a worker here, which is why even a plain lookup on the main
            // thread has to wait for the fill.
            g->objDic[s.id] = static_cast<std::int32_t>(i);
            if (s.isUiSprite) continue;
            // A frame outside the atlas (an animation never played, a range
            // past the frames) shows frame 0; a frame without padding none.
            std::int32_t f = s.animation.currentFrame;
            if (f < 0 || f >= nf) f = 0;
            const Vector4 p = f < np ? g->paddings[static_cast<std::size_t>(f)] : kNoPadding;
            const float y = s.pos.y + p.w;
            // Depth follows the padded y, so sprites sort by height on screen: with offsetZ and
            // factorY at 0, y = 500 gives z = 0.5 and y = 200 gives 0.2.
            const Vector3 position{s.pos.x + p.z, y, offsetZ + y / 1000 - factorY};
            // The face value multiplies the width, so a negative one mirrors the sprite. Face -1,
            // width 64 and padding 0.5 give an x scale of -32.
            const Vector3 scale{s.face * s.renderSize.x * p.x, s.renderSize.y * p.y, s.renderSize.z};
            const auto at = static_cast<std::size_t>(n);
            g->matx[at] = Matrix4x4::TRS(position, engine::Quaternion::AngleAxis(s.angle, {0, 0, 1}), scale);
            g->uvs[at] = nf > 0 ? g->frames[static_cast<std::size_t>(f)] : Vector4{};
            g->props[at] = s.prop;
            // One sprite with an unfinished flash is enough to make Draw send the property array
            // for the whole group.
            if (!s.flashColor.done) effect = true;
            ++n;
        }
        // Draw takes the instance count from the first entry. It counts packed slots, so it is
        // smaller than objs.size() as soon as the group holds a UI sprite.
        g->paramArray[0] = static_cast<float>(n);
        g->paramArray[1] = 0;
        g->paramArray[2] = effect ? 1.0f : 0.0f;
    }
};

// ---- construction, life cycle -------------------------------------------------------------------

std::shared_ptr<RenderObjGroup> RenderObjGroup::New(std::shared_ptr<engine::Mesh> mesh,
                                                    std::shared_ptr<engine::Material> material) {
    // The listing happens here because the constructor has no shared pointer to itself yet.
    // AddModel searches that list for the group, so one built without New would never receive its
    // loaded frames.
    auto g = std::make_shared<RenderObjGroup>(std::move(mesh), std::move(material));
    RenderObj::instance()->AddRenderGroup(g);
    return g;
}

RenderObjGroup::RenderObjGroup(std::shared_ptr<engine::Mesh> m, std::shared_ptr<engine::Material> material)
    : mesh(std::move(m)), renderMaterial(std::move(material)) {
    rogBuffer = std::make_shared<engine::CommandBuffer>();
    // The render camera has to be set before a group is built; without one the buffer is created
    // but not attached here.
    if (RenderObj::RenderCamera()) {
        rogBufferEvent = engine::CameraEvent::BeforeForwardOpaque;
        Attach();
    } else {
        ZLog::LogError("RenderObj.renderCamera is null, RenderObjGroup will not be render");
    }
    if (!mesh || !renderMaterial) {
        // Batches, animation and callbacks still work; only drawing stops.
        ZLog::LogError("RenderObjGroup without {0}: it draws nothing", !mesh ? "mesh" : "material");
    }
    objDic.reserve(100);
}

// Jobs in flight hold pointers to this group's members, so they must end before the members are
// destroyed.
RenderObjGroup::~RenderObjGroup() { CompleteAll(); }

// The barrier between the jobs and the main thread: call it before reading or changing objs,
// objDic or the render arrays. The effects job has no handle of its own, but the fill depends on
// it, so waiting for the fill covers it. Afterwards both handles are empty and a repeated call is
// cheap.
void RenderObjGroup::CompleteAll() {
    // Nothing in flight costs nothing (and needs no job system, at exit).
    if (logicHandle.record) Jobs().Complete(logicHandle);
    if (fillRenderDataHandle.record) Jobs().Complete(fillRenderDataHandle);
    logicHandle = fillRenderDataHandle = {};
}

void RenderObjGroup::Attach() {
    engine::Camera* cam = RenderObj::RenderCamera();
    if (!cam || !rogBuffer) return;
    rogBuffer->objectName = Name;
    cam->AddCommandBuffer(rogBufferEvent, rogBuffer);
    attachedTo_ = cam;
}

// The stored pointer is only compared until it proves to be the current render camera. If the
// camera has been replaced, the old one may no longer exist, and the group just forgets it.
void RenderObjGroup::Detach() {
    if (attachedTo_ && rogBuffer && attachedTo_ == RenderObj::RenderCamera())
        attachedTo_->RemoveCommandBuffer(rogBufferEvent, rogBuffer.get());
    attachedTo_ = nullptr;
}

void RenderObjGroup::Dispose(bool) {
    // Makes a second call do nothing, which matters because Stop, scripts or an owner may all end
    // the same group.
    if (!running) return;
    if (rogBuffer) {
        Detach();
        rogBuffer.reset();
    }
    if (RenderObj::CircleShadowROG == this) RenderObj::CircleShadowROG = nullptr;
    // This walks objDic to remove the physics bodies and the shadows, so it has to run before the
    // map is emptied below.
    ClearAllObj();
    CompleteAll();
    objs = {};
    matx = {};
    uvs = {};
    props = {};
    outlineColors = {};
    frames = {};
    paddings = {};
    callbackList = {};
    objDic = {};
    // From here on UpdateFrame, Update and Draw return at once, and a frame bundle that arrives
    // late is dropped by ParseSequenceInfo.
    running = false;
    if (renderMaterial) {
        // A texture another group's material still shows is left alone.
        auto inUseElsewhere = [this](const std::shared_ptr<engine::Texture>& t) {
            for (const auto& g : RenderObj::instance()->groups())
                if (g.get() != this && g->renderMaterial &&
                    (g->renderMaterial->GetTexture(RenderObj::mainTexID) == t ||
                     g->renderMaterial->GetTexture(RenderObj::sdfTexID) == t))
                    return true;
            if (FlashText* text = FlashText::Existing())
                if (text->material() && text->material()->GetTexture(RenderObj::mainTexID) == t) return true;
            return false;
        };
        // The textures are reached through the material, so they are dealt with before it is
        // destroyed. Only Texture2D objects are destroyed; other kinds are left alone.
        for (int id : {RenderObj::mainTexID, RenderObj::sdfTexID}) {
            auto t = renderMaterial->GetTexture(id);
            if (t && std::dynamic_pointer_cast<engine::Texture2D>(t) && !inUseElsewhere(t))
                engine::Object::DestroyImmediate(t.get());
        }
        engine::Object::DestroyImmediate(renderMaterial.get());
        renderMaterial.reset();
    }
    // Last: this may drop the list's reference to the group.
    RenderObj::instance()->RemoveRenderGroup(this);
}

// ---- keywords, showing --------------------------------------------------------------------------

void RenderObjGroup::set_EnableOutLine(bool on) {
    // The wish is stored even without a material. ParseSequenceInfo sets the keywords again from
    // these flags, and Draw consults them for each batch.
    enableOutLine_ = on;
    if (!renderMaterial) return;
    on ? renderMaterial->EnableKeyword("_EnableOutline") : renderMaterial->DisableKeyword("_EnableOutline");
}

// The flag only permits the property array. Draw switches the keyword on for a batch when a sprite
// is flashing as well, and off otherwise.
void RenderObjGroup::set_EnableProp(bool on) {
    enableProp_ = on;
    if (!renderMaterial) return;
    on ? renderMaterial->EnableKeyword("_EnableProp") : renderMaterial->DisableKeyword("_EnableProp");
}

void RenderObjGroup::Show(bool flag) {
    if (flag == isShowing) return;
    // Without a render camera there is nothing to attach to or detach from.
    if (!RenderObj::RenderCamera()) return;
    // Set only after the camera test, so a call made without a camera leaves the state alone and
    // can be repeated later. While a group is hidden, UpdateFrame returns before the script batch,
    // so animation and callbacks stand still too.
    isShowing = flag;
    if (flag) {
        Attach();
    } else {
        CompleteAll();
        if (rogBuffer) rogBuffer->Clear();
        Detach();
    }
}

void RenderObjGroup::SetTransparentMode(bool flag) {
    const auto want = flag ? engine::CameraEvent::BeforeForwardAlpha : engine::CameraEvent::BeforeForwardOpaque;
    if (!RenderObj::RenderCamera() || !rogBuffer || want == rogBufferEvent) return;
    const bool wasAttached = attachedTo_ != nullptr;
    // Must come before the event changes, because Detach removes the buffer under the current
    // rogBufferEvent. A hidden group only records the new event, and Show attaches under it later.
    Detach();
    rogBufferEvent = want;
    if (wasAttached) Attach();
}

// ---- the frame bundle ---------------------------------------------------------------------------

void RenderObjGroup::AddModel(const std::string& abPath, LuaFunctionPtr abLoadCallBack) {
    if (inited) return;
    // Set before the load starts, so a group takes one bundle in its life and further calls are
    // ignored.
    inited = true;
    auto& hook = ResCommon::instance().LoadFrameBundleFun;
    if (!hook) return;
    // A weak reference keeps a pending load from holding a disposed group alive. When the group
    // has gone by the time the bundle arrives, lock() gives null and the result is discarded.
    std::weak_ptr<RenderObjGroup> self;
    for (const auto& g : RenderObj::instance()->groups())
        if (g.get() == this) self = g;
    hook(abPath,
         [self](const std::vector<std::shared_ptr<engine::Texture2D>>& textures,
                const std::vector<std::shared_ptr<engine::FrameInfo>>& infos, const std::string& url) {
             if (auto g = self.lock()) g->ParseSequenceInfo(textures, infos, url);
         },
         std::move(abLoadCallBack));
}

void RenderObjGroup::ParseSequenceInfo(const std::vector<std::shared_ptr<engine::Texture2D>>& textures,
                                       const std::vector<std::shared_ptr<engine::FrameInfo>>& frameInfos,
                                       const std::string& url) {
    if (!running) return;
    // The fill job reads frames and paddings, and the inserts below may move their storage.
    CompleteAll();
    auto endsWith = [](const std::string& s, std::string_view tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const auto& t : textures) {
        if (!t) continue;
        if (t->isReadable()) t->Apply(false, true);
        if (!renderMaterial) continue;
        // The name's ending picks the slot: "hero_model_sdf" goes to the SDF texture and
        // "hero_model" to the main one. A texture with neither ending is not bound.
        if (endsWith(t->name(), "_model_sdf")) renderMaterial->SetTexture(RenderObj::sdfTexID, t);
        else if (endsWith(t->name(), "_model")) renderMaterial->SetTexture(RenderObj::mainTexID, t);
    }
    // Only the first non-null entry is used; later ones are ignored.
    const engine::FrameInfo* info = nullptr;
    for (const auto& f : frameInfos)
        if (f) {
            info = f.get();
            break;
        }
    if (info) {
        bool duplicate = false;
        for (std::size_t i = 0; i < info->names.size(); ++i) {
            SpriteRenderInfo::Animation a;
            if (i < info->animationList.size()) {
                a.start = info->animationList[i].start;
                a.end = info->animationList[i].end;
                a.size = info->animationList[i].size;
            }
            if (!animations.emplace(info->names[i], a).second) duplicate = true;
            // An animation whose start equals its end has nothing to step. While a group has only
            // such animations, UpdateFrame schedules no frame or callback jobs.
            if (a.start != a.end) haveAnimations = true;
        }
        if (duplicate) ZLog::LogWarningOrError("Frame bundle {0}: an animation name is given twice; the first is used", url);
        // Both start and end are tested as frame indices, so with 10 frames the highest accepted
        // value is 9. The range is kept after the warning, and the fill shows frame 0 for an index
        // outside.
        bool pastEnd = false;
        for (const auto& [name, a] : animations)
            if (a.start < 0 || a.end < 0 || a.start >= static_cast<int>(info->frames.size()) ||
                a.end >= static_cast<int>(info->frames.size()))
                pastEnd = true;
        if (pastEnd) ZLog::LogWarningOrError("Frame bundle {0}: an animation reaches past its {1} frames", url, info->frames.size());
        frames.insert(frames.end(), info->frames.begin(), info->frames.end());
        // Padding i belongs to frame i. With 10 frames and 8 paddings, frames 8 and 9 fall back to
        // kNoPadding in the fill.
        const std::size_t np = std::min(info->frames.size(), info->padding.size());
        paddings.insert(paddings.end(), info->padding.begin(), info->padding.begin() + static_cast<std::ptrdiff_t>(np));
        if (np < info->frames.size())
            ZLog::LogWarningOrError("Frame bundle {0}: {1} frames but {2} paddings; the others draw unpadded", url,
                                    info->frames.size(), np);
    }
    if (renderMaterial) {
        renderMaterial->DisableKeyword("_EnableOutline");
        renderMaterial->DisableKeyword("_EnableProp");
        if (enableOutLine_) renderMaterial->EnableKeyword("_EnableOutline");
        if (enableProp_) renderMaterial->EnableKeyword("_EnableProp");
    }
}

// A missing name still fills the output, with frame 0 and a zero size. Callers that ignore the
// result, as the PlayAnimation command does, therefore give the sprite no extent.
bool RenderObjGroup::GetAnimation(const std::string& name, SpriteRenderInfo::Animation& animation) const {
    auto it = animations.find(name);
    if (it == animations.end()) {
        animation = SpriteRenderInfo::Animation{};
        animation.start = animation.end = 0;
        animation.size = {};
        return false;
    }
    animation = it->second;
    return true;
}

// ---- sprites ------------------------------------------------------------------------------------

SpriteRenderObj RenderObjGroup::RentSpriteRenderObj(std::int32_t id, float scale, float x, float y) {
    // Takes the record that has been in the pool longest. It still carries its former values, so
    // Init() runs last, once the new id, scale and position are in place.
    SpriteRenderObj r{};
    if (!objPool.empty()) {
        r = objPool.front();
        objPool.pop_front();
    }
    r.id = id;
    r.scale = scale;
    r.pos.x = x;
    r.pos.y = y;
    r.isUiSprite = false;
    r.Init();
    return r;
}

// A non-null parent means this is the shadow group and the size comes from its own
// CircleShadowSize. With scale 2, a parent CircleShadowScale of 0.25 and a shadow of 100 by 40, f
// is 0.5 and the result is 50 by 20.
void RenderObjGroup::AddObj(std::int32_t id, float scale, float x, float y, const RenderObjGroup* circleShadowParent) {
    CompleteAll();
    SpriteRenderObj r = RentSpriteRenderObj(id, scale, x, y);
    if (circleShadowParent) {
        const float f = scale * circleShadowParent->CircleShadowScale;
        r.renderSize = {CircleShadowSize.x * f, CircleShadowSize.y * f, CircleShadowSize.z * f};
        r.originalRenderSize = r.renderSize;
    }
    // The id must be new. A repeated one would take over the map entry and leave the older record
    // unreachable, so SpriteAdd checks before calling.
    objDic[id] = static_cast<std::int32_t>(objs.size());
    objs.push_back(r);
    CheckLength();
}

// Keeps at least one render slot for each entry of objs, so the fill can write without bounds
// checks. The arrays grow together and are not shrunk on removal. Growing may move them, so no job
// may be running.
void RenderObjGroup::CheckLength() {
    const bool plain = !RenderUtil::SupportInstancing();
    while (matx.size() < objs.size()) {
        matx.push_back(Matrix4x4::Identity());
        uvs.emplace_back();
        props.emplace_back();
        outlineColors.emplace_back();
        if (plain) blocks.emplace_back();
    }
}

void RenderObjGroup::AddUIObj(std::int32_t id, UITexture* uiTexture) {
    if (!renderMaterial || !uiTexture) {
        ZLog::LogWarningOrError("RenderObjGroup AddUIObj error, renderMaterial or uiTexture is null");
        return;
    }
    CompleteAll();
    SpriteRenderObj r = RentSpriteRenderObj(id, 1, 0, 0);
    // Set after renting, because the rent call clears it. It makes the fill skip the sprite, whose
    // picture is shown by the widget instead.
    r.isUiSprite = true;
    auto tex = renderMaterial->GetTexture(RenderObj::mainTexID);
    uiTexture->SetTexture(std::dynamic_pointer_cast<engine::Texture2D>(tex) ? tex : nullptr);
    // This is a copy. The record that the jobs step, and that Update reads for the widget, is the
    // one in objs.
    uiObjs[id] = r;
    uiObjsTexture[id] = engine::Ref<UITexture>(uiTexture);
    objDic[id] = static_cast<std::int32_t>(objs.size());
    objs.push_back(r);
    // Render slots cover the drawn sprites; a UI sprite takes one too, so
    // the fill never writes past them whatever the mix.
    CheckLength();
}

// Only lets go of the widget. The sprite stays in objs and goes on being stepped until RemoveObj,
// which calls this first; for an ordinary sprite it returns at once.
void RenderObjGroup::RemoveUIObj(std::int32_t id) {
    auto it = uiObjsTexture.find(id);
    if (it == uiObjsTexture.end()) return;
    if (UITexture* w = it->second.get()) w->SetTexture(nullptr);
    uiObjsTexture.erase(it);
    uiObjs.erase(id);
}

void RenderObjGroup::RemoveObj(std::int32_t id) {
    CompleteAll();
    RemoveUIObj(id);
    auto it = objDic.find(id);
    if (it == objDic.end()) {
        ZLog::LogWarningOrError("Try to Remove obj with a not exist ID = {0}, rogName = {1}", id, Name);
        return;
    }
    const auto index = static_cast<std::size_t>(it->second);
    objPool.push_back(objs[index]);
    // The last sprite moves into the gap, so removal costs the same at any position but does not
    // keep the order. Removing A from A, B, C leaves C, B, and C's map entry changes from 2 to 0.
    if (index + 1 < objs.size()) {
        objs[index] = objs.back();
        objs.pop_back();
        if (!objs.empty()) objDic[objs[index].id] = static_cast<std::int32_t>(index);
    } else {
        objs.pop_back();
    }
    objDic.erase(id);
}

void RenderObjGroup::ClearAllObj() {
    uiObjs.clear();
    uiObjsTexture.clear();
    CompleteAll();
    if (havePhysics && PhysicWorld::Instance)
        for (const auto& [id, index] : objDic) PhysicWorld::Instance->RemoveObj(id);
    // The shadows live in another group under the same ids and would stay on screen if they were
    // not removed with their sprites.
    RenderObjGroup* shadows = RenderObj::CircleShadowROG;
    if (needCircleShadow && shadows && shadows != this)
        for (const auto& [id, index] : objDic) shadows->RemoveObj(id);
    objDic.clear();
    // The listed sprites go too, their records back to the pool: cleared
    // sprites must not stay drawn.
    for (const SpriteRenderObj& s : objs) objPool.push_back(s);
    objs.clear();
    // Update limits the effects job by this count, so it covers no sprites until UpdateFrame sets
    // it again.
    spriteObjLength = 0;
}

// Waits for the jobs, so the caller may write through the pointer. It points into objs and goes
// stale with the next add, remove or clear.
SpriteRenderObj* RenderObjGroup::Find(std::int32_t id) {
    CompleteAll();
    auto it = objDic.find(id);
    return it == objDic.end() ? nullptr : &objs[static_cast<std::size_t>(it->second)];
}

bool RenderObjGroup::Contains(std::int32_t id) {
    CompleteAll();
    return objDic.count(id) != 0;
}

// Offsets are added to the given position and z is left alone. An id without a shadow is passed
// over silently.
void RenderObjGroup::UpdateCircleShadowPos(std::int32_t id, float2 pos, float offsetY, float offsetX) {
    CompleteAll();
    auto it = objDic.find(id);
    if (it == objDic.end()) return;
    SpriteRenderObj& s = objs[static_cast<std::size_t>(it->second)];
    s.pos.x = pos.x + offsetX;
    s.pos.y = pos.y + offsetY;
}

// ---- the frame ----------------------------------------------------------------------------------

void RenderObjGroup::CommitBatch(const LuaTablePtr&) {
    CompleteAll();
    SpriteCommand::ExcuteCommands(*this);
}

void RenderObjGroup::GetCallback() {
    // The wait covers the callback job as long as logicHandle holds it, that is from UpdateFrame
    // until Update passes the handle on to its own jobs.
    if (logicHandle.record) {
        Jobs().Complete(logicHandle);
        logicHandle = {};
    }
    lua_State* L = PhysicWorld::ScriptState();
    // Leaves one table on the Lua stack for the caller, empty when nothing finished. Keys start at
    // 1, and lua_rawseti pops each value, so the table is back on top after every round.
    lua_createtable(L, static_cast<int>(callbackList.size()), 0);
    int k = 0;
    for (std::int32_t v : callbackList) {
        lua_pushinteger(L, v);
        lua_rawseti(L, -2, ++k);
    }
    // Emptied once handed over, so each callback is reported a single time.
    callbackList.clear();
}

void RenderObjGroup::UpdateFrame(float dt) {
    if (!isShowing || !running || isCircleShadowROG) return;
    CompleteAll();
    if (BatchCommit && BatchCommit->IsAlive()) BatchCommit->Call();
    // The script just called may have disposed the group or started new work on it, so the state
    // is tested and the jobs are waited for once more.
    if (!running || !haveAnimations) return;
    CompleteAll();
    // NaN would stay in any timer it is added to, so such a frame counts as no time.
    if (std::isnan(dt)) dt = 0;
    // Taken after the script batch, so sprites added there are stepped in this frame.
    spriteObjLength = static_cast<std::int32_t>(objs.size());
    auto& jobs = Jobs();
    const engine::JobHandle step = jobs.ScheduleParallelFor(UpdateFrameData{objs.data(), dt}, spriteObjLength, kFrameBatch);
    // Runs only when every sprite has been stepped. Waiting for this one handle therefore covers
    // both jobs.
    logicHandle = jobs.Schedule(CheckCallbackJob{&objs, &callbackList}, step);
}

bool RenderObjGroup::Update(engine::CameraComponent*, float time) {
    if (!isShowing || !running) return true;
    CompleteAll();
    for (auto& [id, w] : uiObjsTexture) {
        UITexture* tex = w.get();
        if (!tex) continue;
        auto it = objDic.find(id);
        if (it == objDic.end()) continue;
        const SpriteRenderObj& s = objs[static_cast<std::size_t>(it->second)];
        // A sprite with any other frame time is skipped, and its widget keeps the rectangle it
        // already has.
        if (s.animation.currentFrameTime != 0) continue;
        const std::int32_t f = s.animation.currentFrame;
        // Unlike the fill, this does not fall back to frame 0: an index outside the atlas leaves
        // the widget as it was.
        if (f < 0 || f >= static_cast<std::int32_t>(frames.size())) continue;
        const Vector4 r = frames[static_cast<std::size_t>(f)];
        tex->set_uvRect({r.x, r.y, r.z, r.w});
    }
    // The physics world gets the sprite list while no job uses it and before the fill turns
    // positions into matrices.
    if (!isCircleShadowROG && havePhysics && PhysicWorld::Instance)
        PhysicWorld::Instance->AsyncRenderObjPos(&objs, needCircleShadow, CircleShadowYOffset, CircleShadowXOffset);
    paramArray[0] = paramArray[1] = paramArray[2] = 0;
    if (std::isnan(time)) time = 0;
    auto& jobs = Jobs();
    // The list may have changed since UpdateFrame: with 10 sprites stepped and 3 removed since,
    // only 7 are left to process. Sprites added in between get their effects from the next
    // UpdateFrame on.
    const std::int32_t effects = std::min(spriteObjLength, static_cast<std::int32_t>(objs.size()));
    const engine::JobHandle fx = jobs.ScheduleParallelFor(
        UpdateRenderDataParallel{RenderObj::instance()->ScaleList(), objs.data(), time}, effects, kEffectBatch, logicHandle);
    // The order is frame step, callbacks, effects, fill, each waiting for the one before. The Y
    // factor and offsetZ are copied now, so later changes do not reach this fill.
    fillRenderDataHandle = jobs.Schedule(FillRenderData{this, RenderObj::BatchObjectPosZFactorY, offsetZ}, fx);
    // The fill now depends on that work, so its handle alone is enough for CompleteAll.
    logicHandle = {};
    // Other groups move and add shadow sprites later in this pass.
    if (isCircleShadowROG) CompleteAll();
    return true;
}

void RenderObjGroup::Draw() {
    if (!isShowing || !running) return;
    if (rogBuffer) rogBuffer->Clear();
    // paramArray and the render arrays belong to the fill job until this returns.
    CompleteAll();
    if (!rogBuffer || !mesh || !renderMaterial) return;
    rogBuffer->objectName = Name;
    const int count = static_cast<int>(paramArray[0]);
    // Shared by all groups, so a bad GroupCount is reported once for the whole process.
    static bool warned = false;
    int g = DrawBatchSize(GroupCount, kStagingSize, "RenderObjGroup", warned);
    if (paramArray[1] > 0) g /= 2;
    // Halving a GroupCount of 1 gives 0, with which the loop below would never advance.
    if (g < 1) g = 1;
    engine::Material& m = *renderMaterial;
    if (RenderUtil::SupportInstancing()) {
        // Splits the packed slots into draws of at most g instances: 300 sprites with g = 128 make
        // draws of 128, 128 and 44.
        for (int start = 0; start < count; start += g) {
            const int length = std::min(g, count - start);
            const auto s = static_cast<std::size_t>(start);
            std::copy_n(matx.begin() + static_cast<std::ptrdiff_t>(s), length, renderMatrix.begin());
            std::copy_n(uvs.begin() + static_cast<std::ptrdiff_t>(s), length, renderUV.begin());
            block.SetVectorArray(RenderObj::uvsID, std::span<const Vector4>(renderUV.data(), static_cast<std::size_t>(length)));
            // Properties are sent only when a sprite is flashing and the group allows them;
            // otherwise the copy is saved and the keyword goes off.
            if (paramArray[2] > 0 && enableProp_) {
                m.EnableKeyword("_EnableProp");
                std::copy_n(props.begin() + static_cast<std::ptrdiff_t>(s), length, renderProp.begin());
                block.SetVectorArray(RenderObj::propID, std::span<const Vector4>(renderProp.data(), static_cast<std::size_t>(length)));
            } else {
                m.DisableKeyword("_EnableProp");
            }
            if (paramArray[1] > 0 && enableOutLine_) {
                m.EnableKeyword("_EnableOutline");
                std::copy_n(outlineColors.begin() + static_cast<std::ptrdiff_t>(s), length, outlineColor.begin());
                block.SetVectorArray(RenderObj::outLineColorID,
                                     std::span<const Vector4>(outlineColor.data(), static_cast<std::size_t>(length)));
            } else {
                m.DisableKeyword("_EnableOutline");
            }
            rogBuffer->DrawMeshInstanced(mesh, 0, renderMaterial, 0, renderMatrix.data(), length, &block);
        }
        return;
    }
    // Without instancing every sprite is a draw of its own and needs its own property block. This
    // makes up for slots that CheckLength added without one.
    if (blocks.size() < static_cast<std::size_t>(count)) blocks.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto s = static_cast<std::size_t>(i);
        blocks[s].SetVector(RenderObj::uvsID, uvs[s]);
        blocks[s].SetVector(RenderObj::propID, props[s]);
        rogBuffer->DrawMesh(mesh, matx[s], renderMaterial, 0, 0, &blocks[s]);
    }
}

// ---- the sprite batch ---------------------------------------------------------------------------

void SpriteCommand::ExcuteCommands(RenderObjGroup& g) {
    using R = PhysicWorld::PhysicCommandBase;
    using Op = RenderCommand;
    if (!R::Begin()) return;
    const std::int32_t n = R::GetNextInt();
    RenderObjGroup* shadows = RenderObj::CircleShadowROG;
    // Decided once for the batch. With it set, sprites are added to and removed from the shadow
    // group together with this one, under the same id.
    const bool withShadow = g.needCircleShadow && shadows && shadows != &g;
    std::string name;
    // More() ends the loop when the data runs out before the announced count is reached.
    for (std::int32_t c = 0; c < n && R::More(); ++c) {
        const std::int32_t op = R::GetNextInt();
        switch (static_cast<Op>(op)) {
            case Op::PlayAnimation: {
                // All operands are read before the id is looked up, here and in the other
                // commands. A command for an unknown sprite is then still consumed whole, and the
                // reader stands at the next opcode.
                const std::int32_t id = R::GetNextInt();
                R::GetNextString(name);
                const bool loop = R::GetNextBool();
                const float speed = R::GetNextFloat();
                const std::int32_t callback = R::GetNextInt();
                SpriteRenderObj* s = g.Find(id);
                if (!s) {
                    ZLog::LogError("Try to Play animation with a not exist ID {0}", id);
                    break;
                }
                SpriteRenderInfo::Animation a;
                g.GetAnimation(name, a);
                // The animation's size times the sprite's scale: 200 by 100 at scale 0.5 gives 100
                // by 50. The render size and its original are reset along with it, so both match
                // the new animation.
                s->size = {s->scale * a.size.x, s->scale * a.size.y, s->size.z};
                s->renderSize = {s->size.x, s->size.y, s->size.z};
                s->originalRenderSize = s->renderSize;
                s->animation.size = a.size;
                s->PlayAnimation(a, loop, speed, callback);
                break;
            }
            case Op::SpriteShake: {
                const std::int32_t id = R::GetNextInt();
                if (SpriteRenderObj* s = g.Find(id)) s->Shake();
                else ZLog::LogError("Try to SpriteShake with a not exist ID {0}", id);
                break;
            }
            case Op::SpriteFlash: {
                const std::int32_t id = R::GetNextInt();
                // Each declarator is complete before the next begins, so the values are read in
                // batch order. Written as call arguments, the reads would have no fixed order.
                const float r = R::GetNextFloat(), gr = R::GetNextFloat(), b = R::GetNextFloat(), in = R::GetNextFloat(),
                            duration = R::GetNextFloat();
                const std::int32_t count = R::GetNextInt();
                if (SpriteRenderObj* s = g.Find(id)) s->Flash({r, gr, b, in}, duration, count);
                else ZLog::LogError("Try to SpriteFlash with a not exist ID {0}", id);
                break;
            }
            case Op::SpriteAdd: {
                const std::int32_t id = R::GetNextInt();
                const float scale = R::GetNextFloat(), x = R::GetNextFloat(), y = R::GetNextFloat();
                // An id taken here, or by another group's shadow, would
                // orphan a record.
                if (g.Contains(id) || (withShadow && shadows->Contains(id))) {
                    ZLog::LogError("Try to Add exist ID " + std::to_string(id));
                    break;
                }
                // Passing this group as the parent makes the shadow use its CircleShadowScale.
                if (withShadow) shadows->AddObj(id, scale, x, y, &g);
                g.AddObj(id, scale, x, y, nullptr);
                break;
            }
            case Op::SpriteRemove: {
                const std::int32_t id = R::GetNextInt();
                g.RemoveObj(id);
                if (withShadow) shadows->RemoveObj(id);
                break;
            }
            case Op::SpriteRot: {
                const std::int32_t id = R::GetNextInt();
                const float v = R::GetNextFloat();
                if (SpriteRenderObj* s = g.Find(id)) s->rotAngle = v;
                break;
            }
            case Op::SpriteSetAngle: {
                const std::int32_t id = R::GetNextInt();
                const float v = R::GetNextFloat();
                if (SpriteRenderObj* s = g.Find(id)) s->angle = v;
                break;
            }
            case Op::SpriteSetOutline:
                break;
            case Op::SpriteSetFaceDir: {
                // This command carries a count of its own, followed by pairs of id and face.
                const std::int32_t count = R::GetNextInt();
                // The count stops at the batch's end; a pair cut off there
                // is not applied.
                for (std::int32_t k = 0; k < count && R::More(); ++k) {
                    const std::int32_t id = R::GetNextInt();
                    if (!R::More()) break;
                    const std::int32_t face = R::GetNextInt();
                    if (SpriteRenderObj* s = g.Find(id)) s->face = static_cast<float>(face);
                    else ZLog::LogError("Try to SpriteSetFaceDir with a not exist ID {0}", id);
                }
                break;
            }
            case Op::SpritePlaying: {
                const std::int32_t id = R::GetNextInt();
                const bool v = R::GetNextBool();
                if (SpriteRenderObj* s = g.Find(id)) s->SetPlaying(v);
                break;
            }
            case Op::SpriteSetPos: {
                const std::int32_t id = R::GetNextInt();
                const float x = R::GetNextFloat(), y = R::GetNextFloat();
                if (SpriteRenderObj* s = g.Find(id)) {
                    s->pos.x = x;
                    s->pos.y = y;
                }
                break;
            }
            case Op::SpriteSetUpdateCircleShadow: {
                const std::int32_t id = R::GetNextInt();
                const bool v = R::GetNextBool();
                if (SpriteRenderObj* s = g.Find(id)) s->SetUpdateCircleShadow(v);
                break;
            }
            default:
                ZLog::LogError("SpriteCommand:ExcuteCommand got invalid command type: {0}", op);
                // The operand count of an unknown opcode is not known, so the start of the next
                // command cannot be found and the rest of the batch is dropped. Commands already
                // carried out stay in effect.
                return;
        }
    }
}

}  // namespace wc::GameClient
