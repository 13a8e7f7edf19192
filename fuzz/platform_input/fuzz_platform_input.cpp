// The first byte picks the reader. Even: the rest is a host settings file,
// read as a start reads it, its pairs trimmed and keyed or the file refused.
// Odd: the rest is a run of inbound messages, one a line, each line's first
// byte naming the message and the others its argument, delivered to the
// message handler as the platform delivers them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/KeyValueText.h"
#include "engine/core/GameObject.h"
#include "engine/loop/FrameLoop.h"
#include "native/activity/HostActivity.h"
#include "platform/PlatformMsgHandler.h"

namespace {

void HostSettings(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!engine::ParseKeyValueText(text, pairs)) {
        if (!pairs.empty()) std::abort();  // a refused file gives nothing
        return;
    }
    for (const auto& [key, value] : pairs) {
        if (key.empty() || key != engine::TrimSpace(key) || value != engine::TrimSpace(value)) std::abort();
        if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) std::abort();
        native::HostActivity::SetAnswer(key, value);
    }
    (void)native::HostActivity::DeviceModel();
    (void)native::HostActivity::SystemLanguage();
    (void)native::HostActivity::IsNetworkReachable("http://127.0.0.1/");
    native::HostActivity::ClearAnswers();
}

void Messages(std::string_view text) {
    static const bool ready = [] {
        wc::PlatformMsgHandler::ResetHooks();
        engine::GameObject::Create("GameMain");
        wc::PlatformMsgHandler::Init();
        return true;
    }();
    (void)ready;
    const std::vector<std::string>& names = wc::PlatformMsgHandler::MessageNames();
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        const std::string& name = names[static_cast<unsigned char>(line[0]) % names.size()];
        native::HostActivity::SendMessage(name, std::string(line.substr(1)));
    }
    native::HostActivity::DeliverMessages();
    engine::FrameLoop::ClearQuitRequest();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) HostSettings(rest);
    else Messages(rest);
    return 0;
}
