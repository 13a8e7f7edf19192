// The skeleton asset reader: what the writer writes reads back, and damaged,
// truncated or forged assets are refused whole with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/skeletal/SkeletonCodec.h"
#include "tests/engine/skeletal/SkeletonFixture.h"

namespace skeltest {
namespace {

using namespace engine::skeletal;

// Runs the skeleton codec both ways by encoding a fixture skeleton and decoding either the
// untouched bytes or a damaged form of them. Damage goes in at two levels: some cases change the
// SkeletonData before encoding, so the bytes are well formed but their content breaks a rule,
// while others cut, overwrite or extend the finished bytes. A refusal is a null result together
// with a text in error, of which the forged cases match only a fragment. Each forged case starts
// from a new skeleton or a new copy of the bytes, so no damage carries over into the next.
TEST(SkeletonCodec, RoundTripKeepsEverything) {
    auto d = MakeSkeleton();
    // Slot 1 gets a dark colour while slot 0 is left alone, so a reader that mixed up the slots or
    // skipped the default would show below.
    d->slots[1].dark = {0.25f, 0.5f, 1, 1};
    // The clip sits in slot 0 and ends at slot 1; the lookup below finds it under the name "mask".
    d->skins[0].entries.push_back({0, ClipAttachment({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 1)});
    // A name is one per slot: the same one in another slot is another attachment.
    d->skins[0].entries.push_back({2, d->skins[0].entries[0].attachment});
    std::string error;
    auto back = DecodeSkeletonData(EncodeSkeletonData(*d), error);
    // Stops the test here on a null result, because everything after it dereferences back.
    ASSERT_NE(back, nullptr) << error;
    EXPECT_NE(back->skins[0].Find(2, "body"), nullptr);
    EXPECT_EQ(back->atlasName, "hero");
    ASSERT_EQ(back->bones.size(), 3u);
    EXPECT_EQ(back->bones[2].parent, 1);
    EXPECT_EQ(back->slots[1].blend, BlendMode::Additive);
    EXPECT_EQ(back->slots[1].dark.g, 0.5f);
    EXPECT_EQ(back->slots[0].dark.r, 0.0f) << "black unless given";
    ASSERT_EQ(back->skins.size(), 2u);
    const Attachment* hand = back->skins[0].Find(2, "hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->type, AttachmentType::Mesh);
    EXPECT_EQ(hand->triangles, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(back->events[0].stringValue, "left");
    const Attachment* clip = back->skins[0].Find(0, "mask");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->type, AttachmentType::Clipping);
    EXPECT_EQ(clip->endSlot, 1);
    EXPECT_EQ(clip->vertices.size(), 4u);
    const Animation* walk = back->FindAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->bones[0].values[1].x, 90);
    EXPECT_EQ(walk->drawOrder.orders[0], (std::vector<std::uint16_t>{2, 1, 0}));
    EXPECT_EQ(walk->events.times[0], 0.25f);
    // Encoding the result again covers whatever the writer stores, including the fields not looked
    // at above. A field the writer left out would not show here, which is why the single checks
    // are needed too.
    EXPECT_EQ(EncodeSkeletonData(*back), EncodeSkeletonData(*d));
}

TEST(SkeletonCodec, EveryTruncationIsRefused) {
    const auto bytes = EncodeSkeletonData(*MakeSkeleton());
    // n runs from the empty input to one byte short of the whole asset; the full length is left
    // out because it has to decode.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string error;
        // The span views the first n bytes without copying them. The assertion ends the loop at
        // the first length that is accepted and prints it.
        ASSERT_EQ(DecodeSkeletonData(std::span(bytes.data(), n), error), nullptr) << n;
        EXPECT_FALSE(error.empty());
    }
}

TEST(SkeletonCodec, ForgedContentIsRefusedNamingTheFault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        // A std::function rather than a plain function pointer, because the lambdas that capture
        // nan or inf do not convert to one.
        std::function<void(SkeletonData&)> forge;
        const char* expected;
    };
    // Each entry breaks one rule. The repeated draw order {0, 0, 1} still has three entries for
    // three slots, so a check of its length alone would miss that slot 2 is absent. In the polygon
    // that is not convex, (1, 1) lies inside the line from (4, 0) to (0, 4) and the outline turns
    // inward there; the points (0, 0), (1, 1), (2, 2) lie on one line and enclose nothing.
    const Case cases[] = {
        {"bones out of order", [](SkeletonData& d) { d.bones[1].parent = 2; }, "parent must be an earlier bone"},
        {"second root", [](SkeletonData& d) { d.bones[2].parent = -1; }, "parent must be an earlier bone"},
        {"slot on a missing bone", [](SkeletonData& d) { d.slots[0].bone = 7; }, "names a missing bone"},
        {"animation on a missing slot", [](SkeletonData& d) { d.animations[0].colors.push_back({9, {0}, {{1, 1, 1, 1}}}); },
         "names a missing slot"},
        {"animation on a missing bone", [](SkeletonData& d) { d.animations[0].bones[0].bone = 3; }, "names a missing bone"},
        {"NaN bone", [nan](SkeletonData& d) { d.bones[1].x = nan; }, "not finite"},
        {"infinite key", [inf](SkeletonData& d) { d.animations[0].bones[0].values[1].x = inf; }, "not finite"},
        {"key past the end", [](SkeletonData& d) { d.animations[0].events.times[0] = 2; }, "out of order or range"},
        {"keys out of order", [](SkeletonData& d) { d.animations[0].bones[0].times = {0, 0.7f, 0.6f}; },
         "out of order or range"},
        {"triangle past the vertices", [](SkeletonData& d) { d.skins[0].entries[2].attachment.triangles[2] = 3; },
         "triangle index past the vertices"},
        {"draw order repeating a slot", [](SkeletonData& d) { d.animations[0].drawOrder.orders[0] = {0, 0, 1}; },
         "every slot once"},
        {"event index forged", [](SkeletonData& d) { d.animations[0].events.events[0] = 5; }, "missing event"},
        {"setup attachment not in the default skin", [](SkeletonData& d) { d.slots[2].attachment = "claw"; },
         "not in the default skin"},
        {"unknown blend", [](SkeletonData& d) { d.slots[0].blend = static_cast<BlendMode>(7); }, "blend unknown"},
        {"dark colour past 1", [](SkeletonData& d) { d.slots[1].dark.b = 2; }, "colour out of 0..1"},
        {"NaN dark colour", [nan](SkeletonData& d) { d.slots[1].dark.r = nan; }, "colour out of 0..1"},
        {"clipping polygon not convex",
         [](SkeletonData& d) { d.skins[0].entries.push_back({0, ClipAttachment({{0, 0}, {4, 0}, {1, 1}, {0, 4}}, -1)}); },
         "not convex"},
        {"clipping polygon without area",
         [](SkeletonData& d) { d.skins[0].entries.push_back({0, ClipAttachment({{0, 0}, {1, 1}, {2, 2}}, -1)}); },
         "not convex"},
        {"bone name repeated", [](SkeletonData& d) { d.bones[2].name = "root"; }, "bones[2] 'root': name empty or repeated"},
        {"slot name repeated", [](SkeletonData& d) { d.slots[2].name = "arm"; }, "slots[2] 'arm': name empty or repeated"},
        {"attachment repeated in its slot",
         [](SkeletonData& d) { d.skins[0].entries.push_back({1, d.skins[0].entries[1].attachment}); },
         "skins[0] 'default' attachment 'arm': name empty or repeated"},
        {"event name repeated", [](SkeletonData& d) { d.events[1].name = "step"; }, "events[1]"},
        {"animation name repeated", [](SkeletonData& d) { d.animations[1].name = "walk"; },
         "animations[1] 'walk': name empty or repeated"},
        {"clipping to a missing slot",
         [](SkeletonData& d) { d.skins[0].entries.push_back({0, ClipAttachment({{0, 0}, {1, 0}, {0, 1}}, 9)}); },
         "end names a missing slot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The forging changes the skeleton in place, so every case needs its own.
        auto d = MakeSkeleton();
        c.forge(*d);
        std::string error;
        EXPECT_EQ(DecodeSkeletonData(EncodeSkeletonData(*d), error), nullptr);
        // Without this check a case would also pass when the asset is refused for some unrelated
        // reason.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(SkeletonCodec, ForgedCountsAndHeadersAreRefused) {
    // Not const, because the last check appends to it.
    auto bytes = EncodeSkeletonData(*MakeSkeleton());
    struct Case {
        const char* what;
        std::size_t at;
        // Bytes written over the asset from offset at on. The version {9, 0} is reported as 9, so
        // the low byte comes first; {0xFF, 0xFF} makes a bone count of 65535.
        std::vector<std::uint8_t> with;
        const char* expected;
    };
    // Offsets: magic 0, version 4, atlas name 6 (2 + 4), texture name 12 (2 + 4), bone count 18.
    const Case cases[] = {
        {"magic", 0, {'X'}, "magic"},
        {"version", 4, {9, 0}, "version 9"},
        {"bone count past the data", 18, {0xFF, 0xFF}, "bone count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto forged = bytes;
        // Overwrites in place and never grows the vector, so at plus the length of with must stay
        // inside the asset.
        std::copy(c.with.begin(), c.with.end(), forged.begin() + static_cast<std::ptrdiff_t>(c.at));
        std::string error;
        EXPECT_EQ(DecodeSkeletonData(forged, error), nullptr);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    // A complete asset with one byte more must be refused as well. This comes last because it
    // changes bytes itself.
    bytes.push_back(0);
    std::string error;
    EXPECT_EQ(DecodeSkeletonData(bytes, error), nullptr);
    EXPECT_NE(error.find("trailing"), std::string::npos);
}

}  // namespace
}  // namespace skeltest
