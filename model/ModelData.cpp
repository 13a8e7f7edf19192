/*
 * Carries one model from its build request to its end. SetInitData picks a spawner by the visual
 * info and joins the template factory for its key, where one model loads and the others wait. The
 * spawner reports to OnObjectCreated, which may run first for a dummy and again for the real
 * object; SetInstanceObject then moves position, scale and attached children onto the new object.
 * Most queries and transform calls work only once mCompleteCreateRealObject is set. Destroy must
 * come before Reset, because it still needs the id, key and spawner that Reset clears.
 */
#include "model/ModelData.h"

#include <cctype>
#include <cmath>
#include <exception>

#include "core/log/ZLog.h"
#include "diagnostics/StatHelper.h"
#include "model/ModelDataManager.h"
#include "model/ModelHierarchyManager.h"
#include "model/ModelHooks.h"
#include "model/TemplateFactoryManager.h"
#include "script/LuaFunction.h"
#include "script/LuaScriptMgr.h"

namespace wc {

namespace {

bool Finite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Scripts hand in numbers they computed; one that is not finite would
// poison the transform, so the call is dropped with a line.
bool CheckFinite(const char* what, float x, float y, float z) {
    if (Finite(x, y, z)) return true;
    ZLog::LogWarning("ModelData.{0}: ignored a value that is not a finite number", what);
    return false;
}

// Compares ignoring case, so "bip_head" starts with "Bip_". The casts keep negative char values
// away from tolower, where they are undefined.
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool IsBindBone(const std::string& name) {
    for (const std::string& bone : ModelHooks::ModelBindBone())
        if (bone == name) return true;
    return false;
}

// Takes the function out of the member before calling it. It therefore runs at most once, and a
// script that calls back into the model finds the slot already empty. It is disposed afterwards,
// also when the call threw.
void CallScript(LuaFunctionPtr& function) {
    LuaFunctionPtr f = std::move(function);
    function = nullptr;
    if (!f) return;
    // A script error is logged by the bridge; a released function does
    // not reach the host either.
    try {
        if (f->IsAlive()) f->Call();
    } catch (const std::exception& e) {
        ZLog::LogWarning("{0}", std::string(e.what()));
    }
    f->Dispose();
}

}  // namespace

ModelData::~ModelData() = default;

// ---------------------------------------------------------------- the build

void ModelData::SetInitData(int id, int sceneKey, EntityType eType, LuaFunctionPtr sucCallBack,
                            std::shared_ptr<VisualPropertyInfo> vpi, bool useDummyRes,
                            LuaFunctionPtr dummyResSucCallBack) {
    // Everything is stored before the build starts: the spawner maker is given the id, key and
    // type, and OnObjectCreated reads the dummy flag and the callbacks.
    mId = id;
    mSceneKey = sceneKey;
    mEntityType = eType;
    mSucCallBack = std::move(sucCallBack);
    mDummyResSucCallBack = std::move(dummyResSucCallBack);
    mVisualInfo = std::move(vpi);
    mUseDummyResInit = useDummyRes;
    EngineBuild(useDummyRes);
}

// Picks the kind of spawner, and the first match wins: a prefab name, then more than one part,
// then an empty animation name, else a single skin. Three parts without an animation name are
// therefore still a multi-skin model, while one part without one is a no-skin model.
void ModelData::EngineBuild(bool useDummyRes) {
    if (!mVisualInfo) return;
    VisualPropertyInfo& v = *mVisualInfo;
    const bool rapid = v.getRapidCreate();
    auto make = [&](const SpawnerMaker& maker) {
        mObjectSpawn = maker ? maker(mId, mSceneKey, mEntityType, useDummyRes, rapid) : nullptr;
    };
    if (!v.prefabName().empty()) {
        make(spawners.prefab);
        Generate(spawners.prefab, v.CheckIsValidPrefab(), "Create prefabObject failed:invalid VisualPropertyInfo sceneKey = {0}",
                 v.GetPrefabTemplateKey());
    } else if (v.partCount() > 1) {
        make(spawners.multiSkin);
        // Checked here and not in Generate because this warning also reports the entity type,
        // while Generate fills in only the scene key.
        if (!v.CheckIsValidMultiSkin()) {
            ZLog::LogWarning("Create MultiSkinObject failed:invalid VisualPropertyInfo sceneKey = {0}, {1}", mSceneKey,
                             static_cast<int>(mEntityType));
            return;
        }
        Generate(spawners.multiSkin, true, "", v.GetMultiSkinTemplateKey());
    } else if (v.animName().empty()) {
        make(spawners.noSkin);
        Generate(spawners.noSkin, v.CheckIsValidNoSkin(), "Create NoSkinObject failed:invalid VisualPropertyInfo sceneKey = {0}",
                 v.GetNoSkinTemplateKey());
    } else {
        make(spawners.singleSkin);
        Generate(spawners.singleSkin, v.CheckIsValidSingleSkin(),
                 "Create SingleSkinObject failed:invalid VisualPropertyInfo sceneKey = {0}", v.GetSingleSkinTemplateKey());
    }
}

void ModelData::Generate(const SpawnerMaker& maker, bool valid, const char* warning, std::string templateKey) {
    if (!valid) {
        ZLog::LogWarning(warning, mSceneKey);
        return;
    }
    // A kind whose spawner has not been built yet stops here quietly.
    if (!maker || !mObjectSpawn) return;
    // The callback holds a bare pointer to this model, so the spawner must not fire it once the
    // model is gone.
    mObjectSpawn->RegisterLoadCompleteEvent([this] { OnObjectCreated(); });
    mTemplateKey = std::move(templateKey);
    GenerateByTemplateFactory();
}

void ModelData::GenerateByTemplateFactory() {
    mObjectSpawn->SetTemplateKey(mTemplateKey);
    // Every request joins its factory, a dummy one too: the dummy stands in
    // until the factory serves the real model.
    TemplateFactoryManager& manager = TemplateFactoryManager::GetInstance();
    mTemplateFactory = manager.CreateTemplateFactory(mTemplateKey);
    if (!mTemplateFactory) return;
    // A factory that claims to be ready but has no object is set back to empty, so the check below
    // makes this model load the template again.
    if (mTemplateFactory->IsInvalidStatus()) {
        ZLog::LogWarning("templateFactory is Ready, but gameobject is null! check it!! {0}", mTemplateKey);
        mTemplateFactory->SetFactoryStatus(TemplateFactory::FactoryStatus::EMPTY);
    }
    mTemplateFactory->AddRequestEntityID(mId);
    mTemplateFactory->AddRefCount(mId);
    // Only the model that finds the factory empty loads. If models 7 and 8 share a key, 7 sees it
    // empty and marks it loading; 8 then sees it loading and just waits in the request list.
    const bool load = mTemplateFactory->IsEmpty();
    if (load) {
        mTemplateFactory->RestartLoadProgress();
        // Marked before any loading begins, so another request for the key does not start a second
        // load.
        mTemplateFactory->SetFactoryStatus(TemplateFactory::FactoryStatus::LOADING);
    }
    if (mObjectSpawn->IsUsingDummy()) {
        // The spawner shows the dummy first; the load (when this model is
        // the loader) starts once the dummy stands.
        mLoadAfterDummy = load;
        // A dummy is wanted whether or not this model is the loader, so this runs in both cases.
        CreateWithConfig();
        return;
    }
    if (load) CreateWithConfig();
}

void ModelData::CreateWithConfig() {
    if (mObjectSpawn && mVisualInfo) mObjectSpawn->CreateWithConfig(*mVisualInfo);
}

// Runs for each object the spawner finishes. Without a request for a dummy, a dummy calls its
// script at once and a real object is queued for the delayed callback. With such a request, the
// first object queues that callback, a later dummy calls its script, and a later real object
// completes the model and ends the dummy request.
void ModelData::OnObjectCreated() {
    try {
        if (!mObjectSpawn) return;
        // Both flags are read before the object is installed, because the branches below may clear
        // mUseDummyResInit and the last check needs the values from the start.
        const bool dummy = mObjectSpawn->IsUsingDummy();
        const bool askedForDummy = mUseDummyResInit;
        SetInstanceObject(false);
        if (!mUseDummyResInit) {
            if (dummy) {
                mCreateSucced = true;
                CallDummyFunction();
            } else {
                mCreateSucced = true;
                mCompleteCreateRealObject = true;
                ModelDataManager::GetInstance().AddDelayCallBackModel(mId);
            }
        } else if (!mCreateSucced) {
            ModelDataManager::GetInstance().AddDelayCallBackModel(mId);
            mCreateSucced = true;
        } else if (dummy) {
            CallDummyFunction();
        } else {
            mCompleteCreateRealObject = true;
            mUseDummyResInit = false;
        }
        // A spawner that fell back to the dummy (a bundle to download) leaves
        // dummy mode itself once its template is ready.
        if (askedForDummy && dummy && mObjectSpawn && mInstance.InstanceObject()) AfterDummyInstalled();
    } catch (const std::exception& e) {
        ZLog::LogWarning("Error:ModelData OnObjectCreated: {0}, {1}, {2}", std::string(e.what()), mSceneKey,
                         mVisualInfo ? mVisualInfo->GetInfo() : std::string("VisualInfo is Null"));
    }
}

void ModelData::AfterDummyInstalled() {
    // The dummy stands: the spawner leaves dummy mode so that the factory's
    // next notification brings the real object, and the model that found
    // the factory empty loads the template now.
    TemplateFactory* factory = GetTemplateFactory();
    // Without a factory no real object could follow, so the spawner stays in dummy mode.
    if (!factory) return;
    mObjectSpawn->LeaveDummyMode();
    if (mLoadAfterDummy) {
        // Cleared before the load so that another dummy arriving later cannot start it again.
        mLoadAfterDummy = false;
        CreateWithConfig();
        return;
    }
    // The factory already served its list while the dummy was on its way.
    const auto& waiting = factory->GetWaitingEntityIds();
    if (factory->IsReadyOrCreated() && std::find(waiting.begin(), waiting.end(), mId) == waiting.end())
        factory->AddRequestEntityID(mId);
}

// CallScript empties the slot, so DoSucCallBack does not call the dummy function a second time.
void ModelData::CallDummyFunction() {
    try {
        CallScript(mDummyResSucCallBack);
    } catch (const std::exception& e) {
        ZLog::LogWarning("Error:ModelData OnObjectCreated: {0}, {1}, {2}", std::string(e.what()), mSceneKey,
                         mVisualInfo ? mVisualInfo->GetInfo() : std::string("VisualInfo is Null"));
    }
}

// Puts the spawner's object in place of the one shown so far. The order matters: the new object is
// cast first, then children move over from the old one, then the old one is destroyed, and only
// then are scale, position, collider and animation set up. When the spawner yields nothing, the
// old object stays.
void ModelData::SetInstanceObject(bool notFromTemplate) {
    const bool dummy = mObjectSpawn->IsUsingDummy();
    engine::GameObject* go = mObjectSpawn->Generate(notFromTemplate);
    if (!go) {
        ZLog::LogWarning("Create ModelData Failed, instanceObject is Null. {0}",
                         mVisualInfo ? mVisualInfo->GetInfo() : std::string("NullVisualInfo"));
        return;
    }
    ModelDataManager& manager = ModelDataManager::GetInstance();
    engine::GameObject* old = mInstance.InstanceObject() ? mInstance.UnCast() : nullptr;
    // The spawner may hand back the object already in use; treating it as old would destroy what
    // is being installed.
    if (old == go) old = nullptr;
    mInstance.Cast(go, true);
    ModelHierarchyManager::GetInstance().AddToInstanceRoot(go);
    if (old) {
        manager.UnLinkGameObject2Model(old);
        engine::Transform* from = old->transform();
        // Collected first and moved afterwards, because each SetParent shortens the child list
        // being walked and would make the index skip children.
        std::vector<engine::Transform*> moving;
        for (int i = 0; from && i < from->childCount(); ++i) {
            engine::Transform* child = from->GetChild(i);
            const std::string& name = child->gameObject()->name();
            // Bones stay with the old object and go with it. Other children, such as things hung
            // on a dummy, move to the new one.
            if (StartsWithNoCase(name, "Bip_") || IsBindBone(name)) continue;
            moving.push_back(child);
        }
        for (engine::Transform* child : moving) {
            // The local values are saved and written back, so a child sits on the new parent just
            // as it sat on the old one.
            const engine::Vector3 p = child->localPosition(), s = child->localScale(), e = child->localEulerAngles();
            child->SetParent(go->transform(), false);
            child->set_localPosition(p);
            child->set_localScale(s);
            child->set_localEulerAngles(e);
        }
        // Comes after the move, since destroying an object takes its remaining children with it.
        engine::Object::Destroy(old);
    }
    // The copies and saved materials were the old object's.
    ClearCurrentMats();
    mRawMats.clear();
    mHasRawMats = false;
    manager.LinkGameObject2Model(go, mId);
    // Must be read before the script's scale is applied: ApplyScale multiplies the two, so an
    // object of scale 2 with a script scale of 1.5 ends at 3.
    mOriginScale = go->transform()->localScale();
    // The script's scale shows on the real object as soon as it is
    // installed, a scale set while the model was still building included.
    if (!dummy) ApplyScale();
    // The stored position goes on every object installed, the zero vector
    // too: a pooled instance or a fresh copy stands at its parking place.
    SetPosition(mPosition);
    AddBoxColliderComponent();
    mAnimManager.OnInit(this);
    // Models cast and receive no shadows; a skinned one bends with the
    // bones per vertex its kind's quality allows.
    if (engine::SkinnedMeshRenderer* skin = mInstance.Renderer()) {
        const int q = GetSkinQuality();
        // Only 1, 2 and 4 bones are accepted as a quality; another value, such as 3, falls back to
        // Auto.
        skin->quality = q == 1 || q == 2 || q == 4 ? static_cast<engine::SkinQuality>(q) : engine::SkinQuality::Auto;
        skin->enabled = true;
        skin->shadowCastingMode = engine::ShadowCastingMode::Off;
        skin->receiveShadows = false;
    } else if (const auto* meshes = mInstance.MeshRenders(); meshes && meshes->size() == 1) {
        meshes->front()->enabled = true;
        meshes->front()->shadowCastingMode = engine::ShadowCastingMode::Off;
        meshes->front()->receiveShadows = false;
    }
    // A dummy keeps its own layer and starts no animation here.
    if (dummy) return;
    // An animation already chosen, for example while the dummy was showing, carries on with the
    // real object. Otherwise "stat" loops, if the model has it.
    if (!mAnimManager.CurrentAnimName().empty())
        mAnimManager.RestoreCurAnimation();
    else if (mAnimManager.CheckAnimation("stat"))
        mAnimManager.PlayAnimation("stat", 1, 0, AnimManager::kWrapLoop, EAnimCrossFadeType::False, 0.3f, 0);
    const ModelHooks::Tuning t = ModelHooks::GetTuning();
    int layer = t.DefaultLayer;
    switch (mEntityType) {
        case EntityType::MainRole: layer = t.UserLayer; break;
        case EntityType::OtherRole:
        case EntityType::Pet:
        case EntityType::Wing:
        case EntityType::Sprite: layer = t.PlayerLayer; break;
        default: break;
    }
    go->set_layer(layer);
}

int ModelData::GetSkinQuality() const {
    return ModelDataManager::GetInstance().GetSkinQuality(EntityTypeName(mEntityType));
}

// ---------------------------------------------------------------- queries

bool ModelData::IsRealObjectStanding() const { return mCompleteCreateRealObject && mInstance.InstanceObject() && !mInstance.InstanceObject()->IsDestroyed(); }

// Gives null while a dummy is shown, so callers never get hold of an object that is about to be
// replaced.
engine::GameObject* ModelData::GetInstanceObj() const { return IsRealObjectStanding() ? mInstance.InstanceObject() : nullptr; }

// Looks the factory up again by key if none is held. It does not create one, so the result can be
// null.
TemplateFactory* ModelData::GetTemplateFactory() {
    if (!mTemplateFactory) mTemplateFactory = TemplateFactoryManager::GetInstance().GetTemplateFactory(mTemplateKey);
    return mTemplateFactory;
}

std::string ModelData::GetVisualInfo() const { return mVisualInfo ? mVisualInfo->GetInfo() : "VisualInfo is Null"; }

engine::Transform* ModelData::GetBoneByName(const std::string& boneName) {
    return IsRealObjectStanding() ? mInstance.GetBoneByName(boneName) : nullptr;
}

// A model without a factory has nothing to wait for and counts as complete.
bool ModelData::GetAllAnimationLoadCompleted() {
    TemplateFactory* f = GetTemplateFactory();
    return !f || f->GetAllAnimationLoadCompleted();
}

engine::GameObject* ModelData::GetCurrentGameObjectCopy() { return mObjectSpawn ? mObjectSpawn->GetCurrentGameObjectCopy() : nullptr; }

engine::GameObject* ModelData::GetRawGameObjectCopy(bool& isRealRaw) {
    isRealRaw = false;
    return mObjectSpawn ? mObjectSpawn->GetRawGameObjectCopy(isRealRaw) : nullptr;
}

engine::Vector3 ModelData::GetWantedEulerAngle() const {
    return IsRealObjectStanding() ? mInstance.GetTransform()->eulerAngles() : engine::Vector3{};
}

// Turns the real transform back by the adjust angle, reads it and turns it forward again.
// Subtracting the angle from the x value would not do, because Euler angles do not subtract one by
// one once other axes are turned. The object is briefly changed although the method is const.
engine::Vector3 ModelData::GetWantedEulerAngleWithoutAdjustAngle() const {
    if (!IsRealObjectStanding()) return {};
    engine::Transform* t = mInstance.GetTransform();
    t->Rotate({-AdjustAngleFor2D, 0, 0}, true);
    const engine::Vector3 e = t->eulerAngles();
    t->Rotate({AdjustAngleFor2D, 0, 0}, true);
    return e;
}

// ---------------------------------------------------------------- transform calls

void ModelData::SetPosition(float x, float y, float z) {
    if (CheckFinite("SetPosition", x, y, z)) SetPosition(engine::Vector3{x, y, z});
}

// The position is stored as well as set, so one given during the build reaches the object when it
// is installed. This overload makes no test for finite values; the one taking three floats does.
void ModelData::SetPosition(engine::Vector3 position) {
    mPosition = position;
    mInstance.set_Pos(position);
}

// Unlike SetPosition this is not remembered: a call before the real object stands is lost. An
// object without a parent ignores it too.
void ModelData::SetLocalPosition(float x, float y, float z) {
    if (!CheckFinite("SetLocalPosition", x, y, z) || !IsRealObjectStanding()) return;
    engine::Transform* t = mInstance.GetTransform();
    if (t->parent()) t->set_localPosition({x, y, z});
}

void ModelData::SetScale(float s) {
    if (!CheckFinite("SetScale", s, s, s)) return;
    // Zero is refused as well, since it would flatten the model to nothing.
    if (s <= 0) {
        ZLog::LogWarning("SetScale:Scale can't be negative");
        return;
    }
    // Kept even when no real object stands; SetInstanceObject applies it later.
    mDynScale = s;
    RefreshFinalScale();
}

void ModelData::RefreshFinalScale() {
    if (IsRealObjectStanding()) ApplyScale();
}

// Always starts from the original scale, so repeated calls do not pile up: script scales of 2 and
// then 3 give three times the original, not six. It is separate from RefreshFinalScale because
// SetInstanceObject needs it before mCompleteCreateRealObject is set.
void ModelData::ApplyScale() {
    if (engine::Transform* t = mInstance.GetTransform()) t->set_localScale(mOriginScale * mDynScale);
}

void ModelData::SetLayer(int layer) {
    if (!IsRealObjectStanding()) {
        ZLog::LogWarning("SetLayer: Invalid InstanceObj, sceneKey = {0}", mSceneKey);
        return;
    }
    mInstance.InstanceObject()->set_layer(layer);
}

// Not remembered either; a rotation given before the real object stands is dropped.
void ModelData::SetLocalRotate(float x, float y, float z) {
    if (CheckFinite("SetLocalRotate", x, y, z) && IsRealObjectStanding())
        mInstance.GetTransform()->set_localEulerAngles({x, y, z});
}

// ---------------------------------------------------------------- per frame

void ModelData::Update() {
    if (!mCreateSucced) return;
    const ModelHooks::AttachedFx& fx = ModelHooks::attachedFx;
    if (fx.update) {
        for (std::size_t i = mAttachedFXListForCurrentAnim.size(); i-- > 0;) fx.update(*mAttachedFXListForCurrentAnim[i]);
        for (std::size_t i = mStaticFx.size(); i-- > 0;) fx.update(*mStaticFx[i]);
    }
    for (std::size_t i = mPlayOnceFx.size(); i-- > 0;) {
        // An update may remove effects through this model and shorten the list, so the index is
        // tested again before use.
        if (i >= mPlayOnceFx.size()) continue;
        AttachedFX* each = mPlayOnceFx[i];
        if (fx.update) fx.update(*each);
        if (fx.isTimeOut && fx.isTimeOut(*each)) {
            // Taken off the list before it is cleared and destroyed, so those hooks no longer find
            // it there. Walking from the back keeps the remaining indexes right: erasing number 2
            // does not move numbers 1 and 0.
            mPlayOnceFx.erase(mPlayOnceFx.begin() + static_cast<long>(i));
            if (fx.clear) fx.clear(*each);
            if (fx.destroy) fx.destroy(*each, false);
        }
    }
}

// Runs the callbacks still held; CallScript empties each slot, so a second call does nothing. The
// success callback needs a created object, the dummy one does not.
void ModelData::DoSucCallBack() {
    if (mCreateSucced && mSucCallBack) CallScript(mSucCallBack);
    if (mDummyResSucCallBack) CallScript(mDummyResSucCallBack);
}

// ---------------------------------------------------------------- attached effects

AttachedFX* ModelData::AttachFx(const AttachFxBuildInfo* buildInfo) {
    const ModelHooks::AttachedFx& fx = ModelHooks::attachedFx;
    // An effect without a name is refused, and so is every effect while no name hook is set.
    if (!buildInfo || !fx.name || fx.name(*buildInfo).empty()) return nullptr;
    if (StatHelper::Instance()->GetHideAllEffect()) return nullptr;
    AttachedFX* effect = fx.rent ? fx.rent() : nullptr;
    if (!effect) return nullptr;
    // A failed effect has already been rented, so it is cleared and given up before returning
    // null.
    if (!fx.create || !fx.create(*effect, *this, *buildInfo)) {
        if (fx.clear) fx.clear(*effect);
        if (fx.destroy) fx.destroy(*effect, true);
        return nullptr;
    }
    // Without a type hook an effect counts as None and joins the static list, where it stays until
    // it is removed.
    switch (fx.type ? fx.type(*buildInfo) : None) {
        case AnimFx: mAttachedFXListForCurrentAnim.push_back(effect); break;
        case PlayOnceFx: mPlayOnceFx.push_back(effect); break;
        case StaticFx:
        case None: mStaticFx.push_back(effect); break;
        default: ZLog::LogWarning("Unknown FxType to Attach, fxName={0}", fx.name(*buildInfo)); break;
    }
    return effect;
}

bool ModelData::RemoveStaticFx(AttachedFX* effect) {
    if (!effect) return false;
    const ModelHooks::AttachedFx& fx = ModelHooks::attachedFx;
    // Searches all three lists despite the method's name and stops at the first match. The result
    // is false if the effect is in none of them.
    for (std::vector<AttachedFX*>* list : {&mStaticFx, &mPlayOnceFx, &mAttachedFXListForCurrentAnim}) {
        for (std::size_t i = list->size(); i-- > 0;) {
            if ((*list)[i] != effect) continue;
            if (fx.clear) fx.clear(*effect);
            if (fx.destroy) fx.destroy(*effect, true);
            list->erase(list->begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

void ModelData::RemoveAnimFx() {
    const ModelHooks::AttachedFx& fx = ModelHooks::attachedFx;
    std::vector<AttachedFX*> list;
    // The member list is emptied before a hook runs, so a hook that attaches or removes effects
    // cannot disturb this walk.
    list.swap(mAttachedFXListForCurrentAnim);
    for (std::size_t i = list.size(); i-- > 0;) {
        if (!list[i]) continue;
        if (fx.clear) fx.clear(*list[i]);
        if (fx.destroy) fx.destroy(*list[i], true);
    }
}

// Empties each list by the same swap. An effect attached by a hook to a list already handled would
// remain.
void ModelData::RemoveAllAttachedFX() {
    const ModelHooks::AttachedFx& fx = ModelHooks::attachedFx;
    for (std::vector<AttachedFX*>* list : {&mAttachedFXListForCurrentAnim, &mPlayOnceFx, &mStaticFx}) {
        std::vector<AttachedFX*> each;
        each.swap(*list);
        for (AttachedFX* effect : each) {
            if (!effect) continue;
            if (fx.clear) fx.clear(*effect);
            if (fx.destroy) fx.destroy(*effect, true);
        }
    }
}

// ---------------------------------------------------------------- the end

void ModelData::Destroy(bool CacheInstance) {
    // The effects go first, while the object they are attached to still stands.
    RemoveAllAttachedFX();
    ModelDataManager& manager = ModelDataManager::GetInstance();
    if (IsRealObjectStanding()) {
        engine::GameObject* go = mInstance.InstanceObject();
        manager.UnLinkGameObject2Model(go);
        // The pool takes a real object only when both the caller and the model allow it. It is
        // first brought back to a neutral state: normal effect, zero position and rotation,
        // original scale.
        if (CacheInstance && mCanCacheInstance) {
            SetNormalEffect();
            go->transform()->set_position({0, 0, 0});
            go->transform()->set_eulerAngles({0, 0, 0});
            mInstance.UnCast();
            TemplateFactoryManager::GetInstance().AddInstaceToPool(mTemplateKey, go);
            // Undoes the script's scale. Otherwise the next model to take the object would read
            // the enlarged value as its original scale.
            go->transform()->set_localScale(mOriginScale);
            // The pool has the object now, so the spawner must let go of it.
            if (mObjectSpawn) mObjectSpawn->ResetObject();
        } else {
            mInstance.UnCast();
            // The spawner is told to forget the object only if it holds this one; a different
            // object stays with it.
            if (mObjectSpawn && mObjectSpawn->GetObject() == go) mObjectSpawn->ResetObject();
            engine::Object::Destroy(go);
        }
    } else if (engine::GameObject* go = mInstance.InstanceObject()) {
        manager.UnLinkGameObject2Model(go);
        mInstance.UnCast();
        if (mObjectSpawn && mObjectSpawn->GetObject() == go) mObjectSpawn->ResetObject();
        engine::Object::Destroy(go);
    }
    // Taken beforehand because no member is used after RemoveModelData; the script side is then
    // released by this address.
    const void* identity = this;
    manager.RemoveModelData(mId);
    LuaScriptMgr::ReleaseLuaObj(identity);
}

// Returns the model to a blank state that SetInitData can fill again. It lets go of the object
// without destroying it and clears the effect lists without calling their hooks; Destroy does
// both.
void ModelData::Reset() {
    mAnimManager.Reset();
    mMatPropertyBlock = engine::MaterialPropertyBlock();
    ClearCurrentMats();
    mRawMats.clear();
    mHasRawMats = false;
    mInstance.UnCast();
    if (mObjectSpawn) {
        mObjectSpawn->Destroy();
        // Its loads in flight may still finish the template other models
        // of the key wait for.
        ObjectSpawn::Retire(std::move(mObjectSpawn));
    }
    // Callbacks that never ran still hold script functions, so they are disposed here and not just
    // dropped.
    if (mSucCallBack) mSucCallBack->Dispose();
    if (mDummyResSucCallBack) mDummyResSucCallBack->Dispose();
    mSucCallBack = nullptr;
    mDummyResSucCallBack = nullptr;
    mAttachedFXListForCurrentAnim.clear();
    mPlayOnceFx.clear();
    mStaticFx.clear();
    mPosition = {};
    // Scales multiply, so one and not zero is the neutral value.
    mDynScale = 1;
    mOriginScale = engine::Vector3::one();
    mCreateSucced = false;
    mCompleteCreateRealObject = false;
    mUseDummyResInit = false;
    mCanCacheInstance = true;
    mVisualInfo = nullptr;
    mTemplateKey.clear();
    mTemplateFactory = nullptr;
    mLoadAfterDummy = false;
    mSceneKey = 0;
    mEntityType = EntityType::MainRole;
    mId = -1;
}

}  // namespace wc
