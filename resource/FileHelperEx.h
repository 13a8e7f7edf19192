#pragma once
// File access for resources and settings that exist twice: the packaged copy
// inside the application and an optional writable copy that updates and
// downloads put in the writable folder. Reads by relative path prefer the
// writable copy; writes go through a temporary file and a rename, so no reader
// ever sees half a file.
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wc {

using Bytes = std::vector<std::uint8_t>;

class FileHelperEx {
public:
    // Reader of packaged files by asset path (no leading slash); nothing when
    // the file is missing.
    using PackagedReader = std::function<std::optional<Bytes>(const std::string& assetPath)>;

    static FileHelperEx& Instance();

    // The writable copy of path (deciphered when it is a container and the
    // resource ciphers are on), else the packaged copy; nothing when neither
    // can be read.
    std::optional<Bytes> ReadFileByPath(std::string_view path);
    std::optional<Bytes> ReadAllBytes(std::string_view path) { return ReadFileByPath(path); }
    // ReadFileByPath as UTF-8 text; empty when nothing was read.
    std::string ReadAllText(std::string_view path);
    std::optional<Bytes> ReadAllBytesInStreamingAsset(std::string_view path);
    std::string ReadAllTextInStreamingAsset(std::string_view path);
    // Writes content to the writable copy of path, replacing it.
    void WriteAllText(std::string_view path, std::string_view content);

    // Writes buffer to the full path dst (trimmed), as a container when asked
    // and the resource ciphers are on. The caller's bytes are never changed.
    static bool WriteFile(std::span<const std::uint8_t> buffer, std::string_view dst, bool needEncrypt);
    // Copies stream to dst through buffer (a 4096-byte one when null). The
    // stream stays open.
    static bool WriteFile(std::istream& stream, std::string_view dst, Bytes* buffer);
    static bool CreateParentDirectory(std::string_view file);
    bool ExportFile(std::string_view source_path, std::string_view destination_path, bool needEncrypt);

    // Replaces the packaged-file reader (the desktop stand-in and tests read a
    // folder); an empty function restores the host activity's reader.
    static void SetPackagedReader(PackagedReader reader);

private:
    FileHelperEx() = default;
};

}  // namespace wc
