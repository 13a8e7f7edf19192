// Draws the demo hero's atlas "demo_hero.png" into argv[1]: four frames side
// by side (body, head, leg, arm), each a filled rounded shape on clear.
#include <cmath>
#include <fstream>
#include <string>

#include "engine/render/Texture.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    constexpr int kFrame = 32, kFrames = 4;
    engine::Texture2D atlas(kFrame * kFrames, kFrame);
    const engine::Color32 colours[kFrames] = {{70, 130, 200, 255}, {240, 200, 160, 255}, {60, 60, 90, 255},
                                              {220, 120, 60, 255}};
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) {
                // A rounded box: the corners fade out, a darker rim.
                const float dx = std::fabs(x + 0.5f - kFrame / 2.0f) - (kFrame / 2.0f - 6);
                const float dy = std::fabs(y + 0.5f - kFrame / 2.0f) - (kFrame / 2.0f - 6);
                const float d = std::hypot(std::fmax(dx, 0.0f), std::fmax(dy, 0.0f));
                engine::Color32 c = colours[f];
                if (d > 5.5f) c.a = 0;
                else if (d > 3.5f) c = {static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2),
                                        static_cast<std::uint8_t>(c.b / 2), 255};
                atlas.SetPixel32(f * kFrame + x, y, c);
            }
    const auto png = atlas.EncodeToPNG();
    std::ofstream(std::string(argv[1]) + "/demo_hero.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return 0;
}
