// Writes the pictures of the demo's image bundle into a folder: the sprite
// atlas (a nine-slice frame, a gem, a disc for the cooldown, a star), the
// framed background texture, four icons, the digit glyphs of the floating
// numbers (ten cells of 8 x 16 in a row, drawn as bars), and twelve small
// runes for the runtime icon atlas, and the fire effect's spark. The bundle's manifest, sprite list and
// window template sit beside this file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "engine/render/Texture.h"

namespace {

using engine::Color32;
using engine::Texture2D;

std::uint8_t Byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Paints the rectangle (x, y, w, h) of `t` (y from the top) with `f`, which
// gets coordinates in 0..1 across the rectangle and answers a colour.
void Paint(Texture2D& t, int x, int y, int w, int h, const std::function<Color32(double, double)>& f) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) t.SetPixel32(x + i, y + j, f((i + 0.5) / w, (j + 0.5) / h));
}

// A framed panel: a light rim `rim` pixels wide around a dark inside.
Color32 Framed(double u, double v, int size, int rim, Color32 edge, Color32 inside) {
    const double px = u * size, py = v * size;
    const double d = std::min({px, py, size - px, size - py});
    if (d < 1) return {edge.r, edge.g, edge.b, 120};
    if (d < rim) return edge;
    const double shade = 0.85 + 0.15 * v;
    return {Byte(inside.r * shade), Byte(inside.g * shade), Byte(inside.b * shade), inside.a};
}

Color32 Disc(double u, double v, Color32 c) {
    const double r = std::hypot(u - 0.5, v - 0.5) * 2;
    if (r > 1) return {0, 0, 0, 0};
    return {c.r, c.g, c.b, Byte(c.a * std::min(1.0, (1 - r) * 12))};
}

bool Write(const std::string& path, const Texture2D& t) {
    auto png = t.EncodeToPNG();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    constexpr double kPi = 3.14159265358979323846;

    Texture2D atlas(128, 128);
    Paint(atlas, 0, 0, 128, 128, [](double, double) { return Color32{0, 0, 0, 0}; });
    // "frame" (0, 0, 48, 48), borders 12.
    Paint(atlas, 0, 0, 48, 48, [](double u, double v) {
        return Framed(u, v, 48, 10, {236, 196, 96, 255}, {38, 44, 78, 235});
    });
    // "gem" (48, 0, 32, 32): a diamond shading from cyan to blue.
    Paint(atlas, 48, 0, 32, 32, [](double u, double v) {
        const double d = std::abs(u - 0.5) + std::abs(v - 0.5);
        if (d > 0.5) return Color32{0, 0, 0, 0};
        return Color32{Byte(60 + 180 * (1 - v)), Byte(200 - 80 * u), 250, 255};
    });
    // "disc" (80, 0, 48, 48): the cooldown's shade.
    Paint(atlas, 80, 0, 48, 48, [](double u, double v) { return Disc(u, v, {10, 10, 20, 190}); });
    // "star" (0, 48, 40, 40): five points.
    Paint(atlas, 0, 48, 40, 40, [&](double u, double v) {
        const double x = u - 0.5, y = 0.5 - v, r = std::hypot(x, y) * 2, a = std::atan2(y, x);
        const double edge = 0.55 + 0.45 * std::pow(std::abs(std::cos(2.5 * (a - kPi / 2))), 3);
        if (r > edge) return Color32{0, 0, 0, 0};
        return Color32{255, Byte(230 - 90 * r), 60, 255};
    });

    Texture2D frame(64, 64);
    Paint(frame, 0, 0, 64, 64, [](double u, double v) {
        Color32 inside{Byte(40 + 60 * u), Byte(70 + 40 * v), Byte(110 + 60 * (1 - u)), 255};
        return Framed(u, v, 64, 14, {210, 170, 80, 255}, inside);
    });

    const Color32 tints[4] = {{230, 80, 70, 255}, {90, 200, 110, 255}, {80, 140, 240, 255}, {240, 200, 70, 255}};
    bool ok = Write(dir + "/atlas.png", atlas) && Write(dir + "/frame_bg.png", frame);
    for (int i = 0; i < 4; ++i) {
        Texture2D icon(64, 64);
        Paint(icon, 0, 0, 64, 64, [&](double u, double v) {
            const double r = std::hypot(u - 0.5, v - 0.5) * 2;
            if (r > 1) return Color32{0, 0, 0, 0};
            const double ring = (i % 2 == 0) ? std::cos(r * 9) * 0.2 + 0.8 : 1 - 0.4 * r;
            const Color32 c = tints[i];
            return Color32{Byte(c.r * ring), Byte(c.g * ring), Byte(c.b * ring), Byte(255 * std::min(1.0, (1 - r) * 16))};
        });
        ok = ok && Write(dir + "/icon_" + std::to_string(i) + ".png", icon);
    }
    // "rune_0".."rune_11" (32 x 32): a diamond or a ring in twelve hues, one
    // texture each, packed together at run time.
    for (int i = 0; i < 12; ++i) {
        const double hue = i / 12.0 * 2 * kPi;
        const Color32 c{Byte(140 + 110 * std::cos(hue)), Byte(140 + 110 * std::cos(hue - 2 * kPi / 3)),
                        Byte(140 + 110 * std::cos(hue + 2 * kPi / 3)), 255};
        Texture2D rune(32, 32);
        Paint(rune, 0, 0, 32, 32, [&](double u, double v) {
            const double d = (i % 2 == 0) ? std::abs(u - 0.5) + std::abs(v - 0.5) : std::hypot(u - 0.5, v - 0.5);
            const double edge = (i % 2 == 0) ? 0.5 : 0.48;
            if (d > edge || (i % 2 == 1 && d < 0.22)) return Color32{0, 0, 0, 0};
            const double shade = 1.1 - 0.5 * v;
            return Color32{Byte(c.r * shade), Byte(c.g * shade), Byte(c.b * shade), 255};
        });
        ok = ok && Write(dir + "/rune_" + std::to_string(i) + ".png", rune);
    }
    // Digits as seven bars, the highest bit first: top, upper left, upper
    // right, middle, lower left, lower right, bottom.
    const int bars[10] = {0b1110111, 0b0010010, 0b1011101, 0b1011011, 0b0111010,
                          0b1101011, 0b1101111, 0b1010010, 0b1111111, 0b1111011};
    Texture2D digits(80, 16);
    Paint(digits, 0, 0, 80, 16, [](double, double) { return Color32{0, 0, 0, 0}; });
    for (int d = 0; d < 10; ++d) {
        const int x = d * 8;
        auto bar = [&](int bit, int bx, int by, int bw, int bh) {
            if (bars[d] & (1 << (6 - bit)))
                Paint(digits, x + bx, by, bw, bh, [](double, double) { return Color32{255, 255, 255, 255}; });
        };
        bar(0, 1, 1, 6, 2);
        bar(1, 1, 1, 2, 7);
        bar(2, 5, 1, 2, 7);
        bar(3, 1, 7, 6, 2);
        bar(4, 1, 7, 2, 8);
        bar(5, 5, 7, 2, 8);
        bar(6, 1, 13, 6, 2);
    }
    ok = ok && Write(dir + "/digits.png", digits);
    // "demo_spark": the fire's particle, a warm glow fading to its rim
    // (drawn additively, so only its light counts).
    Texture2D spark(32, 32);
    Paint(spark, 0, 0, 32, 32, [](double u, double v) {
        const double r = std::min(1.0, std::hypot(u - 0.5, v - 0.5) * 2);
        const double glow = std::pow(1 - r, 1.6);
        return Color32{255, Byte(120 + 135 * glow * glow), Byte(40 + 120 * glow * glow * glow), Byte(255 * glow)};
    });
    ok = ok && Write(dir + "/demo_spark.png", spark);
    return ok ? 0 : 1;
}
