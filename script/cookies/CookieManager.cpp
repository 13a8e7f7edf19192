/*
 * Keeps a single cookie handler alive behind a lazily made instance and forwards the scripts'
 * create and save requests to it, with the Lua state held in a static.
 */
#include "script/cookies/CookieManager.h"

#include "script/LuaScriptMgr.h"

namespace wc {

std::unique_ptr<CookieManager> CookieManager::s_cookie_manager;
lua_State* CookieManager::m_state = nullptr;

CookieManager& CookieManager::sharedCookieManager() {
    if (!s_cookie_manager) s_cookie_manager.reset(new CookieManager());
    return *s_cookie_manager;
}

void CookieManager::DestroyInstance() {
    s_cookie_manager.reset();
    // Cleared too, so that the next instance fetches the state again: the constructor keeps a
    // pointer that is not null.
    m_state = nullptr;
}

CookieManager::CookieManager() : m_cookie_handler(std::make_unique<CookieHandler>()) {
    if (!m_state) m_state = LuaScriptMgr::GetInstance().GetL();
    m_cookie_handler->Init(m_state);
}

bool CookieManager::CreateCookie(const std::string& cookie_name, const std::string& ext_path) {
    return m_cookie_handler->CreateCookie(cookie_name, ext_path);
}

bool CookieManager::WriteSingleCookie(const std::string& file_name, const std::string& table_list,
                                      const std::string& ext_path) {
    return m_cookie_handler->WriteCookie(file_name, table_list, ext_path);
}

}  // namespace wc
