// A hierarchy far deeper than any window, as a script (or a bundle) may
// build it: every walk over it (copy, find, activate, messages, placement,
// rendering, destroy) must work on a thread whose stack is much smaller than
// the hierarchy would need if a walk recursed.
#include <pthread.h>

#include <cmath>
#include <functional>

#include "engine/core/Messages.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderers.h"
#include "tests/engine/EngineFixture.h"

namespace enginetest {
namespace {

using engine::GameObject;
using engine::Object;
using engine::Vector3;

// 20,000 levels would take megabytes of stack for any recursive walk; the
// thread has 512 KiB.
constexpr int kLevels = 20000;
// Spread over 20,000 levels this is about 26 bytes a level, less than a call frame needs, so one
// recursive walk is enough to overflow it.
constexpr std::size_t kStack = 512 * 1024;

// The counts are static, so originals and copies add to the same numbers. The test calls Clear
// before each step it measures; otherwise calls from earlier steps would be included.
class Counter : public engine::Cloneable<Counter, engine::Behaviour> {
public:
    static inline int enabled = 0, disabled = 0, destroyed = 0, pinged = 0;
    void OnEnable() override { ++enabled; }
    void OnDisable() override { ++disabled; }
    void OnDestroy() override { ++destroyed; }
    void Ping() { ++pinged; }
    static void Clear() { enabled = disabled = destroyed = pinged = 0; }
};

// Runs `fn` on a thread with a small stack and waits for it.
void OnSmallStack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStack);
    pthread_t thread;
    // The lambda captures nothing, which lets it convert to the plain function pointer that
    // pthread_create takes. The function to run travels through the void pointer instead.
    auto entry = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    // The const is cast away just to pass through the void pointer; the entry casts it back before
    // calling. A pointer to the caller's function is enough because the join below keeps the
    // caller waiting.
    ASSERT_EQ(pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_attr_destroy(&attr);
    // Waiting here lets the thread use the caller's locals by reference, and lets the caller read
    // the results afterwards without a lock.
    pthread_join(thread, nullptr);
}

// A parent chain "n0" ... "n{levels-1}", each object with a Counter; the
// deepest one is tagged "Deepest".
GameObject* Chain(int levels) {
    GameObject* root = GameObject::Create("n0");
    root->AddComponent<Counter>();
    GameObject* at = root;
    for (int i = 1; i < levels; ++i) {
        GameObject* next = GameObject::Create("n" + std::to_string(i));
        next->AddComponent<Counter>();
        // Each new object is hung under the deepest one so far, so the chain is built by a loop
        // and needs no recursion of its own.
        next->transform()->SetParent(at->transform(), false);
        at = next;
    }
    // With a single level the loop does not run and the root itself gets the tag.
    at->set_tag("Deepest");
    return root;
}

using DeepHierarchyTest = EngineTest;

TEST_F(DeepHierarchyTest, EveryWalkHoldsOnASmallStack) {
    engine::Messages::Register<Counter>("Ping", &Counter::Ping);
    Counter::Clear();
    // The thread only collects results here; the expectations are checked after it has been
    // joined.
    struct Seen {
        std::size_t objects = 0, copies = 0, counters = 0, tagged = 0, afterDestroy = 0;
        bool foundDeepest = false, deepestOfCopy = false, copyFound = false, placed = false;
        int enabledAfterCopy = 0, disabledOff = 0, enabledOn = 0, pinged = 0, destroyed = 0;
        bool deepestInactive = false, deepestActiveAgain = false;
    } seen;
    OnSmallStack([&] {
        GameObject* root = Chain(kLevels);
        // Just the chain exists at this point, so this count is both the check of its length and
        // the base for counting the copies.
        seen.objects = engine::Scene::objectCount();
        GameObject* deepest = GameObject::FindWithTag("Deepest");
        seen.foundDeepest = deepest && deepest->name() == "n" + std::to_string(kLevels - 1);
        seen.tagged = GameObject::FindGameObjectsWithTag("Deepest").size();

        // Placement runs along the parent chain.
        deepest->transform()->set_position(Vector3{3, 4, 5});
        Vector3 p = deepest->transform()->position();
        seen.placed = std::abs(p.x - 3) < 1e-3f && std::abs(p.y - 4) < 1e-3f && std::abs(p.z - 5) < 1e-3f;

        Counter::Clear();
        // The count was cleared just before, so the OnEnable calls seen next belong to the copy:
        // one for each of its objects.
        GameObject* copy = GameObject::Instantiate(root);
        seen.enabledAfterCopy = Counter::enabled;
        seen.copies = engine::Scene::objectCount() - seen.objects;
        seen.counters = copy->GetComponentsInChildren<Counter>().size();
        // The copied root has "(Clone)" added to its name while the children keep theirs, so this
        // path can match only the copy.
        GameObject* copyDeepest = GameObject::Find("n0(Clone)/n1/n2");
        seen.copyFound = copyDeepest != nullptr;
        const auto tagged = GameObject::FindGameObjectsWithTag("Deepest");
        // The tag is copied too, which makes two matches. The original is expected first and the
        // copy's deepest object second.
        seen.deepestOfCopy = tagged.size() == 2 && tagged[1] != deepest;

        Counter::Clear();
        // Only the root is switched off, but OnDisable must reach each object below it. The copy
        // is a separate tree and stays active, so the count is 20,000 and not 40,000.
        root->SetActive(false);
        seen.disabledOff = Counter::disabled;
        seen.deepestInactive = !deepest->activeInHierarchy();
        root->SetActive(true);
        seen.enabledOn = Counter::enabled;
        seen.deepestActiveAgain = deepest->activeInHierarchy();

        Counter::Clear();
        // The message goes down the original tree alone, so the copy's counters do not add to the
        // number.
        root->BroadcastMessage("Ping");
        seen.pinged = Counter::pinged;

        engine::RenderQueue queue;
        // The chain has no renderers and the queue is not looked at. The call is here because the
        // walk must return without running out of stack.
        engine::MeshRenderer::SubmitScene(queue);

        Counter::Clear();
        // Both trees are destroyed within one count, which is why 2 * 20,000 = 40,000 OnDestroy
        // calls are expected.
        Object::DestroyImmediate(copy);
        Object::DestroyImmediate(root);
        seen.destroyed = Counter::destroyed;
        // Read before RunDestroys, so a zero shows that the objects were gone at once and did not
        // wait for the deferred pass.
        seen.afterDestroy = engine::Scene::objectCount();
        engine::Scene::RunDestroys();
    });
    EXPECT_EQ(seen.objects, static_cast<std::size_t>(kLevels));
    EXPECT_TRUE(seen.foundDeepest);
    EXPECT_EQ(seen.tagged, 1u);
    EXPECT_TRUE(seen.placed);
    EXPECT_EQ(seen.copies, static_cast<std::size_t>(kLevels));
    EXPECT_EQ(seen.enabledAfterCopy, kLevels);
    EXPECT_EQ(seen.counters, static_cast<std::size_t>(kLevels));
    EXPECT_TRUE(seen.copyFound);
    EXPECT_TRUE(seen.deepestOfCopy);
    EXPECT_EQ(seen.disabledOff, kLevels);
    EXPECT_TRUE(seen.deepestInactive);
    EXPECT_EQ(seen.enabledOn, kLevels);
    EXPECT_TRUE(seen.deepestActiveAgain);
    EXPECT_EQ(seen.pinged, kLevels);
    EXPECT_EQ(seen.destroyed, 2 * kLevels);
    EXPECT_EQ(seen.afterDestroy, 0u);
}

// The order the walks keep: parents before children, children in order,
// for the copy (instance ids), the destroy calls and the messages.
class Journal : public engine::Cloneable<Journal, engine::Behaviour> {
public:
    static inline std::vector<std::string>* log = nullptr;
    void OnDestroy() override { log->push_back("destroy " + name()); }
    void Ping() { log->push_back("ping " + name()); }
};

TEST_F(DeepHierarchyTest, WalksKeepDepthFirstOrder) {
    engine::Messages::Register<Journal>("Ping", &Journal::Ping);
    Journal::log = &j;
    //   a
    //   +- b
    //   |  +- c
    //   +- d
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    GameObject* c = GameObject::Create("c");
    GameObject* d = GameObject::Create("d");
    // The order of these calls sets the order of the children: b becomes a's first child and d its
    // second.
    b->transform()->SetParent(a->transform());
    c->transform()->SetParent(b->transform());
    d->transform()->SetParent(a->transform());
    for (GameObject* g : {a, b, c, d}) g->AddComponent<Journal>();

    a->BroadcastMessage("Ping");
    // A breadth-first walk would give a, b, d, c. Having c before d shows that a branch is
    // finished before the next one starts.
    EXPECT_EQ(j, (std::vector<std::string>{"ping a", "ping b", "ping c", "ping d"}));

    GameObject* copy = GameObject::Instantiate(a);
    // Lists the instance ids in the order GetComponentsInChildren visits the tree, root included.
    // Rising ids then mean that the copies were made in that same order.
    auto ids = [](GameObject* root) {
        std::vector<std::uint64_t> out;
        for (auto* t : root->GetComponentsInChildren<engine::Transform>()) out.push_back(t->gameObject()->GetInstanceID());
        return out;
    };
    auto copyIds = ids(copy);
    ASSERT_EQ(copyIds.size(), 4u);
    EXPECT_TRUE(std::is_sorted(copyIds.begin(), copyIds.end()));
    // The sorted ids alone do not prove the shape, so the copied tree is checked by position too:
    // c under the first child, d as the second.
    EXPECT_EQ(copy->transform()->GetChild(0)->GetChild(0)->gameObject()->name(), "c");
    EXPECT_EQ(copy->transform()->GetChild(1)->gameObject()->name(), "d");

    j.clear();
    Object::DestroyImmediate(a);
    // The log was cleared and only the original tree destroyed, so the copy adds no lines. Each
    // parent hears OnDestroy before its children do.
    EXPECT_EQ(j, (std::vector<std::string>{"destroy a", "destroy b", "destroy c", "destroy d"}));
}

}  // namespace
}  // namespace enginetest
