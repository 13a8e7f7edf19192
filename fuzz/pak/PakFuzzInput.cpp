/*
 * Drives the package reader and writer from one byte string, whose first byte modulo 3 picks the
 * path and whose rest is the payload. One path opens the payload as a package, one seals a fuzzed
 * index and its entry bytes before opening the result, and one builds a package from parsed
 * records and demands the same paths and bytes back. They share kSeed, so what is sealed here
 * opens under the same seed. Refusals and failed reads are fine on the first two paths; the round
 * trip alone aborts. SeedInputs has to lay out its bytes exactly as these parsers take them.
 */
#include "fuzz/pak/PakFuzzInput.h"

#include <cstdlib>
#include <string>

#include "native/pak/PakArchive.h"
#include "native/pak/PakWriter.h"

namespace pakfuzz {
namespace {

using namespace native::pak;

void ReadEverything(const PakArchive& archive) {
    std::vector<std::uint8_t> out;
    std::string error;
    // The result is dropped because a refused entry is an acceptable answer; the aim is only to
    // run the read path for each entry.
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) archive.Read(i, out, error);
}

void Raw(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto archive = PakArchive::OpenMemory(std::vector<std::uint8_t>(data, data + size), kSeed, error);
    if (archive) ReadEverything(*archive);
}

// A well-sealed package around a fuzzed index, so the index checks and the
// inflate path are reached past the authentication.
void Sealed(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return;
    // Two bytes, low first, reduced to at most 63 parts: 1, 0 and 65, 0 both give 1. The index
    // size is not reduced, so it is checked against the remaining bytes before the index is
    // copied.
    const std::uint32_t count = static_cast<std::uint32_t>(data[0] | (data[1] << 8)) % 64;
    const std::size_t indexSize = static_cast<std::size_t>(data[2] | (data[3] << 8));
    data += 4;
    size -= 4;
    if (indexSize > size) return;
    std::vector<std::uint8_t> index(data, data + indexSize);
    // The entry area: what follows, split into `count` nearly equal parts.
    std::string error;
    std::vector<std::vector<std::uint8_t>> parts;
    const std::uint8_t* rest = data + indexSize;
    std::size_t restSize = size - indexSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Dividing by the parts still to come uses up every byte: 10 bytes in 3 parts give 3, 3
        // and 4. The divisor ends at 1, and a count of 0 skips the loop, so it is never zero.
        std::size_t n = restSize / (count - i);
        parts.emplace_back(rest, rest + n);
        rest += n;
        restSize -= n;
    }
    const std::array<std::uint8_t, kSaltSize> salt{};
    // The count matches the number of parts, while the fuzzed index may describe something else;
    // that mismatch is left to the reader to judge.
    auto bytes = SealPackage(count, salt, index, parts, kSeed);
    auto archive = PakArchive::OpenMemory(std::move(bytes), kSeed, error);
    if (archive) ReadEverything(*archive);
}

void Writer(const std::uint8_t* data, std::size_t size) {
    std::vector<PakInput> inputs;
    std::size_t at = 0;
    while (at < size && inputs.size() < 64) {
        std::size_t pathLength = data[at++];
        // The 2 is the size field after the path, so both reads of it below stay inside the input.
        if (size - at < pathLength + 2) break;
        PakInput in;
        in.path.assign(reinterpret_cast<const char*>(data + at), pathLength);
        at += pathLength;
        std::size_t n = static_cast<std::size_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        // A size beyond the end is cut to what is left, so a truncated last record still becomes
        // an entry.
        n = std::min(n, size - at);
        in.bytes.assign(data + at, data + at + n);
        at += n;
        inputs.push_back(std::move(in));
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!BuildPackage(inputs, kSeed, bytes, error)) return;
    auto archive = PakArchive::OpenMemory(bytes, kSeed, error);
    if (!archive || archive->Entries().size() != inputs.size()) std::abort();
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Entries must keep the input order, since entry i is compared with input i.
        if (!archive->Read(i, out, error) || out != inputs[i].bytes || archive->Entries()[i].path != inputs[i].path)
            std::abort();
    }
}

}  // namespace

void RunOne(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    switch (data[0] % 3) {
        case RawPackage: Raw(data + 1, size - 1); break;
        case SealedIndex: Sealed(data + 1, size - 1); break;
        default: Writer(data + 1, size - 1); break;
    }
}

std::vector<std::vector<std::uint8_t>> SeedInputs() {
    std::vector<std::vector<std::uint8_t>> seeds;
    const std::string script = "function start() print('hello hello hello hello') end\n";
    std::vector<PakInput> inputs{{"lua_source/main.lua", std::vector<std::uint8_t>(script.begin(), script.end())},
                                 {"lua_source/e.lua", {}}};
    std::vector<std::uint8_t> package;
    std::string error;
    BuildPackage(inputs, kSeed, package, error);
    std::vector<std::uint8_t> raw{RawPackage};
    raw.insert(raw.end(), package.begin(), package.end());
    seeds.push_back(raw);

    IndexEntry e;
    e.path = "lua_source/a.lua";
    e.storedSize = e.originalSize = 4;
    auto index = EncodeIndex(std::vector<IndexEntry>{e});
    // Mode, count 1 and the index length, low bytes first as Sealed reads them. The four letters
    // added below are the only part and match the entry's stored size of 4.
    std::vector<std::uint8_t> sealed{SealedIndex, 1, 0, static_cast<std::uint8_t>(index.size()),
                                     static_cast<std::uint8_t>(index.size() >> 8)};
    sealed.insert(sealed.end(), index.begin(), index.end());
    sealed.insert(sealed.end(), {'a', 'b', 'c', 'd'});
    seeds.push_back(sealed);

    std::vector<std::uint8_t> writer{WriterInput};
    for (const auto& in : inputs) {
        // The path length has one byte, so a seed path must stay under 256 bytes;
        // "lua_source/main.lua" takes 19.
        writer.push_back(static_cast<std::uint8_t>(in.path.size()));
        writer.insert(writer.end(), in.path.begin(), in.path.end());
        writer.push_back(static_cast<std::uint8_t>(in.bytes.size()));
        writer.push_back(static_cast<std::uint8_t>(in.bytes.size() >> 8));
        writer.insert(writer.end(), in.bytes.begin(), in.bytes.end());
    }
    seeds.push_back(writer);
    return seeds;
}

}  // namespace pakfuzz
