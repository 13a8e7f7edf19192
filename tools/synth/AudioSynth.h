#pragma once
// Sound files made from samples, for our tools, tests, benchmarks, fuzz
// seeds and the demo's content: RIFF/WAVE (8, 16, 24-bit integer or 32-bit
// float PCM) and Ogg Vorbis through the reference encoder.
#include <cstdint>
#include <vector>

namespace wc::synth {

// Interleaved samples in -1..1 (clamped) as a WAVE file; `floatSamples`
// writes 32-bit float PCM, otherwise `bits` (8, 16 or 24) integer PCM.
std::vector<std::uint8_t> Wave(const std::vector<float>& samples, int channels, int rate, int bits = 16,
                               bool floatSamples = false);
// Mono samples as an Ogg Vorbis file; empty when the encoder refuses the rate.
std::vector<std::uint8_t> Vorbis(const std::vector<float>& samples, int rate, float quality = 0.4f);
// `frames` frames of a sine of `frequency` Hz at `amplitude`, the same on
// every channel (interleaved).
std::vector<float> Sine(double frequency, int frames, int rate, double amplitude = 0.5, int channels = 1);

}  // namespace wc::synth
