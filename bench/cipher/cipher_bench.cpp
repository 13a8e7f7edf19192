// File cipher and inflate throughput, each next to its baseline on the same
// buffer in the same run: memcpy for the cipher, zlib's uncompress for inflate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/crypto/DataDeflate.h"
#include "core/crypto/DataEncrypt.h"

namespace {

// The fixed seed gives the same bytes on every run, so results stay comparable; each byte is the
// low 8 bits of one 32-bit draw.
std::vector<std::uint8_t> Noise(std::size_t n) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

// Text-like data that compresses about as well as script sources do.
std::vector<std::uint8_t> TextLike(std::size_t n) {
    static const char* words[] = {"local ", "function ", "end\n", "return ", "self.", "value", " = ", "{ ", "}, ",
                                  "if ", "then\n", "nil", "true", "Cookies", "[\"key\"]", "123", "\t"};
    std::mt19937 rng(11);
    std::vector<std::uint8_t> v;
    v.reserve(n);
    while (v.size() < n) {
        // The divisor comes from the array itself, so words can be added or removed without
        // touching this line.
        const char* w = words[rng() % (sizeof(words) / sizeof(words[0]))];
        v.insert(v.end(), w, w + std::strlen(w));
    }
    // Whole words are appended, so the last one may overshoot: with n = 10 and 9 bytes held,
    // "function " makes 18, cut back to 10 here.
    v.resize(n);
    return v;
}

void BM_Memcpy(benchmark::State& state) {
    const auto src = Noise(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Lets the buffer's address escape, so that the clobber below counts as a read of it and
        // the copy can't be optimised away.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Encipher(benchmark::State& state) {
    auto data = Noise(static_cast<std::size_t>(state.range(0)));
    // Done before the loop so that table setup stays out of the timing.
    wc::DataEncrypt::InitCryptTable();
    for (auto _ : state) {
        // The buffer is not refilled between passes, which keeps the cost of a fresh copy out of
        // the figure.
        wc::DataEncrypt::Encrypt(data, 0x6D2B79F5u);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Decipher(benchmark::State& state) {
    // The input is plain noise rather than Encrypt's output; only speed is measured and the result
    // is not compared with anything.
    auto data = Noise(static_cast<std::size_t>(state.range(0)));
    wc::DataEncrypt::InitCryptTable();
    for (auto _ : state) {
        wc::DataEncrypt::Decrypt(data, 0x6D2B79F5u);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

struct Compressed {
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> z;
};

Compressed Make(std::size_t n) {
    Compressed c;
    c.raw = TextLike(n);
    // Worst-case size for n input bytes; compress takes len as the room available and overwrites
    // it with the bytes written, which the second resize trims to.
    uLongf len = compressBound(static_cast<uLong>(n));
    c.z.resize(len);
    compress(c.z.data(), &len, c.raw.data(), static_cast<uLong>(n));
    c.z.resize(len);
    return c;
}

void BM_ZlibUncompress(benchmark::State& state) {
    const auto c = Make(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(c.raw.size());
    for (auto _ : state) {
        // Reset on every pass, because uncompress replaces the capacity in len with the size it
        // produced.
        uLongf len = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &len, c.z.data(), static_cast<uLong>(c.z.size())) != Z_OK) state.SkipWithError("zlib");
        benchmark::ClobberMemory();
    }
    // Counts uncompressed bytes, as BM_Inflate does, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_Inflate(benchmark::State& state) {
    const auto c = Make(static_cast<std::size_t>(state.range(0)));
    std::vector<std::uint8_t> out(c.raw.size());
    for (auto _ : state) {
        // Gets the same zlib stream and an output buffer of exactly the raw size; a negative
        // return is taken as failure.
        if (wc::DataDeflate::Inflate(c.z, static_cast<int>(c.z.size()), out, static_cast<int>(out.size())) < 0)
            state.SkipWithError("inflate");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// Sizes are 64 KiB (64 << 10 = 65536) and 4 MiB (4 << 20 = 4194304), the same for each benchmark
// so that rows pair up.
BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_Encipher)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_Decipher)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_ZlibUncompress)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_Inflate)->Arg(64 << 10)->Arg(4 << 20);
