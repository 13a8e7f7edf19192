#pragma once
// The one runtime icon atlas of the client, on the persistent scene object
// "DynamicAtlas Controller", as the UI resource manager reaches it through
// its hook table: made on first use, released and destroyed when its last
// bundle goes and no widget shows any of its icons.
namespace wc {

class UIDynamicAtlas;

class DynamicAtlasController {
public:
    // The atlas; made when missing and `create` is set, else null.
    static UIDynamicAtlas* Get(bool create);
    // Fills the runtime-atlas entries of the UI resource manager's table.
    static void InstallHooks();
};

}  // namespace wc
