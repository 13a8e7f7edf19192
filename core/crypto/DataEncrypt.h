#pragma once
// The file cipher: a block cipher over little-endian 32-bit words driven by a
// 1280-word crypt table, a per-word key schedule and ciphertext feedback, plus
// the readers of the encrypted-file container that bundles, JSON texts and
// writable files share.
//
// Container layout (little-endian): int32 magic 8888, 4 reserved bytes
// (written as zero, never read), uint32 payload length, then the payload
// enciphered with the text key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/settings/Settings.h"

namespace engine {
class AssetBundle;
class AssetBundleCreateRequest;
}  // namespace engine

namespace wc {

// Fixed seeds of the two users that do not encipher with the text key. Writer
// and reader read the same setting, so a file written under one value is read
// back only under that value.
inline constexpr Setting kCfgFileSeed{"crypto.cfgfile_seed", "0x6D2B79F5"};
inline constexpr Setting kLogicDataSeed{"crypto.logic_data_seed", "0x3C6EF372"};

class DataEncrypt {
public:
    static constexpr std::int32_t kContainerMagic = 8888;
    static constexpr std::size_t kContainerHeaderSize = 12;
    // The container readers refuse stored payload lengths above this (the
    // largest file the readers accept at all).
    static constexpr std::uint32_t kMaxContainerPayload = 0x7FFFFFFFu - kContainerHeaderSize;

    // Builds the crypt table once; every cipher operation calls it first.
    static void InitCryptTable();
    static bool IsInit();
    static const std::array<std::uint32_t, 1280>& CryptTable();

    // Instance forms, called on `dataEncrypt` or any instance.
    void EncryptHashTableData(std::vector<std::uint8_t>& data, std::uint32_t seed) const;
    void DecryptHashTableData(std::vector<std::uint8_t>& data, std::uint32_t seed) const;

    // Static forms; dataLen is not used, the whole array is processed.
    static void EncryptDataAsWow(std::vector<std::uint8_t>& data, std::uint32_t dataLen, std::uint32_t seed);
    static void DecryptDataAsWow(std::vector<std::uint8_t>& data, std::uint32_t dataLen, std::uint32_t seed);

    // The cipher over any byte range: whole words change, the last
    // (size mod 4) bytes stay as they are.
    static void Encrypt(std::span<std::uint8_t> data, std::uint32_t seed);
    static void Decrypt(std::span<std::uint8_t> data, std::uint32_t seed);

    // Little-endian uint32 at startIndex; 0 with a log line on a bad argument.
    static std::uint32_t ToUInt32(const std::vector<std::uint8_t>* value, int startIndex);
    static std::array<std::uint8_t, 4> GetBytes(std::uint32_t value);

    // True when bytes is a container: at least 12 bytes, first int32 8888.
    static bool IsBufferEncrypt(std::span<const std::uint8_t> bytes);

    // With the resource ciphers on and fileBuffer a sound container: replaces
    // fileBuffer by its deciphered payload and returns true. Otherwise false
    // and fileBuffer untouched; a container whose stored length exceeds the
    // bytes present is refused with an error line.
    static bool LoadEncryptBufferFromMemory(std::vector<std::uint8_t>& fileBuffer);
    // The same for a file; false when the ciphers are off, the file cannot be
    // read, is not a container or is damaged.
    static bool LoadEncryptBufferByPath(const std::string& path, std::vector<std::uint8_t>& fileBuffer);

    // An asset bundle from the deciphered payload when the file is a sound
    // container and the ciphers are on, else the bundle read straight from
    // the file; null when neither gives a bundle.
    static std::shared_ptr<engine::AssetBundle> LoadBundleFromEncryptFile(const std::string& path);
    // The same across frames.
    static std::shared_ptr<engine::AssetBundleCreateRequest> LoadBundleFromEncryptFileAsync(const std::string& path);

    // A complete container (header and enciphered payload) for payload under
    // key: the one definition of the header for the writers.
    static std::vector<std::uint8_t> BuildContainer(std::span<const std::uint8_t> payload, std::uint32_t key);

    // Reads a seed setting: decimal or 0x-prefixed hexadecimal; an unreadable
    // value gives the built-in default (the value itself is never logged).
    static std::uint32_t SeedValue(const Setting& setting);

    static DataEncrypt dataEncrypt;
};

}  // namespace wc
