// Behaviour of the small asset kinds: WAVE probing, curve evaluation and
// manifest queries.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>

#include "engine/assets/AnimationClip.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/ByteIO.h"

namespace engine {

// Walks the chunks until a data chunk follows a format chunk. A default AudioInfo means the bytes
// are no usable WAVE file.
AudioInfo ProbeWave(std::span<const std::uint8_t> bytes) {
    AudioInfo info;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return info;
    ByteReader r(bytes.subspan(12));
    int channels = 0, frequency = 0, bits = 0, format = 0;
    bool haveFormat = false;
    while (r.remaining() >= 8) {
        auto id = r.Take(4);
        std::uint32_t size = r.U32();
        auto body = r.Take(size);
        if (!r.ok()) break;
        // The ok() test comes before this, so a last data chunk of odd size without its pad byte
        // is still accepted.
        if (size & 1u) r.Take(1);  // chunks are padded to even sizes
        if (std::memcmp(id.data(), "fmt ", 4) == 0 && size >= 16) {
            ByteReader f(body);
            format = f.U16();
            channels = f.U16();
            frequency = static_cast<int>(f.U32());
            // Byte rate and block alignment are skipped; the frame size is worked out from
            // channels and bits.
            f.U32();
            f.U16();
            bits = f.U16();
            haveFormat = true;
        } else if (std::memcmp(id.data(), "data", 4) == 0 && haveFormat) {
            if (format != 1 || channels < 1 || channels > 8 || frequency <= 0 || frequency > 384000 ||
                (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return AudioInfo{};
            info.encoding = AudioEncoding::PcmWave;
            info.channels = channels;
            info.frequency = frequency;
            // Counts samples per channel: 176400 bytes of 16-bit stereo give 176400 / (2 * 2) =
            // 44100.
            info.samples = static_cast<std::uint32_t>(size / (static_cast<std::uint32_t>(channels) * (bits / 8)));
            return info;
        }
    }
    return AudioInfo{};
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // For a time strictly between the first and last key this finds the first later key, so both
    // neighbours exist.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float t = (time - a.time) / dt;
    float t2 = t * t, t3 = t2 * t;
    // Cubic Hermite weights. Halfway they are 0.5, 0.125, 0.5 and -0.125; tangents are slopes per
    // unit of time, hence the factor dt.
    float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

// Keeps the keys sorted, as Evaluate's search needs. Adding 1.5 to keys at 0, 1 and 2 returns
// index 2; a duplicate or non-finite time returns -1.
int AnimationCurve::AddKey(Keyframe key) {
    if (!std::isfinite(key.time)) return -1;
    auto it = std::lower_bound(keys.begin(), keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != keys.end() && it->time == key.time) return -1;
    // Taken before the insert, which may invalidate the iterator.
    const auto at = it - keys.begin();
    keys.insert(it, key);
    return static_cast<int>(at);
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

std::vector<std::string> BundleManifest::GetDirectDependencies(std::string_view bundle) const {
    for (const auto& e : entries)
        if (e.name == bundle) return e.dependencies;
    return {};
}

// Lists dependencies before the bundles that need them: if A needs B and B needs C, the result for
// A is C, B.
std::vector<std::string> BundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    std::set<std::string> done;
    std::set<std::string> onPath{std::string(bundle)};
    std::function<void(std::string_view)> visit = [&](std::string_view name) {
        for (const auto& dep : GetDirectDependencies(name)) {
            // onPath stops a cycle from recursing forever; done keeps a shared dependency from
            // being listed twice.
            if (done.count(dep) || onPath.count(dep)) continue;
            onPath.insert(dep);
            visit(dep);
            onPath.erase(dep);
            done.insert(dep);
            out.push_back(dep);
        }
    };
    visit(bundle);
    return out;
}

}  // namespace engine
