/*
 * Plays effects on a fixed set of channels and music on a background source, fetching clips from
 * bundles on demand. A play call that needs a bundle goes through GetClip, which appends its
 * parameters to the shared loader; SoundCompleted reads them back, caches an effect's clip and
 * starts playback. A streaming clip keeps its batch referenced through mWWWLoaderCacheList, while
 * other clips let it go at once. Music that arrives while the background source is marked as
 * loading moves to a temporary source. Sources and scene roots are held as references that can
 * turn null, so they are tested before use.
 */
#include "sound/soundManager.h"

#include <algorithm>
#include <any>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "resource/bundle/BatchManager.h"
#include "sound/Audio3D.h"
#include "sound/SoundRequest.h"

namespace wc {

using engine::AudioClip;
using engine::AudioDataLoadState;
using engine::AudioSource;
using engine::GameObject;

namespace {

// Never freed at process exit: the scene it refers to may be gone by then.
soundManager*& Instance() {
    static soundManager* instance = nullptr;
    return instance;
}

bool Loaded(const AudioClip& clip) { return clip.loadState() == AudioDataLoadState::Loaded; }
bool Loading(const AudioClip& clip) { return clip.loadState() == AudioDataLoadState::Loading; }
// Has to be tested before Loaded or Loading, which dereference the clip.
bool Gone(const std::shared_ptr<AudioClip>& clip) { return !clip || clip->IsDestroyed(); }

// Gives back one reference of the batch. Null is accepted because a batch looked up by its id may
// no longer exist.
void Release(WWWLoaderBatch* batch) {
    if (batch) batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

// The entries one request appends to the loader's parameter list, in order.
struct Request {
    std::string name;
    soundManager::SoundType type = soundManager::SoundType::SOUND_NORMAL;
    bool isloop = false;
    engine::Ref<AudioSource> source;
    float volume = 1;
    float speed = 1;
};
// Must match the number of entries GetClip pushes and the offsets ReadRequest uses; a new field
// needs a change in all three places.
constexpr std::size_t kRequestEntries = 6;

// Reads the entries by position. With a start of 6 the name is at 6 and the speed at 11. The
// pointer form of any_cast gives null unless the stored type is exactly the one asked for, so a
// mismatch returns false and leaves out untouched.
bool ReadRequest(WWWLoaderBatch* batch, WWWLoader* loader, Request& out) {
    const int* start = RequestStart(batch, loader, kRequestEntries);
    if (!start) return false;
    auto& p = loader->assetParams();
    const auto i = static_cast<std::size_t>(*start);
    const auto* name = std::any_cast<std::string>(&p[i]);
    const auto* type = std::any_cast<soundManager::SoundType>(&p[i + 1]);
    const auto* loop = std::any_cast<bool>(&p[i + 2]);
    const auto* source = std::any_cast<engine::Ref<AudioSource>>(&p[i + 3]);
    const auto* volume = std::any_cast<float>(&p[i + 4]);
    const auto* speed = std::any_cast<float>(&p[i + 5]);
    if (!name || !type || !loop || !source || !volume || !speed) return false;
    out = {*name, *type, *loop, *source, *volume, *speed};
    return true;
}

AudioSource* MakeSource(GameObject* owner, float volume, bool loop) {
    AudioSource* s = owner->AddComponent<AudioSource>();
    s->set_volume(volume);
    s->set_loop(loop);
    return s;
}

}  // namespace

soundManager& soundManager::GetInstance() {
    soundManager*& p = Instance();
    // Its objects are kept across scene changes; only a full teardown of the
    // scene takes them, and then the manager starts afresh.
    if (p && !p->mSoundRoot.get()) DestroyInstance();
    if (!p) p = new soundManager();
    return *p;
}

bool soundManager::HasInstance() { return Instance() != nullptr; }

void soundManager::DestroyInstance() {
    soundManager*& p = Instance();
    if (!p) return;
    if (GameObject* root = p->mSoundRoot.get()) engine::Object::DestroyImmediate(root);
    if (GameObject* root = p->mAudio3DRoot.get()) engine::Object::DestroyImmediate(root);
    delete p;
    p = nullptr;
}

soundManager::soundManager() { Init(); }

soundManager::~soundManager() = default;

// Builds the permanent objects: the root with the listener, the background source, the effect
// channels and the first temporary sources. The children hang below the root, so they live and die
// with it.
void soundManager::Init() {
    GameObject* root = GameObject::Create("Sound");
    engine::Object::DontDestroyOnLoad(root);
    root->AddComponent<engine::AudioListener>();
    mSoundRoot = root;

    GameObject* music = GameObject::Create("BackgroundMusic");
    music->transform()->SetParent(root->transform(), false);
    mBackgroundSource = MakeSource(music, mMusicVolume, true);

    GameObject* normal = GameObject::Create("NormalSound");
    normal->transform()->SetParent(root->transform(), false);
    for (int i = 0; i < mNormalSourceCount; ++i) mNormalSourceList[i] = MakeSource(normal, mSoundVolume, false);

    for (int i = 0; i < mTempBGMusicCount; ++i) CreateTempAudioSource(root, i);
}

// ---------------------------------------------------------------- volumes and switches

float soundManager::GetVolume(float volume, SoundType type) const {
    // A volume from 0 to 1 is used as given, and anything else selects the stored setting. Callers
    // pass -1 for that: with SOUND_BG it becomes mMusicVolume, whereas 0.4 stays 0.4.
    if (volume >= 0 && volume <= 1) return volume;
    return type == SoundType::SOUND_BG ? mMusicVolume : mSoundVolume;
}

void soundManager::SetBGMusicVolume(float value) {
    if (AudioSource* s = mBackgroundSource.get()) s->set_volume(value);
    mMusicVolume = value;
}

void soundManager::SetSoundVolume(float value) {
    for (auto& [index, source] : mNormalSourceList)
        if (AudioSource* s = source.get()) s->set_volume(value);
    mSoundVolume = value;
}

// Also takes the clips off the channels, in both directions. The cached clips stay in
// mSoundCacheList, so a later PlaySound can use them without a new request.
void soundManager::SwitchSound(bool isActive) {
    for (auto& [index, source] : mNormalSourceList) {
        if (AudioSource* s = source.get()) {
            s->set_enabled(isActive);
            s->set_clip(nullptr);
        }
    }
}

void soundManager::SwitchMusic(bool isActive) {
    AudioSource* s = mBackgroundSource.get();
    if (!s) return;
    s->set_enabled(isActive);
    if (!isActive) {
        s->set_clip(nullptr);
    } else if (!mCurBgMusicName.empty()) {
        PlayBGMusic(mCurBgMusicName, true, -1);
    }
}

// ---------------------------------------------------------------- sound effects

AudioSource* soundManager::getSource() const {
    for (auto& [index, source] : mNormalSourceList) {
        AudioSource* s = source.get();
        if (s && s->isActiveAndEnabled() && !s->isPlaying()) return s;
    }
    return nullptr;
}

void soundManager::PlaySound(const std::string& audioname, bool isloop, float volume, int sourceIndex, float speed) {
    if (audioname.empty()) {
        ZLog::LogWarningOrError("[Key-Path] In soundManager.PlaySound the param audioname shouldn't be empty or null");
        return;
    }
    volume = GetVolume(volume, SoundType::SOUND_NORMAL);
    AudioSource* source = nullptr;
    // A valid index takes that channel even if it is playing, so its sound is replaced. An index
    // outside the range, such as -1, means a free channel is looked for.
    if (sourceIndex >= 0 && sourceIndex < mNormalSourceCount) {
        source = channel(sourceIndex);
    } else {
        source = getSource();
    }
    if (!source) {
        ZLog::LogWarningOrError("[Key-Path] In soundManager.PlaySound can't get a valid source, audioname = {0}",
                                audioname);
        return;
    }
    // A loaded clip plays at once. One that is still loading is skipped with a warning, so this
    // call makes no sound. A clip in any other state is dropped from the cache together with its
    // kept batch, and then requested afresh below.
    if (auto it = mSoundCacheList.find(audioname); it != mSoundCacheList.end()) {
        const std::shared_ptr<AudioClip>& clip = it->second;
        if (!Gone(clip) && Loaded(*clip)) {
            Play(clip, isloop, source, volume, speed);
            return;
        }
        if (!Gone(clip) && Loading(*clip)) {
            ZLog::LogWarning(
                "[Key-Path] In soundManager.PlaySound the clip state is still loading, audioname = {0}, can't play in "
                "cache.",
                audioname);
            return;
        }
        mSoundCacheList.erase(it);
        SubWWWLoaderBatchCache(audioname);
    }
    GetClip(audioname, SoundType::SOUND_NORMAL, source, volume, isloop, speed);
}

// Acts only on a channel that is playing. Taking the clip off as well means the channel no longer
// holds on to it; the cache entry is not touched.
void soundManager::StopSound(int sourceIndex) {
    if (sourceIndex < 0 || sourceIndex >= mNormalSourceCount) return;
    AudioSource* s = channel(sourceIndex);
    if (!s || !s->isPlaying()) return;
    s->Stop();
    s->set_clip(nullptr);
}

bool soundManager::IsSoundPlaying(const std::string& clipName) const {
    for (auto& [index, source] : mNormalSourceList) {
        AudioSource* s = source.get();
        if (s && s->clip() && s->clip()->name() == clipName && s->isPlaying()) return true;
    }
    return false;
}

// ---------------------------------------------------------------- requests

void soundManager::GetClip(const std::string& audioname, SoundType type, AudioSource* source, float volume,
                           bool isloop, float speed) {
    if (audioname.empty()) {
        ZLog::LogWarningOrError("[KEY-PATH] In soundManager.GetClip the param audioname is null or empty");
        return;
    }
    std::string path = SoundBundlePath(Util::sound_path, audioname);
    // SoundBundlePath has already logged the error for a name it refuses.
    if (path.empty()) return;
    auto& manager = BatchManager::instance();
    // The completion finds the manager again: it may have been dropped since.
    WWWLoaderBatch* batch = manager.CreateBatchLoader(
        [](WWWLoaderBatch* b) {
            // Without a manager nobody else would give the batch's reference back, so the callback
            // does it itself.
            if (soundManager* m = Instance()) m->SoundCompleted(b);
            else if (WWWLoaderBatch::CheckBatchValid(b)) Release(b);
        },
        nullptr, false);
    batch->SetBatchName("GetClip:" + path);
    WWWLoader* loader =
        manager.AddDependentLoaderToBatch(batch, path, nullptr, nullptr, AssetPRI::DownloadPRI_Common, false);
    if (loader) {
        // The loader is shared by every request of this bundle; each request
        // appends its own entries and the batch records where they start.
        auto& p = loader->assetParams();
        // Taken before the pushes, so it is the index of the name. If the list already holds 6
        // entries, 6 is recorded and this request fills 6 to 11.
        batch->batchParams().push_back(static_cast<int>(p.size()));
        p.push_back(audioname);
        p.push_back(type);
        p.push_back(isloop);
        p.push_back(engine::Ref<AudioSource>(source));
        p.push_back(volume);
        p.push_back(speed);
    }
    // Noted before the batch is handed on, so that the completion finds the id to clear whenever
    // it runs. A newer music request overwrites it.
    if (type == SoundType::SOUND_BG) mMusicRequestBatch = batch->batchId();
    batch->CmpInsertElementToBatch();
}

void soundManager::SoundCompleted(WWWLoaderBatch* batch) {
    // Done ahead of the validity check: a failed batch must clear the id too, or PlayBGMusic would
    // go on ignoring requests for that name as if one were under way. The completion of an older
    // music request leaves a newer id alone.
    if (batch && batch->batchId() == mMusicRequestBatch) mMusicRequestBatch = -1;
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    if (batch->totalDependentAssetNumInQueue() > 1) {
        Release(batch);
        return;
    }
    WWWLoader* loader = batch->dependentLoaderQueue().front();
    Request r;
    if (!ReadRequest(batch, loader, r)) {
        ZLog::LogWarningOrError("Audio Source param is null");
        Release(batch);
        return;
    }
    const std::string assetName = AssetNameOf(r.name);
    auto clip = std::dynamic_pointer_cast<AudioClip>(loader->Load(assetName, engine::AssetType::AudioClip));
    if (!clip) {
        ZLog::LogWarningOrError("load clip:{0} is null !", assetName);
        Release(batch);
        return;
    }
    // The source may have been destroyed while the bundle was loading.
    AudioSource* source = r.source.get();
    if (!source) {
        ZLog::LogWarningOrError("Audio Source param is null");
        Release(batch);
        return;
    }
    // True once mWWWLoaderCacheList has taken over this batch's reference. Otherwise the reference
    // is still ours and is released before playing.
    bool kept = false;
    if (r.type == SoundType::SOUND_BG) {
        // PlayBGMusic marked the source because its previous clip was still loading when other
        // music was asked for. The new clip goes to a temporary source and leaves that clip in
        // place.
        if (InLoadingState(source)) {
            source->Stop();
            source = GetTempAudioSource(clip->name());
        }
        kept = AddWWWLoaderBatchCache(r.name, batch, clip);
    } else if (r.type == SoundType::SOUND_NORMAL) {
        // Two requests for one name can be under way together. The first to finish fills the
        // cache; the second still plays its clip but releases its own batch.
        if (!mSoundCacheList.count(r.name)) {
            mSoundCacheList[r.name] = clip;
            kept = AddWWWLoaderBatchCache(r.name, batch, clip);
        }
    } else {
        ZLog::LogWarning("Sound Type is error");
        Release(batch);
        return;
    }
    // A clip decoded on load holds its own data: its bundle can go now.
    if (!kept) Release(batch);
    Play(clip, r.isloop, source, r.volume, r.speed);
}

// Sets clip, loop, volume and pitch before starting, since a channel still carries the values of
// its previous sound.
void soundManager::Play(const std::shared_ptr<AudioClip>& clip, bool isloop, AudioSource* source, float volume,
                        float speed) {
    if (!clip || !source) return;
    source->set_clip(clip);
    source->set_loop(isloop);
    source->set_volume(volume);
    source->set_pitch(speed);
    source->Play();
}

bool soundManager::AddWWWLoaderBatchCache(const std::string& name, WWWLoaderBatch* batch,
                                          const std::shared_ptr<AudioClip>& clip) {
    // A streaming clip goes on reading from its bundle while it plays, so the bundle has to stay.
    // False tells the caller that it still owns the batch's reference, also when the name already
    // has an entry.
    if (!batch || !clip || clip->loadType() != engine::AudioClipLoadType::Streaming) return false;
    if (mWWWLoaderCacheList.count(name)) return false;
    // The raw clip pointer serves only to compare addresses in SubWWWLoaderBatchCacheOf and is not
    // dereferenced; it keeps no clip alive.
    mWWWLoaderCacheList[name] = Kept{batch->batchId(), clip.get()};
    return true;
}

bool soundManager::SubWWWLoaderBatchCache(const std::string& name) {
    auto it = mWWWLoaderCacheList.find(name);
    if (it == mWWWLoaderCacheList.end()) return false;
    // The batch is looked up by id because it may be gone already. HasInstance comes first so that
    // a late call does not create the batch manager again.
    WWWLoaderBatch* batch = BatchManager::HasInstance() ? BatchManager::instance().FindBatch(it->second.batchId) : nullptr;
    mWWWLoaderCacheList.erase(it);
    Release(batch);
    return true;
}

// Entries are keyed by the requested name, which may contain a folder, while the clip knows only
// its own name. A clip named "town" requested as "bgm/town" is missed by the first lookup and
// found by its address.
bool soundManager::SubWWWLoaderBatchCacheOf(const AudioClip& clip) {
    if (SubWWWLoaderBatchCache(clip.name())) return true;
    for (auto& [name, kept] : mWWWLoaderCacheList) {
        if (kept.clip == &clip) {
            // Copied because the call erases the entry that owns name, which would leave its
            // reference parameter dangling.
            std::string key = name;
            return SubWWWLoaderBatchCache(key);
        }
    }
    return false;
}

// ---------------------------------------------------------------- music

void soundManager::LeaveLoadingState(AudioSource* source) {
    auto& list = mLoadingStateBGAudioSourceList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [source](const engine::Ref<AudioSource>& r) { return !r.get() || r.get() == source; }),
               list.end());
}

bool soundManager::InLoadingState(AudioSource* source) const {
    return std::any_of(mLoadingStateBGAudioSourceList.begin(), mLoadingStateBGAudioSourceList.end(),
                       [source](const engine::Ref<AudioSource>& r) { return r.get() == source; });
}

void soundManager::PlayBGMusic(const std::string& audioname, bool isloop, float volume) {
    if (audioname.empty()) {
        ZLog::LogWarningOrError("[Key-Path] In soundManager.PlayBGMusic the param audioname shouldn't be empty or null");
        return;
    }
    AudioSource* music = mBackgroundSource.get();
    if (!music) return;
    if (std::shared_ptr<AudioClip> clip = music->clip()) {
        // A clip in the middle of loading is not unloaded. The source is stopped and marked once,
        // and SoundCompleted then sends the new music to a temporary source.
        if (Loading(*clip)) {
            if (!InLoadingState(music)) mLoadingStateBGAudioSourceList.push_back(music);
            music->Stop();
        } else if (clip->name() == audioname && Loaded(*clip)) {
            if (!music->isPlaying()) music->Play();
            return;
        } else {
            // Loaded with another name (or a clip that can no longer play).
            LeaveLoadingState(music);
            // The batch is found through the clip, so this has to come before the source lets go
            // of it.
            SubWWWLoaderBatchCacheOf(*clip);
            engine::AudioClipData::Unload(*clip);
            music->set_clip(nullptr);
        }
    } else if (audioname == mCurBgMusicName && mMusicRequestBatch >= 0) {
        return;  // that music's request is under way
    }
    ClearTempBGMusicSource();
    // Stored even if the source is disabled and nothing is requested; SwitchMusic and
    // ResumeBGMusic start from this name.
    mCurBgMusicName = audioname;
    if (music->isActiveAndEnabled())
        GetClip(audioname, SoundType::SOUND_BG, music, GetVolume(volume, SoundType::SOUND_BG), isloop, 1);
}

// Plays a clip the caller already has, without a request or a cache entry. The volume is used as
// given: -1 does not stand for the stored setting here.
void soundManager::PlayBGMusic(const std::shared_ptr<AudioClip>& clip, bool loop, float vol) {
    AudioSource* music = mBackgroundSource.get();
    if (!clip || !music) return;
    music->set_clip(clip);
    music->set_loop(loop);
    music->set_volume(vol);
    music->Play();
    mCurBgMusicName = clip->name();
}

void soundManager::PauseBGMusic() {
    AudioSource* music = mBackgroundSource.get();
    if (!music || !music->isActiveAndEnabled() || !music->isPlaying()) return;
    // Lets ResumeBGMusic tell a pause from a stop. StopBGMusic leaves the flag alone, so resuming
    // after a stop goes by the name.
    isBgMusicPause_ = true;
    music->Pause();
}

void soundManager::StopBGMusic() {
    AudioSource* music = mBackgroundSource.get();
    if (!music || !music->isActiveAndEnabled() || !music->isPlaying()) return;
    music->Stop();
}

void soundManager::ResumeBGMusic() {
    AudioSource* music = mBackgroundSource.get();
    if (!music || !music->isActiveAndEnabled()) return;
    if (music->clip() && isBgMusicPause_) {
        isBgMusicPause_ = false;
        music->Play();
    } else if (!mCurBgMusicName.empty()) {
        // If the clip is still on the source, PlayBGMusic just starts it again; if it was
        // unloaded, it requests the bundle anew.
        PlayBGMusic(mCurBgMusicName, true, -1);
    }
}

// ---------------------------------------------------------------- temporary music sources

AudioSource* soundManager::GetTempAudioSource(const std::string& clipName) {
    for (auto& r : mTempBGMusicList) {
        AudioSource* s = r.get();
        if (s && s->clip() && s->clip()->name() == clipName) return s;
    }
    for (auto& r : mTempBGMusicList) {
        AudioSource* s = r.get();
        if (s && !s->clip()) return s;
    }
    GameObject* parent = mSoundRoot.get();
    if (!mTempBGMusicList.empty() && mTempBGMusicList.front().get()) {
        engine::Transform* p = mTempBGMusicList.front()->transform()->parent();
        parent = p ? p->gameObject() : parent;
    }
    // The current size becomes the suffix of the object's name: with 3 sources in the list the new
    // one is "TempBGMusic3".
    return CreateTempAudioSource(parent, static_cast<int>(mTempBGMusicList.size()));
}

AudioSource* soundManager::CreateTempAudioSource(GameObject* parent, int count) {
    GameObject* go = GameObject::Create("TempBGMusic" + std::to_string(count));
    if (parent) go->transform()->SetParent(parent->transform(), false);
    AudioSource* s = MakeSource(go, mMusicVolume, true);
    mTempBGMusicList.push_back(s);
    if (static_cast<int>(mTempBGMusicList.size()) > mTempBGMusicCount)
        ZLog::LogWarning("[Key-Path] Create Temp AudioSource For Background Music,Temp Count={0}",
                         static_cast<int>(mTempBGMusicList.size()));
    return s;
}

// Silences the temporary sources and trims their number. Emptied ones stay in the list for
// GetTempAudioSource to reuse; surplus ones are destroyed with their objects.
void soundManager::ClearTempBGMusicSource() {
    int loaded = 0;
    mDeleteTempBGSource.clear();
    for (auto& r : mTempBGMusicList) {
        AudioSource* s = r.get();
        if (!s || !s->clip()) continue;
        std::shared_ptr<AudioClip> clip = s->clip();
        // Stopped only: the clip stays on the source, which is therefore not free for other music
        // until a later pass finds the loading finished.
        if (Loading(*clip)) {
            s->Stop();
            ZLog::LogWarning("[Key-Path] Temp AudioSource For Background Music Clip State Is Loading,Clip Name={0}",
                             clip->name());
            continue;
        }
        // A clip that failed to decode empties its source like a loaded one
        // but does not count among the kept sources.
        if (Loaded(*clip) && ++loaded > mTempBGMusicCount) {
            SubWWWLoaderBatchCacheOf(*clip);
            mDeleteTempBGSource.push_back(r);
        }
        engine::AudioClipData::Unload(*clip);
        s->set_clip(nullptr);
    }
    for (auto& r : mDeleteTempBGSource) {
        AudioSource* s = r.get();
        // Leaves the list before its object is destroyed, while the pointer still identifies it.
        mTempBGMusicList.erase(std::remove_if(mTempBGMusicList.begin(), mTempBGMusicList.end(),
                                              [s](const engine::Ref<AudioSource>& t) { return t.get() == s; }),
                               mTempBGMusicList.end());
        if (s) engine::Object::DestroyImmediate(s->gameObject());
    }
    mDeleteTempBGSource.clear();
}

// ---------------------------------------------------------------- unloading

void soundManager::ClearSoundCache() {
    UnLoadSoundCache();
    UnLoadMusic();
    ClearTempBGMusicSource();
}

void soundManager::UnLoadSoundCache() {
    mDeleteList.clear();
    // Names are collected first, since erasing inside this loop would invalidate its iterator.
    // Clips still loading stay cached; a destroyed clip's entry remains until PlaySound meets it
    // and replaces it.
    for (auto& [name, clip] : mSoundCacheList)
        if (!Gone(clip) && !Loading(*clip)) mDeleteList.push_back(name);
    for (const std::string& name : mDeleteList) {
        mSoundCacheList.erase(name);
        SubWWWLoaderBatchCache(name);
    }
    mDeleteList.clear();
}

// Unloads the music only when its clip is fully loaded. The current name is kept, so ResumeBGMusic
// can fetch the same music again.
void soundManager::UnLoadMusic() {
    AudioSource* music = mBackgroundSource.get();
    if (!music) return;
    std::shared_ptr<AudioClip> clip = music->clip();
    if (Gone(clip) || !Loaded(*clip)) return;
    LeaveLoadingState(music);
    SubWWWLoaderBatchCacheOf(*clip);
    engine::AudioClipData::Unload(*clip);
    music->set_clip(nullptr);
}

// ---------------------------------------------------------------- positional sounds

void soundManager::Play3DSound(const std::string& clipName, engine::Vector3 pos, float maxDistance,
                               float minDistance, float interval) {
    if (clipName.empty()) {
        ZLog::LogWarningOrError("[Key-Path] In soundManager.Play3DSound the param audioname shouldn't be empty or null");
        return;
    }
    GameObject* root = mAudio3DRoot.get();
    // Created on first use, and again if the old root has been destroyed; unlike the sound root,
    // it is not marked to survive scene changes.
    if (!root) {
        root = GameObject::Create("Sound3dRoot");
        mAudio3DRoot = root;
    }
    GameObject* go = GameObject::Create(clipName);
    go->transform()->SetParent(root->transform(), false);
    go->transform()->set_position(pos);
    go->AddComponent<Audio3D>()->Init(clipName, maxDistance, minDistance, interval);
}

void soundManager::CleanAll3DSound() {
    GameObject* root = mAudio3DRoot.get();
    if (!root) return;
    // Gathered before destroying, because each immediate destruction shortens the child list and
    // shifts the indexes. The root itself stays for later sounds.
    std::vector<GameObject*> children;
    engine::Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i) children.push_back(t->GetChild(i)->gameObject());
    for (GameObject* child : children) engine::Object::DestroyImmediate(child);
}

// ---------------------------------------------------------------- state

AudioSource* soundManager::backgroundSource() const { return mBackgroundSource.get(); }

AudioSource* soundManager::channel(int index) const {
    // Uses find so that an unknown index gives null and adds no entry.
    auto it = mNormalSourceList.find(index);
    return it == mNormalSourceList.end() ? nullptr : it->second.get();
}

std::vector<AudioSource*> soundManager::tempSources() const {
    std::vector<AudioSource*> out;
    for (auto& r : mTempBGMusicList)
        if (AudioSource* s = r.get()) out.push_back(s);
    return out;
}

// The clip may still be loading or already destroyed, so the caller has to check its state.
std::shared_ptr<AudioClip> soundManager::CachedClip(const std::string& name) const {
    auto it = mSoundCacheList.find(name);
    return it == mSoundCacheList.end() ? nullptr : it->second;
}

}  // namespace wc
