#pragma once
// A fixed-layout record read from the first bytes of an array (the map data
// file header, for one). The record type spells out its layout: trivially
// copyable, fields in file order, no padding the file does not have.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace wc {

class StructOperateHelper {
public:
    template <class T>
    static std::optional<T> ByteToStruct(std::span<const std::uint8_t> bytes) {
        static_assert(std::is_trivially_copyable_v<T>, "ByteToStruct needs a fixed-layout record");
        if (bytes.size() < sizeof(T)) return std::nullopt;
        T record;
        std::memcpy(&record, bytes.data(), sizeof(T));
        return record;
    }
};

}  // namespace wc
