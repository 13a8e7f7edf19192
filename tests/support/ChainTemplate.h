#pragma once
// A template payload (bundle format, docs/formats/bundle.md) that is one
// parent chain `levels` deep, objects without components: what the tests
// and the bundle fuzz target's seeds use to reach the depth limit and pass
// it, which the bundle tool would refuse to write. Numbered objects are
// named "n0" (the root) ... "n{levels-1}"; otherwise each is "n" with an
// empty tag, the smallest object the format holds.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/ByteIO.h"

namespace wctest {

inline std::vector<std::uint8_t> ChainTemplate(std::uint32_t levels, bool numbered = true) {
    engine::ByteWriter w;
    w.U32(levels);
    for (std::uint32_t i = 0; i < levels; ++i) {
        w.Str16(numbered ? "n" + std::to_string(i) : std::string("n"));
        w.Str16(numbered ? "Untagged" : "");
        w.I32(0);
        w.U8(1);
        w.I32(static_cast<std::int32_t>(i) - 1);
        for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f}) w.F32(f);
        w.U16(0);
    }
    return std::move(w.bytes());
}

}  // namespace wctest
