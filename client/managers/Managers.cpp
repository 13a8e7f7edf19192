/*
 * Notes the call in the trace, then ends without waiting.
 */
#include "client/managers/Managers.h"

namespace wc {

engine::Task IKovelLoader::Update() {
    ManagerTrace::Note("KovelLoader.Update");
    co_return;
}

}  // namespace wc
