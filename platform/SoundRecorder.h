#pragma once
// Results of the platform's voice recorder. A recording result is
// first + "@" + second: the finish handler gets (first is not "error",
// first, second as an integer). A result of another form, and any result
// while the handler is empty, is not delivered.
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "script/LuaValue.h"

namespace wc {

class SoundRecorder {
public:
    struct RecordResult {
        bool ok = false;
        std::string first;
        int second = 0;
    };

    static SoundRecorder& GetInstance();
    static void DestroyInstance();

    // The parts of a recording result, or nothing when it has not the form.
    static std::optional<RecordResult> ParseRecordResult(const std::string& result);
    // A volume text as an integer, or nothing.
    static std::optional<int> ParseVolume(const std::string& volume);

    void nativeOnRecordFinish(const std::string& result);
    void nativeOnVolumeChanged(const std::string& volume);

    static inline LuaFunctionPtr m_record_finish_handler;
    static inline LuaFunctionPtr m_volume_change_handler;

private:
    static std::unique_ptr<SoundRecorder> mInstance;
};

}  // namespace wc
