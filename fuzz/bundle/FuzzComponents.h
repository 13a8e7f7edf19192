/*
 * Defines a component for fuzzing and ties each of its members to a field name and a default in
 * the component registry. The fuzz target registers it once before its first load, and the seed
 * writer before it encodes templates, so both know it by the same name.
 */
#pragma once
// A component with one field of every kind, so fuzzed templates reach
// every field reader.
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"

namespace wcfuzz {

class FuzzGadget : public engine::Cloneable<FuzzGadget, engine::Component> {
public:
    // The values skip 1, so a reader that confuses an enum's number with its position in the name
    // list gives a wrong result for B.
    enum class Mode { A = 0, B = 2 };
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    engine::Vector2 v2;
    engine::Vector3 v3;
    engine::Vector4 v4;
    engine::Color tint;
    Mode mode = Mode::A;
    std::vector<std::string> names;
    std::shared_ptr<engine::Texture2D> texture;
    engine::Ref<engine::Transform> place;
};

// Each default repeats the member's initializer, so the two should change together. A new member
// needs its own line here before templates can set it.
inline void RegisterFuzzComponents() {
    using engine::Describe;
    engine::ComponentRegistry::Register(Describe<FuzzGadget>("FuzzGadget")
                                            .Field("flag", &FuzzGadget::flag, false)
                                            .Field("count", &FuzzGadget::count, 0)
                                            .Field("speed", &FuzzGadget::speed, 0.0f)
                                            .Field("label", &FuzzGadget::label, std::string())
                                            .Field("v2", &FuzzGadget::v2, engine::Vector2{})
                                            .Field("v3", &FuzzGadget::v3, engine::Vector3{})
                                            .Field("v4", &FuzzGadget::v4, engine::Vector4{})
                                            .Field("tint", &FuzzGadget::tint, engine::Color{})
                                            .Enum("mode", &FuzzGadget::mode, FuzzGadget::Mode::A,
                                                  {{"A", FuzzGadget::Mode::A}, {"B", FuzzGadget::Mode::B}})
                                            .Field("names", &FuzzGadget::names, std::vector<std::string>{})
                                            .AssetField("texture", &FuzzGadget::texture)
                                            .ObjectField("place", &FuzzGadget::place));
}

}  // namespace wcfuzz
