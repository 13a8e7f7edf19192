/*
 * Passes the base helper's saved-storage calls, key and value unchanged, to PlayerPrefs, and
 * manages the one shared instance. A helper put in through SetInstance takes over for callers that
 * go through Inst().
 */
#include "platform/MiniGameHelper.h"

#include "platform/PlayerPrefs.h"

namespace wc {

void MiniGameHelper::SetInt(const std::string& key, int value) { PlayerPrefs::SetInt(key, value); }
int MiniGameHelper::GetInt(const std::string& key, int defaultValue) { return PlayerPrefs::GetInt(key, defaultValue); }
void MiniGameHelper::SetString(const std::string& key, const std::string& value) { PlayerPrefs::SetString(key, value); }
std::string MiniGameHelper::GetString(const std::string& key, const std::string& defaultValue) {
    return PlayerPrefs::GetString(key, defaultValue);
}
void MiniGameHelper::SetFloat(const std::string& key, float value) { PlayerPrefs::SetFloat(key, value); }
float MiniGameHelper::GetFloat(const std::string& key, float defaultValue) {
    return PlayerPrefs::GetFloat(key, defaultValue);
}
void MiniGameHelper::DeleteKey(const std::string& key) { PlayerPrefs::DeleteKey(key); }
bool MiniGameHelper::HasKey(const std::string& key) { return PlayerPrefs::HasKey(key); }
void MiniGameHelper::Save() { PlayerPrefs::Save(); }

engine::Task MiniGameHelper::UploadLastWxLogCoroutine() { co_await engine::NextFrame{}; }

// Builds the base helper on first use, so the reference is valid before SetInstance has run. After
// SetInstance(nullptr) the next call builds a new base helper. Fetch the reference anew after
// SetInstance, since inst_ no longer keeps the earlier helper alive.
MiniGameHelper& MiniGameHelperInst::Inst() {
    if (!inst_) inst_ = std::make_shared<MiniGameHelper>();
    return *inst_;
}

void MiniGameHelperInst::SetInstance(std::shared_ptr<MiniGameHelper> helper) { inst_ = std::move(helper); }

}  // namespace wc
