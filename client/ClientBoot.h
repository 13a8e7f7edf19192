#pragma once
// The one entry the client program calls to start the game: it puts the
// entry component on the object "GameMain" (made when missing). The entry's
// start then attaches the driver to the object tagged "MainCamera".
namespace engine {
class GameObject;
}

namespace wc {

class MainStart;

// Returns the entry component; nullptr when gameMain is given and destroyed.
MainStart* InstallClient(engine::GameObject* gameMain = nullptr);

}  // namespace wc
