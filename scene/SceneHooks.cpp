#include "scene/SceneHooks.h"

#include <deque>
#include <random>
#include <utility>

#include "engine/assets/AssetBundle.h"
#include "engine/render/Shader.h"
#include "resource/ResBundle.h"

namespace wc {
namespace {

struct Pending {
    SceneHooks::BundleDone done;
    std::shared_ptr<engine::AssetBundle> bundle;
};

std::deque<Pending>& Queue() {
    static std::deque<Pending> queue;
    return queue;
}

}  // namespace

std::shared_ptr<engine::Shader> SceneHooks::FindShader(std::string_view name) {
    return findShader ? findShader(name) : engine::Shader::Find(name);
}

void SceneHooks::RequestBundle(const std::string& address, int priority, BundleDone done) {
    if (requestBundle) {
        requestBundle(address, priority, std::move(done));
        return;
    }
    Queue().push_back({std::move(done), LoadBundleNow(address)});
}

void SceneHooks::DeliverBundles() {
    // Only what was queued before this pass: a completion that asks for
    // another bundle gets it at the next pass.
    std::deque<Pending> now;
    now.swap(Queue());
    for (Pending& p : now) {
        if (p.done) p.done(p.bundle);
        if (p.bundle) p.bundle->Unload(false);
    }
}

std::shared_ptr<engine::AssetBundle> SceneHooks::LoadBundleNow(const std::string& address) {
    return LoadBundleWithVersion(address);
}

float SceneHooks::SceneTileResCacheTime() { return sceneTileResCacheTime ? sceneTileResCacheTime() : 30.0f; }

int SceneHooks::RandomRange(int min, int max) {
    if (randomRange) return randomRange(min, max);
    if (max <= min) return min;
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(min, max - 1)(rng);
}

}  // namespace wc
