// The component placement stream: what the writer makes reads back, the
// other forms of the one shape (records given later by reference, nulls in
// runs, repeated names by reference), and every other stream refused whole.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "scene/ComponentPlacements.h"

namespace {

using wc::ComponentPlacements;
using wc::PrefabTransformInfoProto;
using Bytes = std::vector<std::uint8_t>;

// The name "tree" comes twice, so a round trip also covers a repeated name. The numbers are
// position x, y, z, then rotation with w first, then scale.
std::vector<PrefabTransformInfoProto> Sample() {
    return {{"tree", 1, 2, 3, 1, 0, 0, 0, 1, 1, 1}, {"rock", -4, 0.5f, 6, 0.7f, 0, 0.7f, 0, 2, 2, 2},
            {"tree", 7, 8, 9, 1, 0, 0, 0, 3, 3, 3}};
}

// Builds streams by hand, record by record.
struct Stream {
    Bytes b;
    // The builder methods return the stream itself, so a record can be written as one chain.
    Stream& U8(std::uint8_t v) { return b.push_back(v), *this; }
    // The lowest byte goes first: 1 becomes 01 00 00 00, and -1 becomes four bytes of FF. The cast
    // to unsigned makes the shifts work on the plain bit pattern.
    Stream& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    // A float is stored as its bit pattern: 1.0f is 3F800000 in hex and is written as 00 00 80 3F.
    Stream& F(float v) { return I32(std::bit_cast<std::int32_t>(v)); }
    // The length is written as a single byte, which is enough for the short names used here.
    Stream& Text(const std::string& s) {
        U8(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // The root id names the object the stream stands for. Its default of 1 is the id that Array
    // gives itself, so another value makes the root point elsewhere.
    Stream& Header(std::int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    // Array and Members both end with library id 2, which is why 2 is the default here.
    Stream& Library(std::int32_t id = 2) { return U8(12).I32(id).Text("MapTools"); }
    Stream& Array(std::int32_t length, const std::string& cls = "PrefabTransformInfoProto") {
        return U8(7).I32(1).U8(0).I32(1).I32(length).U8(4).Text(cls).I32(2);
    }
    // The default arguments give the accepted shape: one text member followed by ten
    // single-precision ones. A count of 10 drops the last name, and a primitive code of 6 declares
    // another number type, which the refusal cases use. The record's values are not written here
    // but have to follow.
    Stream& Members(std::int32_t id, std::int32_t count = 11, std::uint8_t primitive = 11) {
        U8(5).I32(id).Text("PrefabTransformInfoProto").I32(count);
        const char* names[] = {"name", "px", "py", "pz", "rw", "rx", "ry", "rz", "sx", "sy", "sz"};
        for (int i = 0; i < count; ++i) Text(i < 11 ? names[i] : "extra");
        U8(1);
        for (int i = 1; i < count; ++i) U8(0);
        for (int i = 1; i < count; ++i) U8(primitive);
        return I32(2);
    }
    // The values rise by one from the first, so each field can be recognised: Values(1) gives px =
    // 1, rw = 4 and sz = 10.
    Stream& Values(float first) {
        for (int i = 0; i < 10; ++i) F(first + static_cast<float>(i));
        return *this;
    }
};

TEST(Placements, WhatTheWriterMakesReadsBack) {
    // The empty list is a valid result of its own. The reader must return it as a list with no
    // entries, not as a failure.
    for (const auto& list : {Sample(), std::vector<PrefabTransformInfoProto>{}}) {
        std::string error;
        auto back = ComponentPlacements::Read(ComponentPlacements::Write(list), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, list);
    }
}

TEST(Placements, RecordsByReferenceNullRunsAndNameReferencesRead) {
    Stream s;
    // Five elements are announced, but the records below make just two of them real placements.
    s.Header().Library().Array(5);
    s.U8(9).I32(20);                                       // element 0: record 20, given later
    s.U8(13).U8(2);                                        // elements 1, 2: null
    s.Members(10).U8(6).I32(11).Text("tree").Values(1);    // element 3 inline
    s.U8(10);                                              // element 4: null
    // This record comes after the last element and fills element 0. It takes its member list from
    // record 10 and its name from text 11, so both have to stand earlier in the stream.
    s.U8(1).I32(20).I32(10).U8(9).I32(11).Values(100);     // record 20, name by reference
    s.U8(11);
    std::string error;
    auto list = ComponentPlacements::Read(s.b, error);
    ASSERT_TRUE(list) << error;
    // Null elements leave no entry behind. The order is that of the elements, not of the records:
    // element 0 comes first although its data was written last, so its px is 100 and element 3
    // follows with 1.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "tree");
    EXPECT_EQ((*list)[0].px, 100);
    EXPECT_EQ((*list)[0].sz, 109);
    EXPECT_EQ((*list)[1].px, 1);
    EXPECT_EQ((*list)[1].rw, 4);
}

TEST(Placements, EveryPrefixOfAStreamIsRefused) {
    const Bytes full = ComponentPlacements::Write(Sample());
    // The loop begins with no bytes at all and stops one short of the full stream, which is the
    // one length that must be accepted.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::string error;
        EXPECT_FALSE(ComponentPlacements::Read(std::span(full.data(), n), error)) << n;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Placements, AnyOtherShapeIsRefusedWhole) {
    // Each stream made here starts with a correct header and library, so the edit supplies just
    // the part that differs.
    auto one = [](auto&& edit) {
        Stream s;
        s.Header().Library();
        edit(s);
        return s.b;
    };
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // The third column is a piece of the expected message. It proves that a stream was refused for
    // the intended reason and not for some other difference on the way.
    const Case cases[] = {
        {"another class", one([](Stream& s) { s.Array(1, "Other").U8(10).U8(11); }), "class 'Other'"},
        {"ten members", one([](Stream& s) { s.Array(1).Members(3, 10).U8(10).Values(0).U8(11); }), "eleven members"},
        {"double members", one([](Stream& s) { s.Array(1).Members(3, 11, 6).U8(10).Values(0).U8(11); }), "single-precision"},
        {"not a finite number", one([&](Stream& s) { s.Array(1).Members(3).U8(10).F(nan).Values(0).U8(11); }), "finite"},
        {"trailing byte", one([](Stream& s) { s.Array(1).U8(10).U8(11).U8(0); }), "follow the end"},
        {"second library", one([](Stream& s) { s.Library(5).Array(1).U8(10).U8(11); }), "second library"},
        {"root is not the array", [] {
             // This one is built without the helper, which writes a header with root 1. Here the
             // root is 7, while the array still has id 1.
             Stream s;
             s.Header(7).Library().Array(1).U8(10).U8(11);
             return s.b;
         }(), "root is not the array"},
        {"too long", one([](Stream& s) { s.Array(70000); }), "length is out of bounds"},
        {"nulls past the end", one([](Stream& s) { s.Array(2).U8(13).U8(3).U8(11); }), "does not fit"},
        {"repeated id", one([](Stream& s) { s.Array(1).Members(1).U8(10).Values(0).U8(11); }), "given twice"},
        {"id of an earlier record repeated",
         one([](Stream& s) { s.Array(2).Members(3).U8(10).Values(0).U8(1).I32(3).I32(3).U8(10).Values(0).U8(11); }),
         "object id 3 is given twice"},
        {"one id used twice below others",
         one([](Stream& s) {
             // Both records with id 5 come after the higher id 9, so comparing with the highest id
             // so far would not find the repeat. The reader has to know all the ids already given.
             s.Array(3).Members(9).U8(10).Values(0);
             s.U8(1).I32(5).I32(9).U8(10).Values(0).U8(1).I32(5).I32(9).U8(10).Values(0).U8(11);
         }),
         "object id 5 is given twice"},
        {"reference never given", one([](Stream& s) { s.Array(1).U8(9).I32(30).U8(11); }), "never gives"},
        {"unknown name reference", one([](Stream& s) { s.Array(1).Members(3).U8(9).I32(44).Values(0).U8(11); }),
         "comes nowhere before"},
        {"another record kind", one([](Stream& s) { s.Array(1).U8(16).U8(11); }), "not an array element"},
        {"unknown member list", one([](Stream& s) { s.Array(1).U8(1).I32(3).I32(9).U8(10).Values(0).U8(11); }),
         "unknown member list"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ComponentPlacements::Read(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// Whichever of the ten values is not finite, the error names the byte just
// after it, whole record in the stream or cut short after that value.
TEST(Placements, ANonFiniteValueIsReportedAtItsOwnByte) {
    for (int bad = 0; bad < 10; ++bad)
        for (bool cut : {false, true}) {
            Stream s;
            s.Header().Library().Array(1).Members(3).U8(10);
            for (int i = 0; i < 10; ++i) s.F(i == bad ? INFINITY : 1.0f);
            // This is the offset just after the bad value, found by stepping back over the floats
            // behind it. With bad = 0 nine values follow, so it lies 36 bytes before the end, and
            // with bad = 9 it is the end itself.
            const std::size_t end = s.b.size() - 4 * (9 - bad);
            // Cutting here removes all that follows the bad value. The same message is still
            // expected, so each value has to be checked as it is read, before the missing rest is
            // noticed.
            if (cut) s.b.resize(end);
            else s.U8(11);
            std::string error;
            EXPECT_FALSE(ComponentPlacements::Read(s.b, error));
            EXPECT_NE(error.find("finite number (at byte " + std::to_string(end) + ")"), std::string::npos)
                << bad << " " << cut << ": " << error;
        }
}

TEST(Placements, OnlyPlainNamesAreSafe) {
    for (const char* name : {"tree", "Tree_01", "a.b"}) EXPECT_TRUE(ComponentPlacements::IsSafeName(name)) << name;
    // A single dot inside a name is accepted, but two in a row are refused even in the middle.
    // Both kinds of slash, the empty name and a control character such as the tab are refused too.
    for (const char* name : {"", "..", "a/b", "a\\b", "x..y", "tab\there"})
        EXPECT_FALSE(ComponentPlacements::IsSafeName(name)) << name;
}

}  // namespace
