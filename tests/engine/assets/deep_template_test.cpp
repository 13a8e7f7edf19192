// Templates as deep as a bundle may hold: at the depth limit they load,
// copy and go away; one level deeper (or a chain of 40,000 objects, which
// stays inside the object limit) is refused with the reason, by the reader,
// by `wbundle make` and by `wbundle verify`, and never overflows the stack.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/TemplateCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "tests/engine/assets/AssetTestSupport.h"
#include "tests/support/ChainTemplate.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

std::vector<std::uint8_t> ChainBundle(std::uint32_t levels) {
    BundleContents c;
    c.name = "chain";
    c.entries.push_back({"chain", AssetType::GameObject, wctest::ChainTemplate(levels)});
    c.mainAsset = 0;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(WriteBundle(c, bytes, error)) << error;
    return bytes;
}

// What a refusal of a chain `levels` deep says.
std::string DepthReason(std::uint32_t level) {
    return "object at level " + std::to_string(level) + ": a template holds at most " +
           std::to_string(kMaxTemplateDepth) + " levels of objects";
}

TEST(DeepTemplate, ReaderLoadsUpToTheDepthLimitAndRefusesBeyondWithTheReason) {
    struct Case {
        std::uint32_t levels;
        bool loads;
    };
    const Case cases[] = {{kMaxTemplateDepth, true}, {kMaxTemplateDepth + 1, false}, {40000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        Scene::DestroyAll();
        auto bytes = ChainBundle(c.levels);
        std::string error;
        auto bundle = AssetBundle::Decode(bytes, error);
        if (!c.loads) {
            EXPECT_FALSE(bundle);
            const std::uint32_t first = kMaxTemplateDepth;  // index of the first object too deep
            EXPECT_NE(error.find("asset 'chain'"), std::string::npos) << error;
            EXPECT_NE(error.find("object " + std::to_string(first) + " 'n" + std::to_string(first) + "': " +
                                 DepthReason(kMaxTemplateDepth + 1)),
                      std::string::npos)
                << error;
            EXPECT_EQ(Scene::objectCount(), 0u);
            continue;
        }
        ASSERT_TRUE(bundle) << error;
        auto tpl = bundle->LoadAsset<GameObject>("chain");
        ASSERT_TRUE(tpl);
        GameObject* copy = GameObject::Instantiate(tpl.get());
        ASSERT_TRUE(copy);
        EXPECT_EQ(Scene::objectCount(), c.levels);
        const Transform* deepest = copy->transform();
        for (std::uint32_t i = 1; i < c.levels; ++i) deepest = deepest->GetChild(0);
        EXPECT_EQ(deepest->gameObject()->name(), "n" + std::to_string(c.levels - 1));
        EXPECT_TRUE(deepest->gameObject()->activeInHierarchy());
        Object::DestroyImmediate(copy);
        EXPECT_EQ(Scene::objectCount(), 0u);
        bundle->Unload(true);
        Scene::RunDestroys();
        EXPECT_EQ(tpl->IsDestroyed(), true);
    }
}

// Runs the real tool; its exit code, with what it printed.
int RunTool(const std::string& args, std::string& out, const fs::path& scratch) {
    auto o = scratch / "out.txt";
    std::string cmd = std::string(WC_WBUNDLE) + " " + args + " >" + o.string() + " 2>&1";
    int rc = std::system(cmd.c_str());
    auto b = wctest::ReadFile(o);
    out.assign(b.begin(), b.end());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A manifest of one template that is a parent chain `levels` deep.
std::string ChainManifest(std::uint32_t levels) {
    std::string root;
    for (std::uint32_t i = 0; i < levels; ++i) root += R"({"name": "n", "children": [)";
    for (std::uint32_t i = 0; i < levels; ++i) root += "]}";
    return R"({"bundles": [{"name": "chain", "assets": [{"name": "T", "type": "template", "root": )" + root + "}]}]}";
}

TEST(DeepTemplate, ToolMakesAndVerifiesAtTheLimitAndRefusesDeeperWithTheReason) {
    struct Case {
        std::uint32_t levels;
        int exit;
    };
    const Case cases[] = {{kMaxTemplateDepth, 0}, {kMaxTemplateDepth + 1, 1}, {10000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        wctest::TempDir dir;
        wctest::WriteText(dir.path() / "m.json", ChainManifest(c.levels));
        std::string out;
        const fs::path outDir = dir.path() / "out";
        EXPECT_EQ(RunTool("make " + (dir.path() / "m.json").string() + " " + outDir.string(), out, dir.path()), c.exit)
            << out;
        if (c.exit != 0) {
            EXPECT_NE(out.find(DepthReason(kMaxTemplateDepth + 1)), std::string::npos) << out.substr(0, 400);
            EXPECT_FALSE(fs::exists(outDir / "chain"));
            continue;
        }
        EXPECT_EQ(RunTool("verify " + (outDir / "chain").string(), out, dir.path()), 0) << out;
    }
    // A bundle written by hand past the limit (the tool would not make it).
    wctest::TempDir dir;
    wctest::WriteFile(dir.path() / "deep.bundle", ChainBundle(40000));
    std::string out;
    EXPECT_EQ(RunTool("verify " + (dir.path() / "deep.bundle").string(), out, dir.path()), 1) << out;
    EXPECT_NE(out.find(DepthReason(kMaxTemplateDepth + 1)), std::string::npos) << out;
}

}  // namespace
