#pragma once
// The scripts' entry to saved tables (class CookieManager of the script
// module "CookieManagerSpace", registered by the binding layer).
#include <memory>
#include <string>

#include "script/cookies/CookieHandler.h"

struct lua_State;

namespace wc {

class CookieManager {
public:
    // The singleton; the first call creates the handler and the guarded
    // global table "Cookies" in the script manager's state.
    static CookieManager& sharedCookieManager();
    // Drops the singleton after its saves are written (quit, tests).
    static void DestroyInstance();

    bool CreateCookie(const std::string& cookie_name, const std::string& ext_path);
    // False when the save is not made (see CookieHandler::WriteCookie).
    bool WriteSingleCookie(const std::string& file_name, const std::string& table_list, const std::string& ext_path);
    std::string GetCookiePath() const { return m_cookie_handler->GetCookiePath(); }

    static std::unique_ptr<CookieManager> s_cookie_manager;
    static lua_State* m_state;
    std::unique_ptr<CookieHandler> m_cookie_handler;

private:
    CookieManager();
};

}  // namespace wc
