/*
 * Finds or creates the host object, keeps it across scene loads and returns its MainStart, adding
 * one only when absent, so repeated calls are harmless.
 */
#include "client/ClientBoot.h"

#include "client/MainStart.h"
#include "engine/core/GameObject.h"

namespace wc {

MainStart* InstallClient(engine::GameObject* gameMain) {
    if (!gameMain) {
        gameMain = engine::GameObject::Find("GameMain");
        if (!gameMain) gameMain = engine::GameObject::Create("GameMain");
    }
    if (engine::IsNull(gameMain)) return nullptr;
    engine::Object::DontDestroyOnLoad(gameMain);
    if (auto* existing = gameMain->GetComponent<MainStart>()) return existing;
    return gameMain->AddComponent<MainStart>();
}

}  // namespace wc
