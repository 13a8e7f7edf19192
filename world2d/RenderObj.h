#pragma once
// Sprite groups: many flat, frame-animated sprites drawn with instanced
// draws and no scene object per sprite. RenderObj owns every group, the
// render camera, the depth factors, the shared shake table and the
// circle-shadow group; a RenderObjGroup owns one frame atlas, one mesh, one
// material and a flat list of sprite records, steps them in jobs and
// records its draws into a command buffer the render camera runs.
//
// Each frame: UpdateFrame(dt) per group (its command batch, then the
// frame-logic jobs), RenderObj.Update (body positions, the render-data
// jobs), RenderObj.Draw (the draws). Every change of a group's lists waits
// for its jobs first.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/assets/FrameInfo.h"
#include "engine/core/Object.h"
#include "engine/jobs/JobSystem.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "script/LuaValue.h"
#include "world2d/PhysicBody.h"
#include "world2d/SpriteRenderObj.h"

namespace wc {
class UITexture;
}

namespace wc::GameClient {

class RenderObjGroup;

// The instance count one draw takes: the scripts' GroupCount held to the
// staging size, with one warning per owner when it lies outside.
int DrawBatchSize(int& setting, int staging, const char* owner, bool& warned);

class RenderObj {
public:
    static RenderObj* instance();

    static inline float BatchObjectPosZStartX = 96;
    static inline float BatchObjectPosZFactorX = 1;
    static inline float BatchObjectPosZFactorY = 10;
    static inline RenderObjGroup* CircleShadowROG = nullptr;
    static inline engine::Ref<engine::CameraComponent> renderCamera;
    static int outLineColorID, propID, uvsID, mainTexID, sdfTexID, colorsID;

    // The render camera's frame camera, or null.
    static engine::Camera* RenderCamera();

    void SetRenderCamera(engine::CameraComponent* camera) { renderCamera = engine::Ref<engine::CameraComponent>(camera); }
    void SetPosZFactor(float startX, float factorX, float factorY);
    void SetScaleCurve(const engine::AnimationCurve& x, const engine::AnimationCurve& y);
    void SetCircleShadowRog(RenderObjGroup* rog);
    void Update(engine::CameraComponent* camera);
    void Draw(engine::CameraComponent* camera);
    // At quit: every group disposed, then the floating text, then the table.
    void Stop();
    void AddRenderGroup(const std::shared_ptr<RenderObjGroup>& rog);
    void RemoveRenderGroup(const RenderObjGroup* rog);

    // The shake table, or null before SetScaleCurve.
    const std::vector<engine::Vector3>* ScaleList() const { return scaleList_ ? &*scaleList_ : nullptr; }
    const std::vector<std::shared_ptr<RenderObjGroup>>& groups() const { return groups_; }
    // The frame time Update uses (the engine's, unless a test sets one).
    static inline float frameTimeOverride = -1;

private:
    std::optional<std::vector<engine::Vector3>> scaleList_;
    std::vector<std::shared_ptr<RenderObjGroup>> groups_;
};

class RenderObjGroup {
public:
    static constexpr int kStagingSize = 128;
    static inline std::deque<SpriteRenderObj> objPool;
    static inline int GroupCount = kStagingSize;
    static inline std::array<engine::Matrix4x4, kStagingSize> renderMatrix{};
    static inline std::array<engine::Vector4, kStagingSize> renderUV{}, renderProp{}, outlineColor{};

    // The group registers itself with RenderObj.
    static std::shared_ptr<RenderObjGroup> New(std::shared_ptr<engine::Mesh> mesh,
                                               std::shared_ptr<engine::Material> material);
    RenderObjGroup(std::shared_ptr<engine::Mesh> mesh, std::shared_ptr<engine::Material> material);
    ~RenderObjGroup();
    RenderObjGroup(const RenderObjGroup&) = delete;
    RenderObjGroup& operator=(const RenderObjGroup&) = delete;

    std::string Name;
    float offsetZ = 0;
    LuaFunctionPtr BatchCommit;
    bool needCircleShadow = false;
    bool isCircleShadowROG = false;
    bool havePhysics = false;
    engine::Vector3 CircleShadowSize;
    float CircleShadowScale = 1;
    float CircleShadowYOffset = 0;
    float CircleShadowXOffset = 0;

    bool EnableOutLine() const { return enableOutLine_; }
    void set_EnableOutLine(bool on);
    bool EnableProp() const { return enableProp_; }
    void set_EnableProp(bool on);

    void AddModel(const std::string& abPath, LuaFunctionPtr abLoadCallBack);
    void ParseSequenceInfo(const std::vector<std::shared_ptr<engine::Texture2D>>& textures,
                           const std::vector<std::shared_ptr<engine::FrameInfo>>& frameInfos, const std::string& url);
    void UpdateFrame(float dt);
    // The sprite batch at stack slot 2 of the current call.
    void CommitBatch(const LuaTablePtr& commands);
    // Pushes the pending (callback id, 0) reports as a new array.
    void GetCallback();
    void Show(bool flag);
    void SetTransparentMode(bool flag);
    void AddUIObj(std::int32_t id, UITexture* uiTexture);
    void ClearAllObj();
    void Destroy() { Dispose(false); }
    void Dispose(bool destroy);

    // ---- used by the sprite batch, the body world and RenderObj ----
    SpriteRenderObj RentSpriteRenderObj(std::int32_t id, float scale, float x, float y);
    void AddObj(std::int32_t id, float scale, float x, float y, const RenderObjGroup* circleShadowParent);
    void RemoveObj(std::int32_t id);
    void RemoveUIObj(std::int32_t id);
    bool GetAnimation(const std::string& name, SpriteRenderInfo::Animation& animation) const;
    void UpdateCircleShadowPos(std::int32_t id, float2 pos, float offsetY, float offsetX);
    void CheckLength();
    bool Update(engine::CameraComponent* camera, float time);
    void Draw();

    // ---- state, for tests and tools ----
    SpriteRenderObj* Find(std::int32_t id);
    bool Contains(std::int32_t id);
    std::size_t SpriteCount() const { return objs.size(); }
    const std::vector<SpriteRenderObj>& Sprites() { return (CompleteAll(), objs); }
    bool IsShowing() const { return isShowing; }
    bool HaveAnimations() const { return haveAnimations; }
    bool Running() const { return running; }
    const std::shared_ptr<engine::CommandBuffer>& Buffer() const { return rogBuffer; }
    engine::CameraEvent BufferEvent() const { return rogBufferEvent; }
    const std::shared_ptr<engine::Material>& material() const { return renderMaterial; }
    std::size_t FrameCount() const { return frames.size(); }
    // The render slots the last fill wrote: (count, outline flag, effect flag).
    std::array<float, 3> Params() {
        CompleteAll();
        return {paramArray[0], paramArray[1], paramArray[2]};
    }
    const std::vector<engine::Matrix4x4>& Matrices() { return (CompleteAll(), matx); }
    void CompleteAll();

private:
    struct UpdateFrameData;
    struct CheckCallbackJob;
    struct UpdateRenderDataParallel;
    struct FillRenderData;

    void Attach();
    void Detach();

    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> renderMaterial;
    engine::MaterialPropertyBlock block;
    std::vector<engine::MaterialPropertyBlock> blocks;
    std::shared_ptr<engine::CommandBuffer> rogBuffer;
    engine::CameraEvent rogBufferEvent = engine::CameraEvent::BeforeForwardOpaque;
    engine::Camera* attachedTo_ = nullptr;
    bool isShowing = true;
    std::unordered_map<std::int32_t, SpriteRenderObj> uiObjs;
    std::unordered_map<std::int32_t, engine::Ref<UITexture>> uiObjsTexture;
    std::vector<SpriteRenderObj> objs;
    std::vector<std::int32_t> callbackList;
    std::vector<engine::Matrix4x4> matx;
    std::vector<engine::Vector4> outlineColors, props, uvs;
    std::vector<engine::Vector4> frames;
    std::vector<engine::Vector4> paddings;
    std::unordered_map<std::int32_t, std::int32_t> objDic;
    std::array<float, 5> paramArray{};
    bool running = true;
    engine::JobHandle logicHandle, fillRenderDataHandle;
    std::int32_t spriteObjLength = 0;
    std::unordered_map<std::string, SpriteRenderInfo::Animation> animations;
    bool haveAnimations = false;
    bool inited = false;
    bool enableOutLine_ = false, enableProp_ = false;
    friend struct SpriteCommand;
};

// The sprite batch: element 1 the command count, then each opcode and its
// arguments, read from the Lua array at stack slot 2.
struct SpriteCommand {
    enum class RenderCommand : std::int32_t {
        PlayAnimation = 0,
        SpriteShake = 1,
        SpriteFlash = 2,
        SpriteAdd = 3,
        SpriteRemove = 4,
        SpriteRot = 5,
        SpriteSetAngle = 6,
        SpriteSetOutline = 7,
        SpriteSetFaceDir = 8,
        SpritePlaying = 9,
        SpriteSetPos = 10,
        SpriteSetUpdateCircleShadow = 11,
    };
    static inline std::int32_t currentIndex = 0;
    static void ExcuteCommands(RenderObjGroup& group);
};

}  // namespace wc::GameClient
