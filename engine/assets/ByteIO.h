#pragma once
// Little-endian byte writing and bounded reading for the bundle format.
// The reader never reads past its span: a short read sets a failure flag,
// returns zero values, and every later read fails too.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ByteWriter {
public:
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U16(std::uint16_t v) { Raw(&v, 2); }
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void I32(std::int32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Text with a 16-bit length (callers keep it within kMaxNameLength).
    void Str16(std::string_view s) {
        U16(static_cast<std::uint16_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    // Text or bytes with a 32-bit length.
    void Str32(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void Blob32(std::span<const std::uint8_t> b) {
        U32(static_cast<std::uint32_t>(b.size()));
        Bytes(b);
    }
    void PatchU32(std::size_t at, std::uint32_t v) { std::memcpy(out_.data() + at, &v, 4); }
    std::size_t size() const { return out_.size(); }
    std::vector<std::uint8_t>& bytes() { return out_; }

private:
    void Raw(const void* p, std::size_t n) {
        // The format is little-endian; every supported target is too.
        // Grown, then copied into: GCC 12 at -O3 misreads a small range
        // insert as an overflow.
        const std::size_t at = out_.size();
        out_.resize(at + n);
        std::memcpy(out_.data() + at, p, n);
    }
    std::vector<std::uint8_t> out_;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    bool ok() const { return ok_; }
    std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
    std::size_t position() const { return pos_; }
    bool AtEnd() const { return ok_ && pos_ == data_.size(); }
    void Fail() { ok_ = false; }

    std::uint8_t U8() {
        std::uint8_t v = 0;
        Raw(&v, 1);
        return v;
    }
    std::uint16_t U16() {
        std::uint16_t v = 0;
        Raw(&v, 2);
        return v;
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        Raw(&v, 4);
        return v;
    }
    std::int32_t I32() {
        std::int32_t v = 0;
        Raw(&v, 4);
        return v;
    }
    float F32() {
        float v = 0;
        Raw(&v, 4);
        return v;
    }
    // A 16-bit-length text of at most maxLength bytes.
    std::string Str16(std::size_t maxLength) {
        std::uint16_t n = U16();
        if (n > maxLength) ok_ = false;
        return Text(n);
    }
    std::string Str32() { return Text(U32()); }
    std::span<const std::uint8_t> Blob32() { return Take(U32()); }
    std::span<const std::uint8_t> Take(std::size_t n) {
        if (!ok_ || n > data_.size() - pos_) {
            ok_ = false;
            return {};
        }
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    // True when `count` items of `itemSize` bytes can still follow; fails
    // the reader otherwise, so a forged count never drives an allocation.
    bool CanHold(std::uint64_t count, std::uint64_t itemSize) {
        if (!ok_ || count * itemSize > data_.size() - pos_) ok_ = false;
        return ok_;
    }

private:
    std::string Text(std::size_t n) {
        auto s = Take(n);
        return std::string(s.begin(), s.end());
    }
    void Raw(void* p, std::size_t n) {
        auto s = Take(n);
        if (ok_) std::memcpy(p, s.data(), n);
    }
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace engine
