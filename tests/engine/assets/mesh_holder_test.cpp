// The mesh holder of a static model's bundle: bone names in order and the
// template of the same bundle that carries the mesh; a damaged holder
// refuses the whole bundle naming the field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetCodec.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/ByteIO.h"
#include "engine/assets/MeshHolder.h"
#include "engine/assets/TemplateCodec.h"
#include "tests/engine/assets/AssetTestSupport.h"

namespace {

using namespace engine;
using Bytes = std::vector<std::uint8_t>;

// Packs the given payload as "meshHolder" next to a minimal template "crate" and returns the
// bundle's bytes. WriteBundle is expected to succeed for damaged payloads too, so a bad holder
// shows up only when the result goes through AssetBundle::Decode.
Bytes Bundle(Bytes holderPayload) {
    nlohmann::json tpl = {{"root", {{"name", "crate"}, {"children", {{{"name", "lid"}}}}}}};
    Bytes tplBytes;
    std::string field, error;
    // The template names no assets, so the lookup can say yes to anything.
    AssetLookup lookup = [](AssetType, const std::string&) { return true; };
    EXPECT_TRUE(EncodeTemplateJson(tpl, lookup, tplBytes, field, error)) << error;
    BundleContents c;
    c.name = "model/item/crate.mirel3d";
    // The holder comes first: it is read after the templates anyway.
    c.entries.push_back({"meshHolder", AssetType::MeshHolder, std::move(holderPayload)});
    c.entries.push_back({"crate", AssetType::GameObject, tplBytes});
    Bytes out;
    EXPECT_TRUE(WriteBundle(c, out, error)) << error;
    return out;
}

TEST(MeshHolderAsset, ReadsBonesInOrderAndItsTemplate) {
    std::string error;
    auto bundle = AssetBundle::Decode(Bundle(EncodeMeshHolder({"root", "lid", "root"}, "crate")), error);
    ASSERT_NE(bundle, nullptr) << error;
    auto holder = std::dynamic_pointer_cast<MeshHolder>(bundle->LoadAsset("meshHolder", AssetType::MeshHolder));
    ASSERT_NE(holder, nullptr);
    // "root" is listed twice on purpose of the check: the list is positional, so a repeated name
    // stays in place and is not merged.
    EXPECT_EQ(holder->BoneContent, (std::vector<std::string>{"root", "lid", "root"}));
    ASSERT_TRUE(holder->MeshContent);
    // Compares addresses: the holder must point at the very template the bundle hands out under
    // "crate", not at a copy of it.
    EXPECT_EQ(holder->MeshContent.get(), bundle->LoadAsset("crate", AssetType::GameObject).get());
    EXPECT_EQ(AssetTypeName(AssetType::MeshHolder), "meshholder");
}

TEST(MeshHolderAsset, ADamagedHolderIsRefusedNamingTheField) {
    ByteWriter hugeCount;
    // The payload is nothing but this count, so no name can follow it.
    hugeCount.U32(0x7fffffff);
    Bytes truncatedContent = EncodeMeshHolder({"root"}, "crate");
    // The template's name is the last thing in the payload; without its final 3 bytes the stored
    // text runs beyond the data.
    truncatedContent.resize(truncatedContent.size() - 3);
    Bytes trailing = EncodeMeshHolder({}, "crate");
    // One byte after an otherwise complete payload must be enough for a refusal.
    trailing.push_back(0);
    struct Case {
        const char* what;
        Bytes payload;
        const char* fault;
    };
    const Case cases[] = {
        {"bone count past the end", hugeCount.bytes(), "bones past the end"},
        {"empty bone name", EncodeMeshHolder({""}, "crate"), "bones[0] is empty"},
        {"content cut short", truncatedContent, "content past the end"},
        {"content not a template", EncodeMeshHolder({"root"}, "barrel"), "content 'barrel' is not a template"},
        {"trailing bytes", trailing, "payload has trailing bytes"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AssetBundle::Decode(Bundle(c.payload), error), nullptr) << c.what;
        // The fault is searched for as a part of the message, so text around it may change freely,
        // but the quoted wording may not.
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
