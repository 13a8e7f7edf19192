#include "net/Protocal.h"

#include <lua.hpp>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>
#include <type_traits>

#include "core/log/ZLog.h"
#include "engine/app/Application.h"
#include "engine/time/Time.h"
#include "net/NetManager.h"
#include "script/LuaScriptMgr.h"

static_assert(std::endian::native == std::endian::little, "the codec stores fields in host byte order");

namespace wc {

std::int32_t Protocal::g_read_msg_type = 0;
std::int32_t Protocal::g_read_msg_length = 0;
std::vector<std::uint8_t> Protocal::g_read_msg(Protocal::kBufferSize);
std::int32_t Protocal::g_cur_read_length = 0;
std::int32_t Protocal::m_read_msg_end = Protocal::kBufferSize;
std::vector<std::uint8_t> Protocal::g_write_msg(Protocal::kBufferSize);
std::uint32_t Protocal::g_write_msg_type = 0;
std::int32_t Protocal::g_cur_write_length = 0;
std::int32_t Protocal::g_write_msg_length = 0;
std::int32_t Protocal::m_write_index = 0;
std::int8_t Protocal::m_reader_SByte = 0;
std::uint8_t Protocal::m_reader_byte = 0;
std::int16_t Protocal::m_reader_Int16 = 0;
std::uint16_t Protocal::m_reader_UInt16 = 0;
std::int32_t Protocal::m_reader_Int32 = 0;
std::uint32_t Protocal::m_reader_Uint32 = 0;
std::int64_t Protocal::m_reader_Int64 = 0;
std::uint64_t Protocal::m_reader_Uint64 = 0;
float Protocal::m_reader_float = 0;
double Protocal::m_reader_double = 0;
std::string Protocal::m_reader_string;
std::array<std::uint8_t, 16> Protocal::m_reader_byte16{};
std::array<std::uint8_t, 32> Protocal::m_reader_byte32{};
std::array<std::uint8_t, 64> Protocal::m_reader_byte64{};
std::array<std::uint8_t, 128> Protocal::m_reader_byte128{};
std::array<std::uint8_t, 256> Protocal::m_reader_byte256{};
std::array<std::uint8_t, 512> Protocal::m_reader_byte512{};
std::array<std::uint8_t, 1024> Protocal::m_reader_byte1024{};
std::int32_t Protocal::m_read_string_len1 = 0;
std::int32_t Protocal::m_read_string_len2 = 0;
std::int32_t Protocal::g_gs_id = 0;
std::string Protocal::g_cur_savefile_path;
std::string Protocal::g_cur_savefile_format = "tmp";
std::string Protocal::m_align_string_fmt;
bool Protocal::m_is_check_protocol_align = false;

namespace {

// Fixed text fields above 1024 bytes.
std::vector<std::uint8_t> g_largeScratch;

// Names of received file blobs already handed out in the current frame.
std::int64_t g_lastBlobStamp = -1;
std::int32_t g_blobSequence = 0;

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const fs::path temp = fs::path(path + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            ZLog::LogError("WriteFile error : {0}", path);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        ZLog::LogError("WriteFile error : {0}", path);
        return false;
    }
    return true;
}

bool IsNumberCode(char c) {
    switch (c) {
    case 'c': case 'C': case 'h': case 'H': case 'i': case 'I': case 'l': case 'L': case 'f': case 'd':
        return true;
    default:
        return false;
    }
}

std::size_t CodeWidth(char c) {
    switch (c) {
    case 'c': case 'C': return 1;
    case 'h': case 'H': return 2;
    case 'i': case 'I': case 'f': return 4;
    default: return 8;
    }
}

bool Fits(std::int32_t pos, std::size_t width, std::size_t size) {
    return pos >= 0 && static_cast<std::size_t>(pos) <= size && width <= size - static_cast<std::size_t>(pos);
}

std::string PastEnd(std::size_t width, std::int32_t pos, const char* which, std::size_t size) {
    return FormatText("a field of {0} bytes at {1} passes the end of the {2}-byte {3} buffer", width, pos, size, which);
}

// Where reads stop: the end of the current message, never past the buffer.
std::size_t ReadEnd() {
    const auto end = static_cast<std::size_t>(std::max<std::int32_t>(Protocal::m_read_msg_end, 0));
    return std::min(end, Protocal::g_read_msg.size());
}

std::string PastMessage(std::size_t width, std::int32_t pos, std::size_t end) {
    return FormatText("a field of {0} bytes at {1} passes the end of the {2}-byte message", width, pos, end);
}

template <class T> T Load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T> void Store(std::uint8_t* p, T v) { std::memcpy(p, &v, sizeof(T)); }

// Truncation toward zero that saturates at the limits of T instead of being
// undefined for numbers out of range; NaN gives 0.
template <class T> T Truncate(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // 2^bits for the upper limit: the largest value of a 64-bit type is not a double.
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (v <= lo) return std::numeric_limits<T>::min();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Truncate for 32-bit T with the in-range case first: both ends are exact
// doubles, so one compare of |v - mid| finds it (false for NaN).
template <class T> inline T Truncate32(double v) {
    static_assert(sizeof(T) == 4);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (std::fabs(v - (lo + hi) / 2) <= (hi - lo) / 2) [[likely]]
        return static_cast<T>(v);
    return Truncate<T>(v);
}

// Encodes a script number into the field of `code` at p.
[[gnu::always_inline]] inline void EncodeNumber(char code, double v, std::uint8_t* p) {
    switch (code) {
    case 'c': case 'C': p[0] = static_cast<std::uint8_t>(Truncate32<std::int32_t>(v)); break;
    case 'h': case 'H': Store(p, static_cast<std::uint16_t>(Truncate32<std::int32_t>(v))); break;
    case 'i': Store(p, Truncate32<std::int32_t>(v)); break;
    case 'I':
        if (v >= 0) Store(p, Truncate32<std::uint32_t>(v));
        else Store(p, Truncate32<std::int32_t>(v));
        break;
    case 'l': Store(p, Truncate<std::int64_t>(v)); break;
    case 'L':
        if (v >= 0) Store(p, Truncate<std::uint64_t>(v));
        else Store(p, Truncate<std::int64_t>(v));
        break;
    case 'f': Store(p, static_cast<float>(v)); break;
    default: Store(p, v); break;
    }
}

// Decodes the field of `code` at p and keeps it in the matching m_reader_ field.
[[gnu::always_inline]] inline double DecodeNumber(char code, const std::uint8_t* p) {
    switch (code) {
    case 'c': return Protocal::m_reader_SByte = Load<std::int8_t>(p);
    case 'C': return Protocal::m_reader_byte = p[0];
    case 'h': return Protocal::m_reader_Int16 = Load<std::int16_t>(p);
    case 'H': return Protocal::m_reader_UInt16 = Load<std::uint16_t>(p);
    case 'i': return Protocal::m_reader_Int32 = Load<std::int32_t>(p);
    case 'I': return Protocal::m_reader_Uint32 = Load<std::uint32_t>(p);
    case 'l': return static_cast<double>(Protocal::m_reader_Int64 = Load<std::int64_t>(p));
    case 'L': return static_cast<double>(Protocal::m_reader_Uint64 = Load<std::uint64_t>(p));
    case 'f': return Protocal::m_reader_float = Load<float>(p);
    default: return Protocal::m_reader_double = Load<double>(p);
    }
}

std::string ArgumentError(lua_State* L, int idx, const char* expected) {
    const char* got = idx > lua_gettop(L) ? "no value" : lua_typename(L, lua_type(L, idx));
    return FormatText("argument {0} is {1}, {2} expected", idx, got, expected);
}

// The stack index of the current argument of a stack writer.
int ArgIndex() { return Protocal::m_write_index + 2; }

bool WriteNumberFromStack(lua_State* L, char code, std::string& err) {
    const int idx = ArgIndex();
    // lua_tonumber gives exactly 0 for what is not a number, so only a 0
    // needs the second look.
    const double v = L && idx <= lua_gettop(L) ? lua_tonumber(L, idx) : 0;
    if (!L || idx > lua_gettop(L) || (v == 0 && !lua_isnumber(L, idx))) {
        err = L ? ArgumentError(L, idx, "number") : "no Lua state";
        return false;
    }
    const std::size_t width = CodeWidth(code);
    auto& buf = Protocal::g_write_msg;
    if (!Fits(Protocal::g_cur_write_length, width, buf.size())) {
        err = PastEnd(width, Protocal::g_cur_write_length, "send", buf.size());
        return false;
    }
    EncodeNumber(code, v, buf.data() + Protocal::g_cur_write_length);
    Protocal::g_cur_write_length += static_cast<std::int32_t>(width);
    return true;
}

// Writes the sN field from raw bytes; `copied` tells whether they fitted.
bool WriteTextField(const char* bytes, std::size_t length, std::int64_t N, bool& copied, std::string& err) {
    auto& buf = Protocal::g_write_msg;
    if (N < 0 || static_cast<std::uint64_t>(N) > buf.size() ||
        !Fits(Protocal::g_cur_write_length, static_cast<std::size_t>(N), buf.size())) {
        err = PastEnd(static_cast<std::size_t>(N < 0 ? 0 : N), Protocal::g_cur_write_length, "send", buf.size());
        return false;
    }
    std::uint8_t* field = buf.data() + Protocal::g_cur_write_length;
    std::memset(field, 0, static_cast<std::size_t>(N));
    copied = length <= static_cast<std::size_t>(N);
    if (copied && length > 0) std::memcpy(field, bytes, length);
    Protocal::g_cur_write_length += static_cast<std::int32_t>(N);
    return true;
}

bool WriteStringFromStack(lua_State* L, std::int64_t N, bool& copied, std::string& err) {
    const int idx = ArgIndex();
    const int type = L && idx <= lua_gettop(L) ? lua_type(L, idx) : LUA_TNONE;
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        err = L ? ArgumentError(L, idx, "string") : "no Lua state";
        return false;
    }
    std::size_t length = 0;
    const char* bytes = lua_tolstring(L, idx, &length);
    return WriteTextField(bytes, length, N, copied, err);
}

bool SafeRelativeFolder(const std::string& text);

bool WriteFileFromStack(lua_State* L, std::string& err) {
    const int idx = ArgIndex();
    const int type = L && idx <= lua_gettop(L) ? lua_type(L, idx) : LUA_TNONE;
    if (type != LUA_TSTRING && type != LUA_TNUMBER) {
        err = L ? ArgumentError(L, idx, "string") : "no Lua state";
        return false;
    }
    std::size_t nameLength = 0;
    const char* nameBytes = lua_tolstring(L, idx, &nameLength);
    if (nameLength == 0) return true;
    // The name comes from the scripts and the file's bytes go to the server:
    // only files below the writable folder are sent.
    const std::string name(nameBytes, nameLength);
    if (!SafeRelativeFolder(name)) {
        err = "the file name " + name + " leaves the data folder";
        return false;
    }
    const std::string path = engine::Application::persistentDataPath + "/" + std::string(nameBytes, nameLength);
    auto& buf = Protocal::g_write_msg;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        if (!Fits(Protocal::g_cur_write_length, 4, buf.size())) {
            err = PastEnd(4, Protocal::g_cur_write_length, "send", buf.size());
            return false;
        }
        Store(buf.data() + Protocal::g_cur_write_length, std::int32_t{0});
        Protocal::g_cur_write_length += 4;
        return true;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        err = "cannot read file " + path;
        return false;
    }
    if (size > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()) - 4 ||
        !Fits(Protocal::g_cur_write_length, 4 + static_cast<std::size_t>(size), buf.size())) {
        err = PastEnd(4 + static_cast<std::size_t>(size), Protocal::g_cur_write_length, "send", buf.size());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::uint8_t* p = buf.data() + Protocal::g_cur_write_length;
    if (!in || !in.read(reinterpret_cast<char*>(p + 4), static_cast<std::streamsize>(size))) {
        std::memset(p, 0, 4 + static_cast<std::size_t>(size));
        err = "cannot read file " + path;
        return false;
    }
    Store(p, static_cast<std::int32_t>(size));
    Protocal::g_cur_write_length += 4 + static_cast<std::int32_t>(size);
    return true;
}

// The script's stack trace through its "traceback" function, the stack left as it was.
std::string Traceback(lua_State* L) {
    // Without a state of the caller's, the script manager's own reading,
    // which an error raised inside the traceback cannot make recurse.
    if (!L) return LuaScriptMgr::mInstance ? LuaScriptMgr::GetInstance().lua->Traceback() : std::string();
    const int top = lua_gettop(L);
    std::string text;
    if (lua_checkstack(L, 3)) {
        // A raw look-up: scripts that guard their globals with an erroring
        // __index must not turn an error line into a second error.
        lua_pushstring(L, "traceback");
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1)) {
            lua_pushstring(L, "");
            if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) text = lua_tostring(L, -1);
        }
    }
    lua_settop(L, top);
    return text;
}

void LogWriteFailure(const char* which, const std::string& err, const std::string& trace) {
    const std::string format = std::string("Protocal {2}  ") + which + " error : {0} \n lua {1}";
    ZLog::LogError(format, err, trace, Protocal::g_write_msg_type);
}

void LogFormatError() { ZLog::Log("ERROR: pwrite_fmt param s has error format"); }

// Reads the decimal length after an 's' at fmt[i]; i ends after the digits.
std::int64_t ParseLength(std::string_view fmt, std::size_t& i) {
    std::int64_t n = 0;
    while (i < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[i]))) {
        if (n <= Protocal::kBufferSize) n = n * 10 + (fmt[i] - '0');
        ++i;
    }
    return n;
}

// Free stack slots already made sure of by the running ReadFMT; one
// lua_checkstack call covers many fields.
int g_stackRoom = 0;

bool MakeRoom(lua_State* L, std::string& err) {
    if (g_stackRoom > 0) {
        --g_stackRoom;
        return true;
    }
    if (lua_checkstack(L, 32)) {
        g_stackRoom = 31;
        return true;
    }
    if (lua_checkstack(L, 1)) return true;
    err = "the Lua stack is full";
    return false;
}

bool ReadNumberToStack(lua_State* L, char code, std::string& err) {
    const std::size_t width = CodeWidth(code);
    const auto& buf = Protocal::g_read_msg;
    const std::size_t end = ReadEnd();
    if (!Fits(Protocal::g_read_msg_length, width, end)) {
        err = PastMessage(width, Protocal::g_read_msg_length, end);
        return false;
    }
    if (!MakeRoom(L, err)) return false;
    lua_pushnumber(L, DecodeNumber(code, buf.data() + Protocal::g_read_msg_length));
    Protocal::g_read_msg_length += static_cast<std::int32_t>(width);
    return true;
}

bool ReadTextToStack(lua_State* L, std::int64_t N, std::string& err) {
    const auto& buf = Protocal::g_read_msg;
    const std::size_t end = ReadEnd();
    if (N < 0 || static_cast<std::uint64_t>(N) > end ||
        !Fits(Protocal::g_read_msg_length, static_cast<std::size_t>(N), end)) {
        err = PastMessage(static_cast<std::size_t>(N < 0 ? 0 : N), Protocal::g_read_msg_length, end);
        return false;
    }
    if (!MakeRoom(L, err)) return false;
    auto scratch = Protocal::GetByteArray(static_cast<std::int32_t>(N));
    // The text ends at its first zero byte or after N bytes.
    const std::uint8_t* field = buf.data() + Protocal::g_read_msg_length;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(field, 0, static_cast<std::size_t>(N)));
    const std::size_t length = zero ? static_cast<std::size_t>(zero - field) : static_cast<std::size_t>(N);
    if (length > 0) std::memcpy(scratch.data(), field, length);
    Protocal::m_read_string_len1 = static_cast<std::int32_t>(length);
    Protocal::m_read_string_len2 = Protocal::g_read_msg_length + static_cast<std::int32_t>(length);
    Protocal::g_read_msg_length += static_cast<std::int32_t>(N);
    lua_pushlstring(L, reinterpret_cast<const char*>(scratch.data()), length);
    return true;
}

std::string NextBlobName() {
    const float seconds = engine::Time::time();
    const float micro = seconds * 1000000.0f;
    const std::int64_t stamp = Truncate<std::int64_t>(static_cast<double>(micro));
    // Two blobs in one frame would share the frame's name and the second would
    // overwrite the first; later ones of the same frame get a sequence number.
    if (stamp == g_lastBlobStamp) {
        ++g_blobSequence;
        return FormatText("file_{0}_{1}.{2}", stamp, g_blobSequence, Protocal::g_cur_savefile_format);
    }
    g_lastBlobStamp = stamp;
    g_blobSequence = 0;
    return FormatText("file_{0}.{1}", stamp, Protocal::g_cur_savefile_format);
}

// Reads an F field: checks it whole, saves the bytes, advances; the name on success.
std::optional<std::string> ReadFileField(std::string& err) {
    const auto& buf = Protocal::g_read_msg;
    const std::int32_t pos = Protocal::g_read_msg_length;
    const std::size_t end = ReadEnd();
    if (!Fits(pos, 4, end)) {
        err = PastMessage(4, pos, end);
        return std::nullopt;
    }
    const std::int32_t length = Load<std::int32_t>(buf.data() + pos);
    if (length < 0) {
        err = FormatText("the file length {0} is negative", length);
        return std::nullopt;
    }
    if (!Fits(pos + 4, static_cast<std::size_t>(length), end)) {
        err = PastMessage(static_cast<std::size_t>(length), pos + 4, end);
        return std::nullopt;
    }
    // Without a save folder the blob still stays under the writable folder,
    // never in whatever folder the process was started from.
    std::string path = Protocal::g_cur_savefile_path;
    if (path.empty()) path = engine::Application::persistentDataPath;
    if (path.empty()) {
        err = "no writable folder for a received file";
        return std::nullopt;
    }
    std::string name = NextBlobName();
    if (path.back() != '/') path += '/';
    path += name;
    if (Protocal::writeFile)
        Protocal::writeFile(path, std::span<const std::uint8_t>(buf.data() + pos + 4, static_cast<std::size_t>(length)));
    Protocal::g_read_msg_length = pos + 4 + length;
    return name;
}

template <class T> std::optional<T> ReadValue(const char* name) {
    const auto& buf = Protocal::g_read_msg;
    const std::size_t end = ReadEnd();
    if (!Fits(Protocal::g_read_msg_length, sizeof(T), end)) {
        ZLog::LogError("Protocal {0} error : {1}", name, PastMessage(sizeof(T), Protocal::g_read_msg_length, end));
        return std::nullopt;
    }
    const T v = Load<T>(buf.data() + Protocal::g_read_msg_length);
    Protocal::g_read_msg_length += static_cast<std::int32_t>(sizeof(T));
    return v;
}

template <class T> std::int32_t WriteValue(const char* name, T v) {
    auto& buf = Protocal::g_write_msg;
    if (!Fits(Protocal::g_cur_write_length, sizeof(T), buf.size())) {
        ZLog::LogError("Protocal {0} error : {1}", name, PastEnd(sizeof(T), Protocal::g_cur_write_length, "send", buf.size()));
        return 0;
    }
    Store(buf.data() + Protocal::g_cur_write_length, v);
    Protocal::g_cur_write_length += static_cast<std::int32_t>(sizeof(T));
    return 1;
}

std::int32_t StackWrite(lua_State* L, char code, const char* name) {
    std::string err;
    if (WriteNumberFromStack(L, code, err)) return 1;
    ZLog::LogError("Protocal {0} error : {1}", name, err);
    return 0;
}

std::int32_t StackRead(lua_State* L, char code, const char* name) {
    std::string err;
    g_stackRoom = 0;
    if (L && ReadNumberToStack(L, code, err)) return 1;
    ZLog::LogError("Protocal {0} error : {1}", name, L ? err : std::string("no Lua state"));
    return 0;
}

// Converts a host value for the number field of type T. Nothing is 0, a
// boolean 0 or 1. An integer field takes numbers rounded half to even and
// texts parsed as decimal integers, out of range being a failure; a float
// field takes numbers as they are and texts parsed as decimal numbers.
template <class T> bool ConvertHostNumber(const ProtocalValue& value, T& out, std::string& err) {
    if (std::holds_alternative<std::monostate>(value)) {
        out = 0;
        return true;
    }
    if (const bool* b = std::get_if<bool>(&value)) {
        out = *b ? 1 : 0;
        return true;
    }
    if (const double* d = std::get_if<double>(&value)) {
        if constexpr (std::is_integral_v<T>) {
            const double r = std::nearbyint(*d);
            constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
            constexpr double hi = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
            if (std::isnan(r) || r < lo || r >= hi) {
                err = FormatText("the value {0} is outside the range of the field", *d);
                return false;
            }
            out = static_cast<T>(r);
        } else {
            out = static_cast<T>(*d);
        }
        return true;
    }
    const std::string& text = std::get<std::string>(value);
    const char* first = text.data();
    const char* last = first + text.size();
    if constexpr (std::is_integral_v<T>) {
        if (first != last && *first == '+') ++first;
        const auto [end, ec] = std::from_chars(first, last, out);
        if (ec != std::errc() || end != last || first == last) {
            err = "the text \"" + text + "\" is not a number in the range of the field";
            return false;
        }
    } else {
        double parsed = 0;
        const auto [end, ec] = std::from_chars(first, last, parsed);
        if (ec != std::errc() || end != last || first == last) {
            err = "the text \"" + text + "\" is not a number";
            return false;
        }
        out = static_cast<T>(parsed);
    }
    return true;
}

template <class T> bool WriteConverted(const ProtocalValue& value, std::string& err) {
    T v{};
    if (!ConvertHostNumber(value, v, err)) return false;
    auto& buf = Protocal::g_write_msg;
    if (!Fits(Protocal::g_cur_write_length, sizeof(T), buf.size())) {
        err = PastEnd(sizeof(T), Protocal::g_cur_write_length, "send", buf.size());
        return false;
    }
    Store(buf.data() + Protocal::g_cur_write_length, v);
    Protocal::g_cur_write_length += static_cast<std::int32_t>(sizeof(T));
    return true;
}

bool WriteHostNumber(char code, const ProtocalValue& value, std::string& err) {
    switch (code) {
    case 'c': return WriteConverted<std::int8_t>(value, err);
    case 'C': return WriteConverted<std::uint8_t>(value, err);
    case 'h': return WriteConverted<std::int16_t>(value, err);
    case 'H': return WriteConverted<std::uint16_t>(value, err);
    case 'i': return WriteConverted<std::int32_t>(value, err);
    case 'I': return WriteConverted<std::uint32_t>(value, err);
    case 'l': return WriteConverted<std::int64_t>(value, err);
    case 'L': return WriteConverted<std::uint64_t>(value, err);
    case 'f': return WriteConverted<float>(value, err);
    default: return WriteConverted<double>(value, err);
    }
}

bool SafeRelativeFolder(const std::string& text) {
    if (!text.empty() && (text.front() == '/' || text.front() == '\\')) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::function<bool(const std::string&, std::span<const std::uint8_t>)> Protocal::writeFile = WriteFileAtomically;

// ---------------------------------------------------------------- writing

std::int32_t Protocal::WriteBegin(std::uint32_t msg_type) {
    const auto used = static_cast<std::size_t>(std::clamp<std::int64_t>(g_cur_write_length, 0, static_cast<std::int64_t>(g_write_msg.size())));
    std::memset(g_write_msg.data(), 0, used);
    g_write_msg_type = msg_type;
    g_read_msg_type = static_cast<std::int32_t>(msg_type);
    g_cur_write_length = 0;
    if (g_write_msg.size() >= 4) {
        Store(g_write_msg.data(), msg_type);
        g_cur_write_length = 4;
    }
    return 0;
}

namespace {

// The one walk of a message format, for writing and for reading: each field
// ('s' with its length, a number code, or 'F') goes to `field(code, length,
// err)`, and `done` counts the fields it took. Before each field `more()`
// tells whether there is one to take. The walk starts at `i` (where an
// earlier, tighter walk stopped) and ends at the end of the format, at a
// code that is none of these, at a malformed text length, at a failure of a
// field, or when there is no more.
enum class FormatStop { End, NoMore, UnknownCode, BadLength, Failed };
struct FormatWalk {
    FormatStop stop = FormatStop::End;
    std::size_t at = 0;  // where it stopped (a failed field: where it began)
    std::string err;     // why the field failed
};
template <class More, class Field>
FormatWalk WalkFormat(std::string_view fmt, std::size_t i, std::int32_t& done, More&& more, Field&& field) {
    while (i < fmt.size()) {
        if (!more()) return {FormatStop::NoMore, i, {}};
        const std::size_t at = i;
        const char code = fmt[i];
        std::string err;
        bool ok = true;
        if (code == 's') {
            ++i;
            if (i >= fmt.size()) return {FormatStop::Failed, at, "the format ends after s"};
            if (!std::isdigit(static_cast<unsigned char>(fmt[i]))) return {FormatStop::BadLength, i, {}};
            const std::int64_t n = ParseLength(fmt, i);
            ok = field('s', n, err);
        } else if (IsNumberCode(code) || code == 'F') {
            ok = field(code, 0, err);
            ++i;
        } else {
            return {FormatStop::UnknownCode, i, {}};
        }
        if (!ok) return {FormatStop::Failed, at, std::move(err)};
        ++done;
    }
    return {FormatStop::End, fmt.size(), {}};
}

// A write format for both argument sources; returns the format position
// where writing stopped (0 after a malformed text length), the failure of a
// field logged. m_write_index counts the fields written, including those of
// an earlier walk that stopped at `i`.
template <class More, class Field>
std::int32_t WalkWriteFormat(std::string_view fmt, const char* name, lua_State* L, More&& more, Field&& field,
                             std::size_t i = 0) {
    if (i == 0) Protocal::m_write_index = 0;
    if (fmt.empty()) return 0;
    const FormatWalk walk = WalkFormat(fmt, i, Protocal::m_write_index, more, field);
    switch (walk.stop) {
        case FormatStop::BadLength:
            LogFormatError();
            return 0;
        case FormatStop::Failed:
            LogWriteFailure(name, walk.err, Traceback(L));
            break;
        default:
            break;
    }
    return static_cast<std::int32_t>(walk.at);
}

// A format as the fast walks take it: its leading fields, parsed once and
// kept, so a message sent or read many times pays for the format's text
// only the first time. The list ends at the first field the fast walks do
// not take (a file blob, an unknown code, a malformed text length); the
// general walk goes on from there.
struct FieldOp {
    char code = 0;           // a number code, or 's'
    std::uint8_t width = 0;  // a number field's bytes
    std::uint32_t next = 0;  // the format position after the field
    std::int64_t length = 0; // 's': its N
};
struct CompiledFormat {
    std::string text;
    std::vector<FieldOp> ops;
    std::int64_t width = 0;  // the bytes of every field in ops
};

void CompileFormat(std::string_view fmt, CompiledFormat& out) {
    out.text.assign(fmt);
    out.ops.clear();
    out.width = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        FieldOp op;
        op.code = fmt[i];
        if (op.code == 's') {
            std::size_t j = i + 1;
            if (j >= fmt.size() || !std::isdigit(static_cast<unsigned char>(fmt[j]))) break;
            op.length = ParseLength(fmt, j);
            i = j;
            out.width += op.length;
        } else if (IsNumberCode(op.code)) {
            op.width = static_cast<std::uint8_t>(CodeWidth(op.code));
            ++i;
            out.width += op.width;
        } else {
            break;
        }
        op.next = static_cast<std::uint32_t>(i);
        out.ops.push_back(op);
    }
}

// The formats met lately, one slot per text address. Script texts are
// interned, so one format keeps its address while a script holds it; the
// text is compared as well, since another text may come to the same address.
struct FormatSlot {
    const char* key = nullptr;
    CompiledFormat format;
};
std::array<FormatSlot, 64> g_formats;
int g_formatsInUse = 0;

// The field list of a format for one walk. A walk can run inside another
// (a collection step while a field is pushed runs finalizers, which may
// send or read): only the outermost one uses the kept lists, an inner one
// parses its own, so no list changes under a walk that reads it.
class FormatUse {
public:
    explicit FormatUse(std::string_view fmt) {
        if (g_formatsInUse++ > 0) {
            own_ = std::make_unique<CompiledFormat>();
            CompileFormat(fmt, *own_);
            format_ = own_.get();
            return;
        }
        FormatSlot& slot = g_formats[(reinterpret_cast<std::uintptr_t>(fmt.data()) >> 4) % g_formats.size()];
        const std::string& text = slot.format.text;
        if (slot.key != fmt.data() || text.size() != fmt.size() || std::memcmp(text.data(), fmt.data(), fmt.size()) != 0) {
            CompileFormat(fmt, slot.format);
            slot.key = fmt.data();
        }
        format_ = &slot.format;
    }
    ~FormatUse() { --g_formatsInUse; }
    FormatUse(const FormatUse&) = delete;
    FormatUse& operator=(const FormatUse&) = delete;
    const CompiledFormat& operator*() const { return *format_; }

private:
    const CompiledFormat* format_ = nullptr;
    std::unique_ptr<CompiledFormat> own_;
};

// The common fields of a script's message written in one tight walk: number
// fields and texts that are present, of the right type and fit. Stops at the
// first field it does not take (an argument missing, a failure to report, a
// file blob, a format error) and returns its format position, with
// m_write_index and the write length telling what was written; the general
// walk goes on from there, so every failure is reported by the one place
// that always did.
std::size_t WriteCommonFields(std::string_view fmt, lua_State* L, int args) {
    const FormatUse use(fmt);
    const CompiledFormat& format = *use;
    // Locals only: the field stores go through byte pointers, which could
    // alias anything the loop would otherwise read again after each one.
    std::uint8_t* const buf = Protocal::g_write_msg.data();
    const std::size_t size = Protocal::g_write_msg.size();
    const FieldOp* const ops = format.ops.data();
    const std::size_t count = std::min<std::size_t>(format.ops.size(), args > 1 ? static_cast<std::size_t>(args - 1) : 0);
    std::int32_t pos = Protocal::g_cur_write_length;
    // When every field fits, no field needs its own bounds test.
    const bool allFit = Fits(pos, 0, size) && static_cast<std::uint64_t>(format.width) <= size - static_cast<std::size_t>(pos);
    std::size_t index = 0;
    for (; index < count; ++index) {
        const FieldOp op = ops[index];
        const int idx = static_cast<int>(index) + 2;
        if (op.code == 's') {
            const std::int64_t n = op.length;
            if (!allFit && (static_cast<std::uint64_t>(n) > size || !Fits(pos, static_cast<std::size_t>(n), size))) break;
            // Null for anything but a string or a number, as the type test
            // of the general walk finds.
            std::size_t length = 0;
            const char* bytes = lua_tolstring(L, idx, &length);
            if (bytes == nullptr) break;
            std::uint8_t* field = buf + pos;
            if (length <= static_cast<std::size_t>(n)) {
                if (length > 0) std::memcpy(field, bytes, length);
                std::memset(field + length, 0, static_cast<std::size_t>(n) - length);
            } else {
                std::memset(field, 0, static_cast<std::size_t>(n));
            }
            pos += static_cast<std::int32_t>(n);
        } else {
            if (!allFit && !Fits(pos, op.width, size)) break;
            const double v = lua_tonumber(L, idx);
            if (v == 0 && !lua_isnumber(L, idx)) break;
            EncodeNumber(op.code, v, buf + pos);
            pos += op.width;
        }
    }
    Protocal::g_cur_write_length = pos;
    Protocal::m_write_index = static_cast<std::int32_t>(index);
    return index > 0 ? ops[index - 1].next : 0;
}

}  // namespace

std::int32_t Protocal::WriteFMT(std::string_view fmt, lua_State* L) {
    const int args = L ? lua_gettop(L) : 0;
    m_write_index = 0;
    const std::size_t done = L ? WriteCommonFields(fmt, L, args) : 0;
    return WalkWriteFormat(
        fmt, "WriteFMT", L, [&] { return m_write_index < args - 1; },
        [&](char code, std::int64_t n, std::string& err) {
            if (code == 's') {
                bool copied = false;
                return WriteStringFromStack(L, n, copied, err);
            }
            if (code == 'F') return WriteFileFromStack(L, err);
            return WriteNumberFromStack(L, code, err);
        },
        done);
}

std::int32_t Protocal::WriteFmt(std::string_view fmt, std::span<const ProtocalValue> values) {
    return WalkWriteFormat(
        fmt, "WriteFmt", nullptr, [&] { return static_cast<std::size_t>(m_write_index) < values.size(); },
        [&](char code, std::int64_t n, std::string& err) {
            const ProtocalValue& value = values[static_cast<std::size_t>(m_write_index)];
            if (code == 's') {
                const std::string* text = std::get_if<std::string>(&value);
                if (!text && !std::holds_alternative<std::monostate>(value)) {
                    err = "a text value expected for s";
                    return false;
                }
                bool copied = false;
                return WriteTextField(text ? text->data() : "", text ? text->size() : 0, n, copied, err);
            }
            if (code == 'F') return true;  // the host form carries no file
            return WriteHostNumber(code, value, err);
        });
}

std::int32_t Protocal::Send(std::uint32_t net_id) {
    m_align_string_fmt.clear();
    const auto length = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(g_cur_write_length, 0, static_cast<std::int64_t>(g_write_msg.size())));
    NetManager::GetInstance()->Send(net_id, g_write_msg.data(), length);
    std::memset(g_write_msg.data(), 0, static_cast<std::size_t>(length));
    return 0;
}

std::int32_t Protocal::WriteChar(lua_State* L) { return StackWrite(L, 'c', "WriteChar"); }
std::int32_t Protocal::WriteUchar(lua_State* L) { return StackWrite(L, 'C', "WriteUchar"); }
std::int32_t Protocal::WriteShort(lua_State* L) { return StackWrite(L, 'h', "WriteShort"); }
std::int32_t Protocal::WriteUshort(lua_State* L) { return StackWrite(L, 'H', "WriteUshort"); }
std::int32_t Protocal::WriteInt(lua_State* L) { return StackWrite(L, 'i', "WriteInt"); }
std::int32_t Protocal::WriteUint(lua_State* L) { return StackWrite(L, 'I', "WriteUint"); }
std::int32_t Protocal::WriteLong(lua_State* L) { return StackWrite(L, 'l', "WriteLong"); }
std::int32_t Protocal::WriteUlong(lua_State* L) { return StackWrite(L, 'L', "WriteUlong"); }
std::int32_t Protocal::WriteFloat(lua_State* L) { return StackWrite(L, 'f', "WriteFloat"); }
std::int32_t Protocal::WriteDouble(lua_State* L) { return StackWrite(L, 'd', "WriteDouble"); }

bool Protocal::WriteString(lua_State* L, std::int32_t N) {
    std::string err;
    bool copied = false;
    if (WriteStringFromStack(L, N, copied, err)) return copied;
    ZLog::LogError("Protocal {0} error : {1}", "WriteString", err);
    return false;
}

std::int32_t Protocal::WriteFileHelp(lua_State* L) {
    std::string err;
    if (!WriteFileFromStack(L, err)) ZLog::LogError("Protocal {0} error : {1}", "WriteFileHelp", err);
    return 0;
}

std::int32_t Protocal::WriteChar(std::int8_t v) { return WriteValue("WriteChar", v); }
std::int32_t Protocal::WriteUchar(std::uint8_t v) { return WriteValue("WriteUchar", v); }
std::int32_t Protocal::WriteShort(std::int16_t v) { return WriteValue("WriteShort", v); }
std::int32_t Protocal::WriteUshort(std::uint16_t v) { return WriteValue("WriteUshort", v); }
std::int32_t Protocal::WriteInt(std::int32_t v) { return WriteValue("WriteInt", v); }
std::int32_t Protocal::WriteUint(std::uint32_t v) { return WriteValue("WriteUint", v); }
std::int32_t Protocal::WriteLong(std::int64_t v) { return WriteValue("WriteLong", v); }
std::int32_t Protocal::WriteUlong(std::uint64_t v) { return WriteValue("WriteUlong", v); }
std::int32_t Protocal::WriteFloat(float v) { return WriteValue("WriteFloat", v); }
std::int32_t Protocal::WriteDouble(double v) { return WriteValue("WriteDouble", v); }

bool Protocal::WriteString(const std::string& text, std::int32_t N) {
    std::string err;
    bool copied = false;
    if (!WriteTextField(text.data(), text.size(), N, copied, err)) {
        ZLog::LogError("Protocal {0} error : {1}", "WriteString", err);
        return false;
    }
    return copied && !text.empty();
}

std::int32_t Protocal::WriteFileHelp(const std::string&) { return 0; }

// ---------------------------------------------------------------- reading

std::int32_t Protocal::ReadFMT(std::string_view fmt, lua_State* L) {
    if (!L) return 0;
    g_stackRoom = 0;
    std::int32_t pushed = 0;
    std::size_t i = 0;
    // The fields that fit, in one tight walk over the format's kept field
    // list. Anything else (file blobs, a field past the end, a full stack, a
    // format error) goes to the general walk below from there.
    {
        const FormatUse use(fmt);
        const CompiledFormat& format = *use;
        const std::uint8_t* const buf = g_read_msg.data();
        const std::size_t end = ReadEnd();
        const FieldOp* const ops = format.ops.data();
        std::int32_t pos = g_read_msg_length;
        // Room for every field at once; a very long list takes its first
        // fields here and the general walk makes room for the rest.
        const std::size_t room = std::min<std::size_t>(format.ops.size(), 1024);
        if (room > 0 && lua_checkstack(L, static_cast<int>(room))) {
            const bool allFit =
                Fits(pos, 0, end) && static_cast<std::uint64_t>(format.width) <= end - static_cast<std::size_t>(pos);
            std::size_t k = 0;
            for (; k < room; ++k) {
                const FieldOp op = ops[k];
                if (op.code == 's') {
                    const std::int64_t n = op.length;
                    if (!allFit && (static_cast<std::uint64_t>(n) > end || !Fits(pos, static_cast<std::size_t>(n), end)))
                        break;
                    g_read_msg_length = pos;
                    g_stackRoom = 1;
                    std::string unused;
                    ReadTextToStack(L, n, unused);  // fits, and the stack has room: cannot fail
                    pos = g_read_msg_length;
                } else {
                    if (!allFit && !Fits(pos, op.width, end)) break;
                    lua_pushnumber(L, DecodeNumber(op.code, buf + pos));
                    pos += op.width;
                }
            }
            if (k > 0) i = ops[k - 1].next;
            pushed = static_cast<std::int32_t>(k);
        }
        g_read_msg_length = pos;
        g_stackRoom = 0;
    }
    const FormatWalk walk = WalkFormat(
        fmt, i, pushed, [] { return true; },
        [L](char code, std::int64_t n, std::string& err) {
            if (code == 's') return ReadTextToStack(L, n, err);
            if (code != 'F') return ReadNumberToStack(L, code, err);
            if (!MakeRoom(L, err)) return false;
            const auto name = ReadFileField(err);
            if (name) lua_pushlstring(L, name->data(), name->size());
            return name.has_value();
        });
    if (walk.stop == FormatStop::BadLength) LogFormatError();
    if (walk.stop == FormatStop::Failed) ZLog::LogError("ReadFMT " + walk.err + " ID " + std::to_string(g_read_msg_type));
    return pushed;
}

std::int32_t Protocal::ReadChar(lua_State* L) { return StackRead(L, 'c', "ReadChar"); }
std::int32_t Protocal::ReadUchar(lua_State* L) { return StackRead(L, 'C', "ReadUchar"); }
std::int32_t Protocal::ReadShort(lua_State* L) { return StackRead(L, 'h', "ReadShort"); }
std::int32_t Protocal::ReadUshort(lua_State* L) { return StackRead(L, 'H', "ReadUshort"); }
std::int32_t Protocal::ReadInt(lua_State* L) { return StackRead(L, 'i', "ReadInt"); }
std::int32_t Protocal::ReadUint(lua_State* L) { return StackRead(L, 'I', "ReadUint"); }
std::int32_t Protocal::ReadLong(lua_State* L) { return StackRead(L, 'l', "ReadLong"); }
std::int32_t Protocal::ReadUlong(lua_State* L) { return StackRead(L, 'L', "ReadUlong"); }
std::int32_t Protocal::ReadFloat(lua_State* L) { return StackRead(L, 'f', "ReadFloat"); }
std::int32_t Protocal::ReadDouble(lua_State* L) { return StackRead(L, 'd', "ReadDouble"); }

std::int32_t Protocal::ReadString(lua_State* L, std::int32_t N) {
    std::string err = "no Lua state";
    g_stackRoom = 0;
    if (L && ReadTextToStack(L, N, err)) return 1;
    ZLog::LogError("Protocal {0} error : {1}", "ReadString", err);
    return 0;
}

std::int32_t Protocal::ReadFileHelp(lua_State* L) {
    std::string err = "no Lua state";
    if (L && lua_checkstack(L, 1)) {
        if (auto name = ReadFileField(err)) {
            lua_pushlstring(L, name->data(), name->size());
            return 1;
        }
    }
    ZLog::LogError("Protocal {0} error : {1}", "ReadFileHelp", err);
    return 0;
}

std::optional<std::int8_t> Protocal::ReadChar() { return ReadValue<std::int8_t>("ReadChar"); }
std::optional<std::uint8_t> Protocal::ReadUchar() { return ReadValue<std::uint8_t>("ReadUchar"); }
std::optional<std::int16_t> Protocal::ReadShort() { return ReadValue<std::int16_t>("ReadShort"); }
std::optional<std::uint16_t> Protocal::ReadUshort() { return ReadValue<std::uint16_t>("ReadUshort"); }
std::optional<std::int32_t> Protocal::ReadInt() { return ReadValue<std::int32_t>("ReadInt"); }
std::optional<std::uint32_t> Protocal::ReadUint() { return ReadValue<std::uint32_t>("ReadUint"); }
std::optional<std::int64_t> Protocal::ReadLong() { return ReadValue<std::int64_t>("ReadLong"); }
std::optional<std::uint64_t> Protocal::ReadUlong() { return ReadValue<std::uint64_t>("ReadUlong"); }
std::optional<float> Protocal::ReadFloat() { return ReadValue<float>("ReadFloat"); }
std::optional<double> Protocal::ReadDouble() { return ReadValue<double>("ReadDouble"); }

std::optional<std::string> Protocal::ReadString(std::int32_t N) {
    const std::size_t end = ReadEnd();
    if (N < 0 || !Fits(g_read_msg_length, static_cast<std::size_t>(N), end)) {
        ZLog::LogError("Protocal {0} error : {1}", "ReadString",
                       PastMessage(static_cast<std::size_t>(N < 0 ? 0 : N), g_read_msg_length, end));
        return std::nullopt;
    }
    auto scratch = GetByteArray(N);
    std::memcpy(scratch.data(), g_read_msg.data() + g_read_msg_length, static_cast<std::size_t>(N));
    g_read_msg_length += N;
    return std::string(reinterpret_cast<const char*>(scratch.data()), static_cast<std::size_t>(N));
}

std::optional<std::string> Protocal::ReadFileHelp() {
    std::string err;
    auto name = ReadFileField(err);
    if (!name) ZLog::LogError("Protocal {0} error : {1}", "ReadFileHelp", err);
    return name;
}

// ---------------------------------------------------------------- files and helpers

void Protocal::SetFileSavePath(const std::string& folder) {
    // The folder comes from the scripts; it must stay below the writable folder.
    if (!SafeRelativeFolder(folder)) {
        ZLog::LogError("Protocal SetFileSavePath refuses the folder {0}: it leaves the data folder", folder);
        return;
    }
    g_cur_savefile_path = engine::Application::persistentDataPath + "/" + folder;
    std::error_code ec;
    if (!std::filesystem::exists(g_cur_savefile_path, ec)) std::filesystem::create_directories(g_cur_savefile_path, ec);
}

void Protocal::SetFileSaveFormate(const std::string& extension) {
    if (extension.find_first_of("/\\") != std::string::npos) {
        ZLog::LogError("Protocal SetFileSaveFormate refuses the extension {0}", extension);
        return;
    }
    g_cur_savefile_format = extension;
}

std::span<std::uint8_t> Protocal::GetByteArray(std::int32_t len) {
    if (len <= 16) return m_reader_byte16;
    if (len <= 32) return m_reader_byte32;
    if (len <= 64) return m_reader_byte64;
    if (len <= 128) return m_reader_byte128;
    if (len <= 256) return m_reader_byte256;
    if (len <= 512) return m_reader_byte512;
    if (len <= 1024) return m_reader_byte1024;
    g_largeScratch.assign(static_cast<std::size_t>(len), 0);
    return g_largeScratch;
}

void Protocal::CheckProtocolAlign() { m_align_string_fmt.clear(); }
std::int32_t Protocal::pset_gs_id(lua_State*) { return 0; }
std::int32_t Protocal::pcur_msg_to_hex_string(lua_State*) { return 1; }

void Protocal::ResetForTests() {
    g_read_msg_type = g_read_msg_length = g_cur_read_length = 0;
    g_read_msg.assign(kBufferSize, 0);
    m_read_msg_end = kBufferSize;
    g_write_msg.assign(kBufferSize, 0);
    g_write_msg_type = 0;
    g_cur_write_length = g_write_msg_length = m_write_index = 0;
    m_read_string_len1 = m_read_string_len2 = 0;
    g_gs_id = 0;
    g_cur_savefile_path.clear();
    g_cur_savefile_format = "tmp";
    m_align_string_fmt.clear();
    g_lastBlobStamp = -1;
    g_blobSequence = 0;
    writeFile = WriteFileAtomically;
}

// ---------------------------------------------------------------- BytesHelper

namespace {
template <class T> void MoveTo(std::span<std::uint8_t> bytes, std::int32_t p, T v) {
    if (Fits(p, sizeof(T), bytes.size())) Store(bytes.data() + p, v);
}
}  // namespace

void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, std::int64_t v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, std::uint64_t v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, std::int32_t v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, std::uint32_t v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, float v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, double v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, std::int16_t v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, std::uint16_t v) { MoveTo(b, p, v); }
void BytesHelper::MoveToBytes(std::span<std::uint8_t> b, std::int32_t p, std::int8_t v) { MoveTo(b, p, v); }

}  // namespace wc
