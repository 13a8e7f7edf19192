#pragma once
// The game-message codec. A message is a 32-bit type followed by fields packed
// by a format string, little-endian, with no padding:
//   c C  signed / unsigned 8-bit      h H  signed / unsigned 16-bit
//   i I  signed / unsigned 32-bit     l L  signed / unsigned 64-bit
//   f d  32-bit / 64-bit float        sN   fixed text of exactly N bytes
//   F    file blob: signed 32-bit length, then the bytes
// One process-wide send buffer and one read buffer, both made once and used
// on the main thread only. No operation reads or writes outside them: a field
// that would pass an end is a failure that is logged and ends the operation.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct lua_State;

namespace wc {

// A host value for WriteFmt: nil, boolean, number or text.
using ProtocalValue = std::variant<std::monostate, bool, double, std::string>;

class Protocal {
public:
    static constexpr std::int32_t kBufferSize = 0x20000;

    // --- codec state (the binding layer exposes several of these) ---
    static std::int32_t g_read_msg_type;
    static std::int32_t g_read_msg_length;  // read position
    static std::vector<std::uint8_t> g_read_msg;
    static std::int32_t g_cur_read_length;
    // End of the current message in the read buffer: every read stops here,
    // so a short message never yields bytes of an earlier, longer one. Set
    // by each received message and by a buffer a script assigns.
    static std::int32_t m_read_msg_end;
    static std::vector<std::uint8_t> g_write_msg;
    static std::uint32_t g_write_msg_type;
    static std::int32_t g_cur_write_length;  // write position = message length
    static std::int32_t g_write_msg_length;
    static std::int32_t m_write_index;
    static std::int8_t m_reader_SByte;
    static std::uint8_t m_reader_byte;
    static std::int16_t m_reader_Int16;
    static std::uint16_t m_reader_UInt16;
    static std::int32_t m_reader_Int32;
    static std::uint32_t m_reader_Uint32;
    static std::int64_t m_reader_Int64;
    static std::uint64_t m_reader_Uint64;
    static float m_reader_float;
    static double m_reader_double;
    static std::string m_reader_string;
    static std::array<std::uint8_t, 16> m_reader_byte16;
    static std::array<std::uint8_t, 32> m_reader_byte32;
    static std::array<std::uint8_t, 64> m_reader_byte64;
    static std::array<std::uint8_t, 128> m_reader_byte128;
    static std::array<std::uint8_t, 256> m_reader_byte256;
    static std::array<std::uint8_t, 512> m_reader_byte512;
    static std::array<std::uint8_t, 1024> m_reader_byte1024;
    static std::int32_t m_read_string_len1;
    static std::int32_t m_read_string_len2;
    static std::int32_t g_gs_id;
    static std::string g_cur_savefile_path;
    static std::string g_cur_savefile_format;
    static std::string m_align_string_fmt;
    static bool m_is_check_protocol_align;

    // Writes a received file blob (creating parent folders, never leaving a
    // half-written file); failures are logged by it.
    static std::function<bool(const std::string& path, std::span<const std::uint8_t> bytes)> writeFile;

    // --- writing ---
    static std::int32_t WriteBegin(std::uint32_t msg_type);
    // Fields from the Lua stack, values from index 2 on. Returns the format
    // index reached (the format's length when every code was written).
    static std::int32_t WriteFMT(std::string_view fmt, lua_State* L);
    // Fields from host values; returns the format index reached.
    static std::int32_t WriteFmt(std::string_view fmt, std::span<const ProtocalValue> values);
    static std::int32_t Send(std::uint32_t net_id);

    // Stack writers: the value at stack index m_write_index + 2. 1 when
    // written, 0 on a failure (logged).
    static std::int32_t WriteChar(lua_State* L);
    static std::int32_t WriteUchar(lua_State* L);
    static std::int32_t WriteShort(lua_State* L);
    static std::int32_t WriteUshort(lua_State* L);
    static std::int32_t WriteInt(lua_State* L);
    static std::int32_t WriteUint(lua_State* L);
    static std::int32_t WriteLong(lua_State* L);
    static std::int32_t WriteUlong(lua_State* L);
    static std::int32_t WriteFloat(lua_State* L);
    static std::int32_t WriteDouble(lua_State* L);
    static bool WriteString(lua_State* L, std::int32_t N);
    static std::int32_t WriteFileHelp(lua_State* L);

    // Value writers: 1 when written, 0 when the field does not fit (logged).
    static std::int32_t WriteChar(std::int8_t v);
    static std::int32_t WriteUchar(std::uint8_t v);
    static std::int32_t WriteShort(std::int16_t v);
    static std::int32_t WriteUshort(std::uint16_t v);
    static std::int32_t WriteInt(std::int32_t v);
    static std::int32_t WriteUint(std::uint32_t v);
    static std::int32_t WriteLong(std::int64_t v);
    static std::int32_t WriteUlong(std::uint64_t v);
    static std::int32_t WriteFloat(float v);
    static std::int32_t WriteDouble(double v);
    static bool WriteString(const std::string& text, std::int32_t N);
    static std::int32_t WriteFileHelp(const std::string& name);

    // --- reading ---
    // Pushes one value per field read; returns how many were pushed.
    static std::int32_t ReadFMT(std::string_view fmt, lua_State* L);

    // Stack readers: push the field and return 1; on a failure (logged)
    // push nothing and return 0.
    static std::int32_t ReadChar(lua_State* L);
    static std::int32_t ReadUchar(lua_State* L);
    static std::int32_t ReadShort(lua_State* L);
    static std::int32_t ReadUshort(lua_State* L);
    static std::int32_t ReadInt(lua_State* L);
    static std::int32_t ReadUint(lua_State* L);
    static std::int32_t ReadLong(lua_State* L);
    static std::int32_t ReadUlong(lua_State* L);
    static std::int32_t ReadFloat(lua_State* L);
    static std::int32_t ReadDouble(lua_State* L);
    static std::int32_t ReadString(lua_State* L, std::int32_t N);
    static std::int32_t ReadFileHelp(lua_State* L);

    // Value readers: the value, or nothing when the field passes the end of
    // the message (logged; the binding then returns no results).
    static std::optional<std::int8_t> ReadChar();
    static std::optional<std::uint8_t> ReadUchar();
    static std::optional<std::int16_t> ReadShort();
    static std::optional<std::uint16_t> ReadUshort();
    static std::optional<std::int32_t> ReadInt();
    static std::optional<std::uint32_t> ReadUint();
    static std::optional<std::int64_t> ReadLong();
    static std::optional<std::uint64_t> ReadUlong();
    static std::optional<float> ReadFloat();
    static std::optional<double> ReadDouble();
    // Exactly N bytes, zero bytes included.
    static std::optional<std::string> ReadString(std::int32_t N);
    static std::optional<std::string> ReadFileHelp();

    // --- files and helpers ---
    static void SetFileSavePath(const std::string& folder);
    static void SetFileSaveFormate(const std::string& extension);
    // The scratch array for fixed text fields of `len` bytes (a larger one
    // for len > 1024).
    static std::span<std::uint8_t> GetByteArray(std::int32_t len);
    static void CheckProtocolAlign();
    static std::int32_t pset_gs_id(lua_State* L);
    static std::int32_t pcur_msg_to_hex_string(lua_State* L);

    // Back to the start state (tests).
    static void ResetForTests();
};

// Stores scalars little-endian into byte arrays. A store that would pass the
// end of the array does nothing.
class BytesHelper {
public:
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, std::int64_t value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, std::uint64_t value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, std::int32_t value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, std::uint32_t value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, float value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, double value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, std::int16_t value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, std::uint16_t value);
    static void MoveToBytes(std::span<std::uint8_t> bytes, std::int32_t p, std::int8_t value);
};

}  // namespace wc
