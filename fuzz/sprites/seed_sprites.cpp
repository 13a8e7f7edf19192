// Seeds: the frame bundles the bundle target's seeds hold (two frames, one
// padding, one animation), the demo's atlas shape and a bundle whose
// animation runs past its frames, each with batches that add, animate,
// flash, shake, turn, mirror, move and remove sprites.
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetCodec.h"
#include "fuzz/sprites/SpriteInput.h"
#include "fuzz/world2d/BatchBytes.h"

namespace {

using w2dfuzz::Int;
using w2dfuzz::Num;

std::vector<std::uint8_t> Batch(std::initializer_list<double> values) {
    std::vector<std::uint8_t> out;
    for (double v : values) {
        if (v == static_cast<int>(v) && v >= -128 && v <= 127) Int(out, static_cast<int>(v));
        else Num(out, v);
    }
    out.push_back(0xFF);
    return out;
}

void Str(std::vector<std::uint8_t>& out, const std::string& s) {
    out.push_back(3);
    out.push_back(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<engine::FrameInfo> infos(3);
    infos[0].frames = {{0, 0, 1, 1}, {0, 0, 0.5f, 0.5f}};
    infos[0].padding = {{1, 1, 0, 0}};
    infos[0].names = {"run"};
    infos[0].animationList = {{0, 1, {8, 8}}};
    infos[1].frames = {{0.375f, 0.75f, 0.25f, 0.25f}, {0, 0.3125f, 0.3125f, 0.3125f}, {0.625f, 0.625f, 0.375f, 0.375f}};
    infos[1].padding = {{1, 1, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}};
    infos[1].names = {"gem", "twinkle", "circleshadow"};
    infos[1].animationList = {{0, 0, {0.45f, 0.45f}}, {0, 1, {0.5f, 0.5f}}, {2, 2, {0.5f, 0.25f}}};
    infos[2].frames = {{0, 0, 1, 1}};
    infos[2].names = {"run", "run", "far"};
    infos[2].animationList = {{0, 0, {1, 1}}, {0, 0, {1, 1}}, {0, 40, {1, 1}}};
    std::vector<std::vector<std::uint8_t>> seeds;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        std::vector<std::uint8_t> s;
        spritefuzz::PutFrames(s, static_cast<std::uint8_t>(i * 5), engine::EncodeFrameInfo(infos[i]));
        // Play an animation on sprite 1 with a report, then flash, shake,
        // turn, set the angle, mirror and move sprites 2..4.
        std::vector<std::uint8_t> play;
        Int(play, 1);
        Int(play, 0);
        Int(play, 1);
        Str(play, i == 2 ? "far" : infos[i].names[i == 1 ? 1 : 0]);
        play.push_back(4);
        Num(play, 1.5);
        Int(play, 7);
        play.push_back(0xFF);
        s.insert(s.end(), play.begin(), play.end());
        for (const auto& b : {Batch({6, 2, 2, 1, 1, 1, 0.8, 0.5, 2, 1, 3, 5, 3, 90, 6, 4, 300, 8, 2, -1, 10, 3, 2.5, -1.5}),
                              Batch({3, 3, 50, 1, 0, 0, 4, 2, 9, 4, true}),
                              Batch({2, 11, 1, true, 4, 50})})
            s.insert(s.end(), b.begin(), b.end());
        seeds.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
    }
    return 0;
}
