/*
 * Turns the recorder's text results into typed values and passes them to the script handlers. Both
 * entry points look at the handler first and parse after, so text that does not parse is dropped
 * without a log line. The handlers are static: DestroyInstance leaves them set.
 */
#include "platform/SoundRecorder.h"

#include "core/helpers/StringUtil.h"
#include "script/LuaFunction.h"

namespace wc {

std::unique_ptr<SoundRecorder> SoundRecorder::mInstance;

SoundRecorder& SoundRecorder::GetInstance() {
    if (!mInstance) mInstance = std::make_unique<SoundRecorder>();
    return *mInstance;
}

void SoundRecorder::DestroyInstance() { mInstance.reset(); }

std::optional<int> SoundRecorder::ParseVolume(const std::string& volume) { return StringUtil::ParseInt(volume); }

// "abc@12" gives ok, "abc" and 12. "error@3" parses too, with ok false, so the handler hears of
// failures; "abc" and "a@b@1" give nothing.
std::optional<SoundRecorder::RecordResult> SoundRecorder::ParseRecordResult(const std::string& result) {
    // Exactly two fields.
    const auto at = result.find('@');
    if (at == std::string::npos || result.find('@', at + 1) != std::string::npos) return std::nullopt;
    std::optional<int> second = ParseVolume(result.substr(at + 1));
    if (!second) return std::nullopt;
    RecordResult r;
    r.first = result.substr(0, at);
    r.ok = r.first != "error";
    r.second = *second;
    return r;
}

void SoundRecorder::nativeOnRecordFinish(const std::string& result) {
    if (!m_record_finish_handler || IsNull(m_record_finish_handler)) return;
    std::optional<RecordResult> r = ParseRecordResult(result);
    if (!r) return;
    // The call runs on a local copy, so a script that replaces the static handler meanwhile does
    // not change the one being run.
    LuaFunctionPtr handler = m_record_finish_handler;
    handler->Call(r->ok, r->first, static_cast<double>(r->second));
}

void SoundRecorder::nativeOnVolumeChanged(const std::string& volume) {
    if (!m_volume_change_handler || IsNull(m_volume_change_handler)) return;
    std::optional<int> v = ParseVolume(volume);
    if (!v) return;
    LuaFunctionPtr handler = m_volume_change_handler;
    handler->Call(static_cast<double>(*v));
}

}  // namespace wc
