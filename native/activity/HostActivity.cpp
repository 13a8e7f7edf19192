// Placeholder until the stand-in lands.
#include "native/activity/HostActivity.h"

#include <map>

namespace native {
namespace {
std::map<std::string, std::string>& Answers() {
    static std::map<std::string, std::string> a;
    return a;
}
}  // namespace

std::string HostActivity::Call(const std::string& key, const std::string&, const std::string&) {
    auto it = Answers().find(key);
    return it == Answers().end() ? std::string() : it->second;
}
void HostActivity::SetAnswer(const std::string& key, const std::string& answer) { Answers()[key] = answer; }
void HostActivity::ClearAnswers() { Answers().clear(); }
std::optional<std::vector<unsigned char>> HostActivity::ReadPackaged(const std::string&) { return std::nullopt; }

}  // namespace native
