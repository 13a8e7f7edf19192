#pragma once
// The real loading panel over a recording view script (next to this file):
// Install packages the script into the packaged folder and opens the view;
// the accessors read what the panel showed, in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "client/loading/UILoadPanel.h"
#include "client/updateres/UpdateRes.h"
#include "core/util/WebGL_Confing.h"
#include "platform/WDevice.h"
#include "script/LuaScriptMgr.h"

namespace updatetest {

class RecordingView {
public:
    // The script goes below the packaged folder the client reads; the panel
    // is made afresh over it and, unless told otherwise, opened.
    void Install(const std::filesystem::path& packaged, bool open = true) {
        namespace fs = std::filesystem;
        std::ifstream in(std::string(WC_SOURCE_DIR) + "/tests/client/update/RecordingLoadingView.lua", std::ios::binary);
        std::stringstream script;
        script << in.rdbuf();
        const fs::path file = packaged / "platform/PlatformLoadingView.lua";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << script.str();
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::UILoadPanel::ResetStatics();
        wc::UpdateRes::confirmCallback = nullptr;
        ASSERT_NE(Panel(), nullptr);
        if (open) Panel()->OpenView();
    }
    // Forgets the panel and a pending prompt (the scene object goes with
    // the scene).
    void Uninstall() {
        wc::UILoadPanel::ResetStatics();
        wc::UpdateRes::confirmCallback = nullptr;
    }

    wc::UILoadPanel* Panel() { return wc::UILoadPanel::Instance(); }

    // Every tip of the view's top line, error line, download line and check
    // panel; the names of the view functions called; the prompt sizes.
    std::vector<std::string> Tips() { return List("tips"); }
    std::vector<std::string> ErrTips() { return List("errTips"); }
    std::vector<std::string> UpdateTips() { return List("updateTips"); }
    std::vector<std::string> SimpleTips() { return List("simpleTips"); }
    std::vector<std::string> Calls() { return List("calls"); }
    int Count(const std::string& call) {
        int n = 0;
        for (const std::string& c : Calls()) n += c == call;
        return n;
    }
    std::vector<std::string> ConfirmSizes() { return List("confirmSizes"); }
    // The progress the update set last.
    float Progress() { return Panel()->_percentage; }
    // Whether the prompt waits for its answer, and the answer through the
    // host's function the view calls.
    bool PromptPending() { return static_cast<bool>(wc::UpdateRes::confirmCallback); }
    bool Answer(bool download) { return wc::UILoadPanel::AnswerConfirmUpdate(download); }

    // The texts of "LoadingModule" in the device language.
    void SetTexts(const std::map<std::string, std::string>& texts) {
        lua_State* L = wc::LuaScriptMgr::GetInstance().GetL();
        lua_newtable(L);
        lua_newtable(L);
        for (const auto& [key, text] : texts) {
            lua_pushstring(L, text.c_str());
            lua_setfield(L, -2, key.c_str());
        }
        lua_setfield(L, -2, wc::WDevice::GetInstance().getLocalLanguage().c_str());
        lua_setglobal(L, "LoadingModule");
    }

private:
    std::vector<std::string> List(const char* name) {
        lua_State* L = wc::LuaScriptMgr::GetInstance().GetL();
        std::vector<std::string> out;
        const int top = lua_gettop(L);
        lua_getglobal(L, "RecordedView");
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, name);
            if (lua_istable(L, -1)) {
                for (int i = 1;; ++i) {
                    lua_rawgeti(L, -1, i);
                    if (lua_isnil(L, -1)) break;
                    const char* s = lua_tostring(L, -1);
                    out.emplace_back(s ? s : "");
                    lua_pop(L, 1);
                }
            }
        }
        lua_settop(L, top);
        return out;
    }
};

}  // namespace updatetest
