/*
 * Turns a list of placements, each a name and ten floats, into a stream of binary records and
 * back. Read runs a PlacementParser once over the bytes; it draws checked primitives from a
 * Reader, takes the library before the array and loose records after it, and at the end moves
 * those records into the slots the array held open for them. The first failure ends the read with
 * a message and no partial list. Write produces one fixed form of the same layout through a
 * Writer, giving the member list once and a repeated name as a reference to its first string.
 */
#include "scene/ComponentPlacements.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

namespace wc {
namespace {

// Record kinds of the format that this shape uses.
enum : std::uint8_t {
    kHeader = 0,
    kClassWithId = 1,
    kClassWithMembersAndTypes = 5,
    kObjectString = 6,
    kBinaryArray = 7,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kLibrary = 12,
    kNullMultiple256 = 13,
    kNullMultiple = 14,
};
enum : std::uint8_t { kTypePrimitive = 0, kTypeString = 1, kTypeClass = 4 };
enum : std::uint8_t { kPrimitiveSingle = 11 };
// The name comes first, then ten floats. Record and Write both depend on this exact order, with rw
// ahead of rx.
constexpr int kMembers = 11;
// Written into the stream by Write. When reading, the member names are only stepped over, so
// members are matched by position.
constexpr const char* kMemberNames[kMembers] = {"name", "px", "py", "pz", "rw", "rx", "ry", "rz", "sx", "sy", "sz"};

// A forward-only cursor over the bytes. Each read returns false on failure after recording the
// reason, so callers chain reads with || and leave at the first false.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}

    bool U8(std::uint8_t& v) {
        if (pos_ >= b_.size()) return Fail("the stream ends early");
        v = b_[pos_++];
        return true;
    }
    // The position never passes the size, so the subtraction cannot wrap around.
    bool I32(std::int32_t& v) {
        if (b_.size() - pos_ < 4) return Fail("the stream ends early");
        v = static_cast<std::int32_t>(Load32(pos_));
        pos_ += 4;
        return true;
    }
    bool F32(float& v) {
        std::int32_t i = 0;
        if (!I32(i)) return false;
        v = std::bit_cast<float>(i);
        // Infinities and NaN are refused here. The position already stands after the value, and
        // the reported byte counts from there.
        if (!std::isfinite(v)) return Fail("a placement value is not a finite number");
        return true;
    }
    // Floats in stream order: one bounds check and one finiteness test for
    // the lot; the first bad value fails at its own byte, as reading them
    // one by one would.
    template <class... F>
    bool Floats(F&... out) {
        constexpr std::size_t n = sizeof...(F);
        // Too few bytes for all of them: reading singly finds whichever comes first, a value that
        // is not finite or the end of the data, and && stops there.
        if (b_.size() - pos_ < 4 * n) return (F32(out) && ...);
        std::uint32_t bad = 0;
        std::size_t at = pos_;
        int i = 0;
        auto one = [&](float& v) {
            const std::uint32_t u = Load32(at);
            v = std::bit_cast<float>(u);
            // An exponent of all ones means infinity or NaN. Value i sets bit i, so the 32-bit
            // mask allows at most 32 values in a call; the records use ten.
            bad |= static_cast<std::uint32_t>((u & 0x7F800000u) == 0x7F800000u) << i++;
            at += 4;
        };
        (one(out), ...);
        if (bad) {
            // The lowest set bit is the first bad value. If the third is bad, bit 2 is set and the
            // position moves 4 * 3 = 12 bytes, just past it, where F32 would have stopped.
            pos_ += 4 * (static_cast<std::size_t>(std::countr_zero(bad)) + 1);
            return Fail("a placement value is not a finite number");
        }
        pos_ = at;
        return true;
    }
    // A length-prefixed UTF-8 text of at most max bytes.
    bool Text(std::string& out, std::size_t max) {
        std::uint32_t length = 0;
        // Seven bits a byte, lowest group first, the high bit meaning that more follow. Bytes AC
        // 02 give 44 + (2 << 7) = 300.
        for (int shift = 0;; shift += 7) {
            std::uint8_t byte = 0;
            if (!U8(byte)) return false;
            // The fifth byte may add only three bits, which keeps the length within 31 bits. The
            // test also refuses a continuation bit there, so the loop ends after five bytes at
            // most.
            if (shift == 28 && byte > 0x07) return Fail("a text length is malformed");
            length |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        // Both length checks come before the copy, so a false length in the stream cannot cause a
        // large allocation or a read past the end.
        if (length > max) return Fail("a text is longer than " + std::to_string(max) + " bytes");
        if (b_.size() - pos_ < length) return Fail("the stream ends early");
        out.assign(reinterpret_cast<const char*>(b_.data() + pos_), length);
        pos_ += length;
        return true;
    }
    // A new object id: positive; that none repeats is checked once at the
    // end (UniqueIds), which keeps the read free of a node per id. Writers
    // hand out ids in rising order: an id above all before it is new, so
    // only the few that are not need a look.
    bool NewId(std::int32_t& id) {
        if (!I32(id)) return false;
        // Zero is thereby free to mean "none yet" in library_, classInfo_ and maxId_.
        if (id <= 0) return Fail("an object id is not positive");
        if (id > maxId_) {
            rising_.push_back(id);
            maxId_ = id;
        } else {
            others_.push_back(id);
        }
        return true;
    }
    // Valid only after the last NewId. Rising ids cannot repeat among themselves, so a repeat lies
    // either within the others or between the two lists. Ids 1, 2, 5, 4, 5 leave 1, 2, 5 rising
    // and 4, 5 as others; no neighbours are equal, but 5 is then found among the rising ones.
    bool UniqueIds() {
        std::sort(others_.begin(), others_.end());
        auto twice = std::adjacent_find(others_.begin(), others_.end());
        if (twice == others_.end())
            twice = std::find_if(others_.begin(), others_.end(),
                                 [&](std::int32_t id) { return std::binary_search(rising_.begin(), rising_.end(), id); });
        if (twice != others_.end()) return Fail("object id " + std::to_string(*twice) + " is given twice");
        return true;
    }
    // Out of line: the reads that may fail stay small enough to inline.
    [[gnu::cold, gnu::noinline]] bool Fail(std::string why) {
        // Only the first reason is kept, with the position at that moment. The false result lets
        // callers write "return Fail(...)".
        if (error_.empty()) error_ = std::move(why) + " (at byte " + std::to_string(pos_) + ")";
        return false;
    }
    bool AtEnd() const { return pos_ == b_.size(); }
    const std::string& error() const { return error_; }

private:
    // Reads four little-endian bytes at any alignment. It checks no bounds, so the caller must
    // have made sure that four bytes are there.
    std::uint32_t Load32(std::size_t at) const {
        std::uint32_t u = 0;
        std::memcpy(&u, b_.data() + at, 4);
        if constexpr (std::endian::native == std::endian::big) u = __builtin_bswap32(u);
        return u;
    }

    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    // Ids above every earlier one (rising, so sorted) and the rest.
    std::vector<std::int32_t> rising_, others_;
    std::int32_t maxId_ = 0;
    std::string error_;
};

// Accepts the bare class name or one qualified with a dot before it. For a class K, "a.K" matches
// and "aK" does not. The size test ensures that there is a character before the suffix to look at.
bool IsClassName(std::string_view name) {
    const std::string_view want = ComponentPlacements::kClassName;
    if (name == want) return true;
    return name.size() > want.size() && name.ends_with(want) && name[name.size() - want.size() - 1] == '.';
}

// Holds the state of a single parse. Run moves the results out, so an instance serves for one
// stream only.
class PlacementParser {
public:
    explicit PlacementParser(std::span<const std::uint8_t> bytes) : r_(bytes) {}

    std::optional<std::vector<PrefabTransformInfoProto>> Run(std::string& error) {
        if (!Parse()) {
            error = r_.error();
            return std::nullopt;
        }
        // Records given later take the places the array kept for them.
        for (const auto& [index, ref] : refs_) {
            auto it = later_.find(ref);
            // Checked only now because a record may follow the array at any point up to the end
            // marker.
            if (it == later_.end()) {
                error = "the array refers to record " + std::to_string(ref) + ", which the stream never gives";
                return std::nullopt;
            }
            // Moving is fine since no record id is referred to twice: the array refuses a second
            // reference to it.
            out_[index] = std::move(it->second);
        }
        // A member is not moved by a plain return, so the move is spelled out to avoid copying the
        // list.
        return std::move(out_);
    }

private:
    // Reads the whole stream: header, then records until the end marker. Returning true means that
    // no bytes are left over and no id repeats; whether every reference was met is left to Run.
    bool Parse() {
        std::uint8_t kind = 0;
        std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
        if (!r_.U8(kind)) return false;
        if (kind != kHeader) return r_.Fail("the stream does not start with its header");
        // The root id is compared with the array's id later. The header id is read only to get
        // past it.
        if (!r_.I32(rootId) || !r_.I32(headerId) || !r_.I32(major) || !r_.I32(minor)) return false;
        if (major != 1 || minor != 0) return r_.Fail("the format version is not 1.0");
        bool haveArray = false;
        for (;;) {
            if (!r_.U8(kind)) return false;
            switch (kind) {
                case kLibrary: {
                    std::int32_t id = 0;
                    std::string name;
                    // The array and the member list must both name this one library, and the array
                    // checks it at once, so the library record has to come first.
                    if (library_ != 0) return r_.Fail("the stream names a second library");
                    if (!r_.NewId(id) || !r_.Text(name, ComponentPlacements::kMaxStringBytes)) return false;
                    library_ = id;
                    break;
                }
                case kBinaryArray:
                    if (haveArray) return r_.Fail("the stream holds a second array");
                    if (!Array(rootId)) return false;
                    haveArray = true;
                    break;
                case kClassWithMembersAndTypes:
                case kClassWithId: {
                    if (!haveArray) return r_.Fail("a record comes before the array");
                    PrefabTransformInfoProto p;
                    std::int32_t id = 0;
                    if (!Record(kind, p, id)) return false;
                    // Only a record that the array still waits for is accepted. Erasing the id
                    // means a second record under it fails here, so the emplace below always
                    // inserts.
                    if (!wanted_.erase(id)) return r_.Fail("record " + std::to_string(id) + " is not in the array");
                    later_.emplace(id, std::move(p));
                    break;
                }
                case kMessageEnd:
                    if (!haveArray) return r_.Fail("the stream holds no array");
                    if (!r_.AtEnd()) return r_.Fail("bytes follow the end of the stream");
                    // Ids are tested for repeats only here, once the last one has been read.
                    return r_.UniqueIds();
                default: return r_.Fail("record kind " + std::to_string(kind) + " is not part of a placement list");
            }
        }
    }

    // Reads the array's head and its elements. A null run counts for several elements, so the loop
    // follows the array positions covered and not the records read.
    bool Array(std::int32_t rootId) {
        std::int32_t id = 0, rank = 0, length = 0, library = 0;
        std::uint8_t arrayType = 0, elementType = 0;
        std::string className;
        if (!r_.NewId(id)) return false;
        if (id != rootId) return r_.Fail("the root is not the array");
        if (!r_.U8(arrayType) || !r_.I32(rank)) return false;
        if (arrayType != 0 || rank != 1) return r_.Fail("the array is not one-dimensional");
        if (!r_.I32(length)) return false;
        // The sign is tested before the cast, and both bounds before the reserve, so the memory
        // set aside has a fixed limit.
        if (length < 0 || static_cast<std::size_t>(length) > ComponentPlacements::kMaxPlacements)
            return r_.Fail("the array length is out of bounds");
        if (!r_.U8(elementType)) return false;
        if (elementType != kTypeClass) return r_.Fail("the array does not hold class records");
        if (!r_.Text(className, ComponentPlacements::kMaxStringBytes) || !r_.I32(library)) return false;
        if (!IsClassName(className)) return r_.Fail("the array holds class '" + className + "'");
        if (!KnownLibrary(library)) return false;
        // The placements go straight into the list in array order: nulls
        // take no place, a record given later a default one until then.
        out_.reserve(static_cast<std::size_t>(length));
        // Array positions used so far, nulls included, so this can run ahead of out_.size().
        std::size_t elements = 0;
        while (elements < static_cast<std::size_t>(length)) {
            std::uint8_t kind = 0;
            if (!r_.U8(kind)) return false;
            const std::size_t left = static_cast<std::size_t>(length) - elements;
            switch (kind) {
                case kObjectNull: ++elements; break;
                case kNullMultiple256:
                case kNullMultiple: {
                    std::int32_t count = 0;
                    if (kind == kNullMultiple256) {
                        std::uint8_t c = 0;
                        if (!r_.U8(c)) return false;
                        count = c;
                    } else if (!r_.I32(count)) {
                        return false;
                    }
                    // A run must cover at least one position and may not go beyond the array's
                    // end. With length 10 and 7 positions used, a run of 3 fits and a run of 4
                    // fails.
                    if (count < 1 || static_cast<std::size_t>(count) > left)
                        return r_.Fail("a run of nulls does not fit the array");
                    elements += static_cast<std::size_t>(count);
                    break;
                }
                case kMemberReference: {
                    std::int32_t ref = 0;
                    if (!r_.I32(ref)) return false;
                    if (!wanted_.insert(ref).second) return r_.Fail("the array refers to record " + std::to_string(ref) + " twice");
                    // The size before the append is the index of the slot added next. After two
                    // leading nulls a reference gets index 0, not 2, because nulls are dropped
                    // from the list.
                    refs_.emplace_back(out_.size(), ref);
                    out_.emplace_back();
                    ++elements;
                    break;
                }
                case kClassWithMembersAndTypes:
                case kClassWithId: {
                    std::int32_t recordId = 0;
                    // Record fills the new element in place. It must not add to out_ itself, as
                    // growth could invalidate the reference it was given.
                    if (!Record(kind, out_.emplace_back(), recordId)) return false;
                    ++elements;
                    break;
                }
                default: return r_.Fail("record kind " + std::to_string(kind) + " is not an array element here");
            }
        }
        return true;
    }

    bool KnownLibrary(std::int32_t id) {
        if (library_ == 0 || id != library_) return r_.Fail("a class names library " + std::to_string(id) + ", which the stream does not give");
        return true;
    }

    // Reads one placement in either form. The first record carries the full member list, and later
    // ones name that record's id instead. Both forms then continue with the same eleven values.
    bool Record(std::uint8_t kind, PrefabTransformInfoProto& p, std::int32_t& id) {
        if (!r_.NewId(id)) return false;
        if (kind == kClassWithId) {
            std::int32_t metadata = 0;
            if (!r_.I32(metadata)) return false;
            // The second test rejects a metadata id of 0 while no list has been given, which would
            // otherwise equal the initial classInfo_.
            if (metadata != classInfo_ || classInfo_ == 0) return r_.Fail("a record refers to an unknown member list");
        } else {
            if (classInfo_ != 0) return r_.Fail("the member list is given twice");
            std::string name;
            std::int32_t count = 0, library = 0;
            if (!r_.Text(name, ComponentPlacements::kMaxStringBytes) || !r_.I32(count)) return false;
            if (!IsClassName(name)) return r_.Fail("a record of class '" + name + "'");
            if (count != kMembers) return r_.Fail("the class does not have eleven members");
            for (int i = 0; i < kMembers; ++i)
                if (!r_.Text(name, ComponentPlacements::kMaxStringBytes)) return false;
            std::uint8_t types[kMembers];
            // All eleven type codes come first, followed by one extra byte for each of the ten
            // numeric members. The string has no extra byte, so the second loop starts at 1.
            for (auto& t : types)
                if (!r_.U8(t)) return false;
            if (types[0] != kTypeString) return r_.Fail("the first member is not a string");
            for (int i = 1; i < kMembers; ++i)
                if (types[i] != kTypePrimitive) return r_.Fail("member " + std::to_string(i) + " is not a number");
            for (int i = 1; i < kMembers; ++i) {
                std::uint8_t primitive = 0;
                if (!r_.U8(primitive)) return false;
                if (primitive != kPrimitiveSingle) return r_.Fail("member " + std::to_string(i) + " is not single-precision");
            }
            if (!r_.I32(library) || !KnownLibrary(library)) return false;
            // Set only after every check on the list has passed. Later records must refer to this
            // id.
            classInfo_ = id;
        }
        if (!Name(p.name)) return false;
        return r_.Floats(p.px, p.py, p.pz, p.rw, p.rx, p.ry, p.rz, p.sx, p.sy, p.sz);
    }

    // A name is null, a new string or a reference to an earlier string. Null becomes an empty
    // name, so the two cannot be told apart afterwards.
    bool Name(std::string& out) {
        std::uint8_t kind = 0;
        if (!r_.U8(kind)) return false;
        if (kind == kObjectNull) {
            out.clear();
            return true;
        }
        if (kind == kObjectString) {
            std::int32_t id = 0;
            if (!r_.NewId(id) || !r_.Text(out, ComponentPlacements::kMaxStringBytes)) return false;
            // Ids come rising from writers: then this is an append.
            auto at = std::lower_bound(strings_.begin(), strings_.end(), id, ById);
            // Inserting at the lower bound keeps the list sorted for the search below. With 4 and
            // 6 present, 5 goes between them.
            strings_.emplace(at, id, out);
            return true;
        }
        if (kind == kMemberReference) {
            std::int32_t ref = 0;
            if (!r_.I32(ref)) return false;
            auto it = std::lower_bound(strings_.begin(), strings_.end(), ref, ById);
            // The lower bound may land on the next larger id, hence the equality test. Only
            // strings already read can be found, so a reference to a later one fails.
            if (it == strings_.end() || it->first != ref) return r_.Fail("a name refers to string " + std::to_string(ref) + ", which comes nowhere before");
            out = it->second;
            return true;
        }
        return r_.Fail("the name member is not a string");
    }

    Reader r_;
    std::int32_t library_ = 0;
    std::int32_t classInfo_ = 0;
    std::vector<PrefabTransformInfoProto> out_;
    // (place in out_, record id) of the records given later.
    std::vector<std::pair<std::size_t, std::int32_t>> refs_;
    // Ids the array refers to whose records have not come yet.
    std::set<std::int32_t> wanted_;
    std::map<std::int32_t, PrefabTransformInfoProto> later_;
    // The strings given so far by id, sorted (ids are unique: a repeat
    // fails the stream at its end).
    std::vector<std::pair<std::int32_t, std::string>> strings_;
    static bool ById(const std::pair<std::int32_t, std::string>& s, std::int32_t id) { return s.first < id; }
};

// Appends primitives to a byte buffer in the encodings the Reader takes apart.
class Writer {
public:
    void U8(std::uint8_t v) { out.push_back(v); }
    void I32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        // Lowest byte first whatever the machine's byte order: 300 becomes 2C 01 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void F32(float v) { I32(std::bit_cast<std::int32_t>(v)); }
    void Text(std::string_view s) {
        auto n = static_cast<std::uint32_t>(s.size());
        // The body runs at least once, so an empty text still gets its single zero length byte.
        do {
            std::uint8_t byte = n & 0x7F;
            n >>= 7;
            if (n) byte |= 0x80;
            out.push_back(byte);
        } while (n);
        out.insert(out.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> out;
};

}  // namespace

std::optional<std::vector<PrefabTransformInfoProto>> ComponentPlacements::Read(std::span<const std::uint8_t> bytes,
                                                                              std::string& error) {
    return PlacementParser(bytes).Run(error);
}

std::vector<std::uint8_t> ComponentPlacements::Write(const std::vector<PrefabTransformInfoProto>& list,
                                                     const std::string& library) {
    Writer w;
    constexpr std::int32_t kArrayId = 1, kLibraryId = 2;
    w.U8(kHeader);
    w.I32(kArrayId);
    // Read accepts any value in this header field; the 1 and 0 that follow are the version it
    // insists on.
    w.I32(-1);
    w.I32(1);
    w.I32(0);
    w.U8(kLibrary);
    w.I32(kLibraryId);
    w.Text(library);
    w.U8(kBinaryArray);
    w.I32(kArrayId);
    w.U8(0);
    w.I32(1);
    w.I32(static_cast<std::int32_t>(list.size()));
    w.U8(kTypeClass);
    w.Text(kClassName);
    w.I32(kLibraryId);
    // Records and strings draw from the same counter, above the array's 1 and the library's 2. For
    // two placements with the same name, the first record is 3 and its string 4; the second record
    // is 5 and refers to 3 for its members and to 4 for its name.
    std::int32_t nextId = 3, classInfo = 0;
    std::unordered_map<std::string, std::int32_t> strings;
    for (const PrefabTransformInfoProto& p : list) {
        const std::int32_t id = nextId++;
        // The member list goes out with the first placement only, since the parser refuses a
        // second one. An empty list writes no member list at all.
        if (classInfo == 0) {
            w.U8(kClassWithMembersAndTypes);
            w.I32(id);
            w.Text(kClassName);
            w.I32(kMembers);
            for (const char* m : kMemberNames) w.Text(m);
            w.U8(kTypeString);
            for (int i = 1; i < kMembers; ++i) w.U8(kTypePrimitive);
            for (int i = 1; i < kMembers; ++i) w.U8(kPrimitiveSingle);
            w.I32(kLibraryId);
            classInfo = id;
        } else {
            w.U8(kClassWithId);
            w.I32(id);
            w.I32(classInfo);
        }
        if (auto it = strings.find(p.name); it != strings.end()) {
            w.U8(kMemberReference);
            w.I32(it->second);
        } else {
            const std::int32_t sid = nextId++;
            // Remembered so that a later equal name becomes a reference. The string is always
            // written before any reference to it, as the parser requires.
            strings.emplace(p.name, sid);
            w.U8(kObjectString);
            w.I32(sid);
            w.Text(p.name);
        }
        for (float v : {p.px, p.py, p.pz, p.rw, p.rx, p.ry, p.rz, p.sx, p.sy, p.sz}) w.F32(v);
    }
    w.U8(kMessageEnd);
    return std::move(w.out);
}

// Tells whether a name is non-empty and free of slashes, backslashes, control characters and two
// dots in a row. The dots are refused anywhere, so "a..b" fails as well.
bool ComponentPlacements::IsSafeName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values and refused by
    // the c < 0x20 test.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace wc
