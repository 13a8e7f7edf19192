#pragma once
// The game's music and sounds: one music source with temporary music sources
// for overlapping music changes, ten sound channels and positional sounds in
// the scene. Clips come from sound bundles through the batch service, one
// batch per request; a loaded sound clip is cached by the name the script
// asked for. Batches of streamed clips are kept while their clip is in use
// (the clip plays from its bundle); every other batch is released as soon as
// its clip is taken out of it.
//
// Scene objects (made on first use, kept across scene changes):
//   "Sound" (the audio listener)
//     "BackgroundMusic"        the music source (music volume, loop)
//     "NormalSound"            channels 0..9 (sound volume, no loop)
//     "TempBGMusic0", "TempBGMusic1", ...   temporary music sources
// Positional sounds live under the ordinary scene object "Sound3dRoot",
// made again after a scene change took it.
//
// Main thread only. Nothing a script sends raises an error: bad requests
// log a warning and do nothing.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathVector.h"
#include "engine/core/Object.h"

namespace wc {

class WWWLoaderBatch;

class soundManager {
public:
    enum class SoundType { SOUND_NORMAL = 0, SOUND_BG = 1 };

    // A clip with a reference count and a time, for the scripts' own
    // bookkeeping; the manager does not use it.
    class ClipData {
    public:
        ClipData(std::shared_ptr<engine::AudioClip> clip, int refCount, float lastTime)
            : mClip(std::move(clip)), mRefCount(refCount), mLastTime(lastTime) {}
        std::shared_ptr<engine::AudioClip> mClip;
        int mRefCount = 0;
        float mLastTime = 0;
    };

    static constexpr int mNormalSourceCount = 10;

    static soundManager& GetInstance();
    static bool HasInstance();
    // Drops the manager and destroys its objects (quit; a fresh start).
    static void DestroyInstance();

    // ---- scripts ----
    void SetBGMusicVolume(float value);
    void SetSoundVolume(float value);
    void SwitchSound(bool isActive);
    void SwitchMusic(bool isActive);
    void PlaySound(const std::string& audioname, bool isloop, float volume, int sourceIndex, float speed = 1);
    void StopSound(int sourceIndex);
    void PlayBGMusic(const std::string& audioname, bool isloop, float volume);
    void PauseBGMusic();
    void StopBGMusic();
    void ResumeBGMusic();
    bool IsSoundPlaying(const std::string& clipName) const;
    void Play3DSound(const std::string& clipName, engine::Vector3 pos, float maxDistance, float minDistance,
                     float interval = 0);
    void CleanAll3DSound();

    // ---- host ----
    // Puts a loaded clip on the music source and plays it; a null clip does
    // nothing.
    void PlayBGMusic(const std::shared_ptr<engine::AudioClip>& clip, bool loop, float vol);
    // The scene change: UnLoadSoundCache, UnLoadMusic, ClearTempBGMusicSource.
    void ClearSoundCache();
    // The volume when within 0..1, else the music or the sound volume.
    float GetVolume(float volume, SoundType type) const;

    // ---- state (tools and tests) ----
    engine::AudioSource* backgroundSource() const;
    engine::AudioSource* channel(int index) const;
    std::vector<engine::AudioSource*> tempSources() const;
    const std::string& curBgMusicName() const { return mCurBgMusicName; }
    bool isBgMusicPause() const { return isBgMusicPause_; }
    bool musicRequestInFlight() const { return mMusicRequestBatch >= 0; }
    std::shared_ptr<engine::AudioClip> CachedClip(const std::string& name) const;
    std::size_t cachedClipCount() const { return mSoundCacheList.size(); }
    bool IsBatchKept(const std::string& name) const { return mWWWLoaderCacheList.count(name) != 0; }
    std::size_t keptBatchCount() const { return mWWWLoaderCacheList.size(); }
    engine::GameObject* audio3DRoot() const { return mAudio3DRoot.get(); }

    soundManager();
    ~soundManager();
    soundManager(const soundManager&) = delete;
    soundManager& operator=(const soundManager&) = delete;

private:
    struct Kept {
        int batchId = -1;
        const engine::AudioClip* clip = nullptr;
    };

    void Init();
    engine::AudioSource* getSource() const;
    void GetClip(const std::string& audioname, SoundType type, engine::AudioSource* source, float volume, bool isloop,
                 float speed);
    void SoundCompleted(WWWLoaderBatch* batch);
    static void Play(const std::shared_ptr<engine::AudioClip>& clip, bool isloop, engine::AudioSource* source,
                     float volume, float speed);
    bool AddWWWLoaderBatchCache(const std::string& name, WWWLoaderBatch* batch,
                                const std::shared_ptr<engine::AudioClip>& clip);
    bool SubWWWLoaderBatchCache(const std::string& name);
    // The kept batch of a clip, whatever name it was requested by.
    bool SubWWWLoaderBatchCacheOf(const engine::AudioClip& clip);
    engine::AudioSource* GetTempAudioSource(const std::string& clipName);
    engine::AudioSource* CreateTempAudioSource(engine::GameObject* parent, int count);
    void ClearTempBGMusicSource();
    void UnLoadSoundCache();
    void UnLoadMusic();
    void LeaveLoadingState(engine::AudioSource* source);
    bool InLoadingState(engine::AudioSource* source) const;

    engine::Ref<engine::GameObject> mSoundRoot;
    engine::Ref<engine::AudioSource> mBackgroundSource;
    std::map<int, engine::Ref<engine::AudioSource>> mNormalSourceList;
    bool isBgMusicPause_ = false;
    std::unordered_map<std::string, std::shared_ptr<engine::AudioClip>> mSoundCacheList;
    std::unordered_map<std::string, Kept> mWWWLoaderCacheList;
    std::vector<std::string> mDeleteList;
    std::string mCurBgMusicName;
    float mMusicVolume = 1;
    float mSoundVolume = 1;
    std::vector<engine::Ref<engine::AudioSource>> mTempBGMusicList;
    int mTempBGMusicCount = 2;
    std::vector<engine::Ref<engine::AudioSource>> mLoadingStateBGAudioSourceList;
    std::vector<engine::Ref<engine::AudioSource>> mDeleteTempBGSource;
    engine::Ref<engine::GameObject> mAudio3DRoot;
    // The batch of the latest music request while it is under way (-1: none).
    int mMusicRequestBatch = -1;
};

}  // namespace wc
