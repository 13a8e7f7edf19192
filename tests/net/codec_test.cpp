// The message codec: byte layouts in both directions, the format walk, the
// shared buffers, file blobs and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "engine/app/Application.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/FrameClock.h"

namespace wc {
namespace {

using Bytes = std::vector<std::uint8_t>;

class CodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        Protocal::ResetForTests();
        host_ = std::make_unique<test::ScriptedHost>();
        ProtocalAnalyze::RegisterRecvCallback();
        engine::Application::persistentDataPath = dir_.str();
    }
    void TearDown() override {
        ProtocalAnalyze::onNetRecv = {};
        host_.reset();
        NetManager::hooks.send = nullptr;
        Protocal::ResetForTests();
    }

    // The stack as a script call leaves it: the format, then the values.
    template <class... V> void Args(const char* fmt, V... values) {
        lua_settop(L, 0);
        lua_pushstring(L, fmt);
        (Push(values), ...);
    }
    void Push(double v) { lua_pushnumber(L, v); }
    void Push(int v) { lua_pushnumber(L, v); }
    void Push(const char* s) { lua_pushstring(L, s); }
    void Push(const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

    Bytes Written(std::size_t from = 4) const {
        return Bytes(Protocal::g_write_msg.begin() + static_cast<std::ptrdiff_t>(from),
                     Protocal::g_write_msg.begin() + Protocal::g_cur_write_length);
    }

    // Delivers a message and runs `reader` inside its receive call.
    void Deliver(const Bytes& msg, std::function<void()> reader = {}) {
        host_->onRecv = [reader](std::int32_t, std::int32_t) {
            if (reader) reader();
        };
        ProtocalAnalyze::OnRecv(1, msg.data(), static_cast<std::int32_t>(msg.size()));
    }

    static Bytes Message(std::uint32_t type, const Bytes& fields) {
        Bytes m = {static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
                   static_cast<std::uint8_t>(type >> 16), static_cast<std::uint8_t>(type >> 24)};
        m.insert(m.end(), fields.begin(), fields.end());
        return m;
    }

    test::TempDir dir_;
    test::LuaState L;
    std::unique_ptr<test::ScriptedHost> host_;
};

struct FieldCase {
    const char* fmt;
    double written;
    Bytes bytes;
    double readBack;
};

const FieldCase kFieldCases[] = {
    {"c", -1, {0xFF}, -1},
    {"c", 127.9, {0x7F}, 127},
    {"c", -128, {0x80}, -128},
    {"C", 255, {0xFF}, 255},
    {"C", 300, {0x2C}, 44},
    {"C", -1, {0xFF}, 255},
    {"h", -2, {0xFE, 0xFF}, -2},
    {"h", 70000, {0x70, 0x11}, 4464},
    {"H", 65535, {0xFF, 0xFF}, 65535},
    {"H", -1, {0xFF, 0xFF}, 65535},
    {"i", 1, {0x01, 0x00, 0x00, 0x00}, 1},
    {"i", -1.7, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
    {"i", 3e9, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
    {"i", -3e9, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
    {"I", 4294967295.0, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
    {"I", -1, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
    {"I", 5e9, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
    {"l", -2, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -2},
    {"l", 1099511627776.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, 1099511627776.0},
    {"L", -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 18446744073709551615.0},
    {"L", 9223372036854775808.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 9223372036854775808.0},
    {"f", 1.5, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
    {"f", 0.1, {0xCD, 0xCC, 0xCC, 0x3D}, static_cast<double>(0.1f)},
    {"d", 1.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}, 1.5},
    {"d", -0.25, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF}, -0.25},
};

TEST_F(CodecTest, EachNumberFieldHasItsByteLayoutBothWays) {
    for (const auto& c : kFieldCases) {
        SCOPED_TRACE(std::string(c.fmt) + " " + std::to_string(c.written));
        Protocal::WriteBegin(9);
        Protocal::g_write_msg[4 + c.bytes.size()] = 0xAA;  // the byte after the field stays as it is
        Args(c.fmt, c.written);
        EXPECT_EQ(Protocal::WriteFMT(c.fmt, L), 1);
        EXPECT_EQ(Written(), c.bytes);
        EXPECT_EQ(Protocal::g_write_msg[4 + c.bytes.size()], 0xAA);

        lua_settop(L, 0);
        int pushed = -1;
        Deliver(Message(9, c.bytes), [&] { pushed = Protocal::ReadFMT(c.fmt, L); });
        ASSERT_EQ(pushed, 1);
        EXPECT_EQ(lua_tonumber(L, -1), c.readBack);
        EXPECT_EQ(Protocal::g_read_msg_length, 4 + static_cast<std::int32_t>(c.bytes.size()));
        Protocal::g_write_msg[4 + c.bytes.size()] = 0;
    }
}

// Formats are parsed once and kept by the address of their text: a text
// changed in place, at the same address, must be walked as it now reads.
TEST_F(CodecTest, AFormatTextChangedInPlaceIsWalkedAsItNowReads) {
    struct Case {
        const char* fmt;
        Bytes bytes;  // the fields of 1, 2 (and "ab" for a text)
    };
    const Case cases[] = {
        {"ih", {1, 0, 0, 0, 2, 0}},
        {"hi", {1, 0, 2, 0, 0, 0}},
        {"cs2", {1, 'a', 'b'}},
        {"cC", {1, 2}},
        {"iF", {1, 0, 0, 0}},  // the blob's argument is missing: the walk stops before it
    };
    char text[8] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fmt);
        std::snprintf(text, sizeof text, "%s", c.fmt);
        const std::string_view fmt(text);
        Protocal::WriteBegin(3);
        if (fmt[1] == 's') Args(text, 1, "ab");
        else if (fmt[1] == 'F') Args(text, 1);
        else Args(text, 1, 2);
        Protocal::WriteFMT(fmt, L);
        EXPECT_EQ(Written(), c.bytes);

        lua_settop(L, 0);
        int pushed = -1;
        Deliver(Message(3, c.bytes), [&] { pushed = Protocal::ReadFMT(fmt, L); });
        ASSERT_EQ(pushed, 2 - (fmt == "iF"));
        EXPECT_EQ(lua_tonumber(L, 1), 1);
    }
}

TEST_F(CodecTest, TypeAndFieldsMakeTheDocumentedMessage) {
    Protocal::WriteBegin(7);
    Args("ih", 1, 2);
    EXPECT_EQ(Protocal::WriteFMT("ih", L), 2);
    EXPECT_EQ(Written(0), (Bytes{0x07, 0, 0, 0, 0x01, 0, 0, 0, 0x02, 0}));
    EXPECT_EQ(Protocal::g_write_msg_type, 7u);

    lua_settop(L, 0);
    int pushed = 0;
    Deliver(Written(0), [&] { pushed = Protocal::ReadFMT("ih", L); });
    EXPECT_EQ(host_->calls().back(), "OnNetRecv 7 1");
    ASSERT_EQ(pushed, 2);
    EXPECT_EQ(lua_tonumber(L, 1), 1);
    EXPECT_EQ(lua_tonumber(L, 2), 2);
    EXPECT_EQ(Protocal::g_read_msg_length, 10);
}

TEST_F(CodecTest, FixedTextFields) {
    struct Case {
        std::string value;
        Bytes bytes;
        bool copied;
    };
    const Case cases[] = {
        {"ab", {0x61, 0x62, 0, 0}, true},
        {"abcd", {0x61, 0x62, 0x63, 0x64}, true},
        {"abcde", {0, 0, 0, 0}, false},
        {std::string("a\0c", 3), {0x61, 0, 0x63, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Protocal::WriteBegin(1);
        Args("s4", c.value);
        EXPECT_EQ(Protocal::WriteFMT("s4", L), 2);
        EXPECT_EQ(Written(), c.bytes);
        Protocal::WriteBegin(1);
        Args("s4", c.value);
        Protocal::m_write_index = 0;
        EXPECT_EQ(Protocal::WriteString(L, 4), c.copied);
    }

    struct ReadCase {
        Bytes bytes;
        std::string text;
    };
    const ReadCase reads[] = {
        {{0x61, 0x62, 0x00, 0x63}, "ab"},
        {{0x61, 0x62, 0x63, 0x64}, "abcd"},
        {{0x00, 0x62, 0x63, 0x64}, ""},
    };
    for (const auto& r : reads) {
        lua_settop(L, 0);
        Deliver(Message(1, r.bytes), [&] { EXPECT_EQ(Protocal::ReadFMT("s4", L), 1); });
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        EXPECT_EQ(std::string(s, n), r.text);
        EXPECT_EQ(Protocal::g_read_msg_length, 8);
    }
    // The value reader keeps every byte, zeros included.
    Deliver(Message(1, {0x61, 0x00, 0x63}));
    EXPECT_EQ(Protocal::ReadString(3), std::string("a\0c", 3));
}

TEST_F(CodecTest, LongTextFieldsUseTheirOwnScratch) {
    const std::string text(1500, 'x');
    Protocal::WriteBegin(1);
    Args("s1500", text);
    EXPECT_EQ(Protocal::WriteFMT("s1500", L), 5);
    lua_settop(L, 0);
    Deliver(Written(0), [&] { EXPECT_EQ(Protocal::ReadFMT("s1500i", L), 1); });  // the int is past the end
    std::size_t n = 0;
    lua_tolstring(L, 1, &n);
    EXPECT_EQ(n, 1500u);
}

TEST_F(CodecTest, FormatWalkStopsWhereTheArgumentsOrCodesEnd) {
    struct Case {
        const char* fmt;
        int values;
        int result;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"ihi", 2, 2, 6},   // values run out before the last code
        {"ih", 3, 2, 6},    // format ends first
        {"i", 0, 0, 0},     // no values at all
        {"", 2, 0, 0},      // empty format
        {"ixi", 3, 1, 4},   // unknown code
        {"isx", 2, 0, 4},   // s without digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fmt);
        Protocal::WriteBegin(1);
        lua_settop(L, 0);
        lua_pushstring(L, c.fmt);
        for (int v = 0; v < c.values; ++v) lua_pushnumber(L, v + 1);
        EXPECT_EQ(Protocal::WriteFMT(c.fmt, L), c.result);
        EXPECT_EQ(Written().size(), c.bytes);
    }
}

TEST_F(CodecTest, ReadWalkStopsAtUnknownCodesAndBadTextCodes) {
    const Bytes msg = Message(3, {1, 0, 0, 0, 2, 0, 0, 0});
    struct Case {
        const char* fmt;
        int pushed;
    };
    const Case cases[] = {{"i?i", 1}, {"isz", 1}, {"", 0}, {"ii", 2}, {"is", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fmt);
        lua_settop(L, 0);
        int pushed = -1;
        Deliver(msg, [&] { pushed = Protocal::ReadFMT(c.fmt, L); });
        EXPECT_EQ(pushed, c.pushed);
        EXPECT_EQ(lua_gettop(L), c.pushed);
    }
}

TEST_F(CodecTest, ReadFormatFailuresAreLoggedWithTheMessageType) {
    test::ErrorLines errors;
    lua_settop(L, 0);
    Deliver(Message(42, {1, 0, 0, 0}), [&] {
        Protocal::g_read_msg_length = 6;
        EXPECT_EQ(Protocal::ReadFMT("ci", L), 1);
    });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.lines()[0].rfind("ReadFMT ", 0), 0u);
    EXPECT_NE(errors.lines()[0].find(" ID 42"), std::string::npos);
    EXPECT_EQ(Protocal::g_read_msg_length, 7);
}

TEST_F(CodecTest, WriteFailuresKeepTheBufferInsideItsEnd) {
    test::ErrorLines errors;
    luaL_dostring(L, "function traceback(s) return 'stack of the script' end");
    Protocal::WriteBegin(5);
    Protocal::g_cur_write_length = Protocal::kBufferSize - 2;
    Args("ci", 1, 2);
    EXPECT_EQ(Protocal::WriteFMT("ci", L), 1);
    EXPECT_EQ(Protocal::g_cur_write_length, Protocal::kBufferSize - 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.lines()[0].rfind("Protocal 5  WriteFMT error : ", 0), 0u);
    EXPECT_NE(errors.lines()[0].find("\n lua stack of the script"), std::string::npos);

    // Globals guarded by an erroring __index: the error line is still written.
    luaL_dostring(L, "traceback = nil setmetatable(_G, {__index = function() error('undefined global') end})");
    Protocal::WriteBegin(5);
    Protocal::g_cur_write_length = Protocal::kBufferSize;
    Args("i", 1);
    EXPECT_EQ(Protocal::WriteFMT("i", L), 0);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors.lines()[1].find("WriteFMT error : "), std::string::npos);
    luaL_dostring(L, "setmetatable(_G, nil)");

    // Wrong kinds of argument.
    Protocal::WriteBegin(5);
    Args("ii", 1, "not a number");
    EXPECT_EQ(Protocal::WriteFMT("ii", L), 1);
    Args("s4", 3.0);
    Args("s4");
    lua_pushnil(L);
    EXPECT_EQ(Protocal::WriteFMT("s4", L), 0);
    Args("is", 1, 2);
    EXPECT_EQ(Protocal::WriteFMT("is", L), 1);  // an s that ends the format
    Args("s999999999", "x");
    EXPECT_EQ(Protocal::WriteFMT("s999999999", L), 0);
    EXPECT_EQ(errors.size(), 6u);

    // Positions set out of range by a script cannot move a write outside.
    Protocal::g_cur_write_length = -8;
    EXPECT_EQ(Protocal::WriteInt(std::int32_t{1}), 0);
    Protocal::g_cur_write_length = Protocal::kBufferSize * 4;
    EXPECT_EQ(Protocal::WriteBegin(2), 0);
    EXPECT_EQ(Protocal::g_cur_write_length, 4);
}

TEST_F(CodecTest, ValueReadersRefusePastTheEnd) {
    test::ErrorLines errors;
    Deliver(Message(1, {0x10, 0x20}));
    EXPECT_EQ(Protocal::ReadShort(), std::optional<std::int16_t>(0x2010));
    Protocal::g_read_msg_length = 5;
    EXPECT_FALSE(Protocal::ReadInt().has_value());
    EXPECT_FALSE(Protocal::ReadString(4).has_value());
    EXPECT_FALSE(Protocal::ReadString(-1).has_value());
    EXPECT_EQ(Protocal::ReadUchar(), std::optional<std::uint8_t>(0x20));
    Protocal::g_read_msg_length = -1;
    EXPECT_FALSE(Protocal::ReadChar().has_value());
    lua_settop(L, 0);
    EXPECT_EQ(Protocal::ReadChar(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(errors.size(), 5u);
}

TEST_F(CodecTest, ReadingMoreFieldsThanTheLuaStackHoldsStops) {
    test::ErrorLines errors;
    const std::string fmt(20000, 'c');
    lua_settop(L, 0);
    int pushed = 0;
    Deliver(Message(1, Bytes(fmt.size())), [&] { pushed = Protocal::ReadFMT(fmt, L); });
    EXPECT_GT(pushed, 0);
    EXPECT_LT(pushed, 20000);
    EXPECT_EQ(lua_gettop(L), pushed);
    EXPECT_TRUE(errors.Contains("the Lua stack is full"));
}

TEST_F(CodecTest, ReceiveBufferKeepsWhatTheDocumentedStepsLeave) {
    Bytes first(100);
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i + 1);
    Deliver(first, [] { Protocal::g_read_msg_length = 50; });
    Deliver(Bytes(20, 0xEE));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Protocal::g_read_msg[i], 0xEE);
    for (int i = 20; i < 50; ++i) EXPECT_EQ(Protocal::g_read_msg[i], 0) << i;
    for (int i = 50; i < 100; ++i) EXPECT_EQ(Protocal::g_read_msg[i], first[i]) << i;
}

// A short message after a longer one: every reader stops at the short
// message's own end instead of returning the earlier message's bytes.
TEST_F(CodecTest, ReadsStopAtTheEndOfAShortMessage) {
    test::ErrorLines errors;
    Bytes longer(100, 0x11);
    longer[0] = 1;
    Deliver(longer);
    lua_settop(L, 0);
    Deliver(Bytes{2, 0, 0, 0, 7, 0}, [&] {
        EXPECT_EQ(Protocal::ReadFMT("hi", L), 1);
        EXPECT_EQ(lua_tonumber(L, 1), 7);
        Protocal::g_read_msg_length = 4;
        EXPECT_EQ(Protocal::ReadFMT("s4", L), 0);
        EXPECT_EQ(Protocal::ReadFMT("F", L), 0);
        EXPECT_FALSE(Protocal::ReadInt().has_value());
        EXPECT_FALSE(Protocal::ReadString(3).has_value());
        EXPECT_EQ(Protocal::ReadString(2), std::optional<std::string>(std::string("\x07\0", 2)));
        EXPECT_EQ(Protocal::ReadUchar(L), 0);
    });
    EXPECT_EQ(errors.size(), 6u);
    EXPECT_TRUE(errors.Contains("passes the end of the 6-byte message"));
}

TEST_F(CodecTest, MessageLengthLimits) {
    test::ErrorLines errors;
    struct Case {
        std::int32_t length;
        bool delivered;
    };
    // Fewer than 4 bytes hold no type: dropped with a line.
    const Case cases[] = {{Protocal::kBufferSize, true}, {Protocal::kBufferSize + 1, false}, {-1, false}, {4, true},
                          {3, false}, {0, false}};
    Bytes big(Protocal::kBufferSize + 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const auto before = host_->calls().size();
        ProtocalAnalyze::OnRecv(2, big.data(), c.length);
        EXPECT_EQ(host_->calls().size() - before, c.delivered ? 1u : 0u);
    }
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_TRUE(errors.Contains("too short for its type"));
}

TEST_F(CodecTest, WriteBeginInsideReceiveChangesTheReadType) {
    Deliver(Message(11, {}), [] { Protocal::WriteBegin(12); });
    EXPECT_EQ(Protocal::g_read_msg_type, 12);
    Deliver(Message(0xFFFFFFFF, {}));
    EXPECT_EQ(Protocal::g_read_msg_type, -1);
}

TEST_F(CodecTest, SendHandsTheMessageOverAndClearsIt) {
    std::vector<std::pair<std::uint32_t, Bytes>> sent;
    NetManager::hooks.send = [&](std::uint32_t id, const std::uint8_t* data, std::int32_t len) {
        sent.emplace_back(id, Bytes(data, data + len));
        return true;
    };
    Protocal::WriteBegin(7);
    Args("ih", 1, 2);
    Protocal::WriteFMT("ih", L);
    EXPECT_EQ(Protocal::Send(3), 0);
    EXPECT_EQ(Protocal::Send(3), 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].first, 3u);
    EXPECT_EQ(sent[0].second, (Bytes{7, 0, 0, 0, 1, 0, 0, 0, 2, 0}));
    EXPECT_EQ(sent[1].second, Bytes(10, 0));
}

TEST_F(CodecTest, HostValuesAreConvertedByTheFieldType) {
    test::ErrorLines errors;
    struct Case {
        const char* fmt;
        std::vector<ProtocalValue> values;
        int result;
        Bytes bytes;
    };
    const Case cases[] = {
        {"i", {2.5}, 1, {2, 0, 0, 0}},
        {"i", {3.5}, 1, {4, 0, 0, 0}},
        {"h", {std::string("-12")}, 1, {0xF4, 0xFF}},
        {"C", {300.0}, 0, {}},
        {"I", {-1.0}, 0, {}},
        {"i", {std::string("x")}, 0, {}},
        {"ci", {1.0}, 1, {1}},
        {"Fi", {std::string("ignored"), 5.0}, 2, {5, 0, 0, 0}},
        {"s3", {std::string("ab")}, 2, {0x61, 0x62, 0}},
        {"d", {true}, 1, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"iq", {1.0, 2.0}, 1, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fmt);
        Protocal::WriteBegin(1);
        EXPECT_EQ(Protocal::WriteFmt(c.fmt, c.values), c.result);
        EXPECT_EQ(Written(), c.bytes);
    }
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_TRUE(errors.Contains("Protocal 1  WriteFmt error : "));
}

TEST_F(CodecTest, FileBlobsAreWrittenAndRead) {
    std::ofstream(dir_.path() / "up.bin", std::ios::binary) << "xyz";
    Protocal::WriteBegin(1);
    Args("FFFi", "", "missing.bin", "up.bin", 9);
    EXPECT_EQ(Protocal::WriteFMT("FFFi", L), 4);
    EXPECT_EQ(Written(), (Bytes{0, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z', 9, 0, 0, 0}));

    Protocal::SetFileSavePath("blobs");
    Protocal::SetFileSaveFormate("dat");
    // Blobs are named after the engine's frame time.
    wctest::FrameClock clock;
    for (int frame = 0; frame < 8; ++frame) clock.Frame(0.25);
    lua_settop(L, 0);
    // Two blobs in one frame, then an int32 right after the second.
    Deliver(Message(1, {3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 'd', 'e', 5, 0, 0, 0}),
            [&] { EXPECT_EQ(Protocal::ReadFMT("FFi", L), 3); });
    const std::string first = lua_tostring(L, 1);
    const std::string second = lua_tostring(L, 2);
    EXPECT_EQ(first, "file_2000000.dat");
    EXPECT_NE(first, second);
    EXPECT_EQ(lua_tonumber(L, 3), 5);
    auto read = [&](const std::string& name) {
        std::ifstream in(dir_.path() / "blobs" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(first), "abc");
    EXPECT_EQ(read(second), "de");
}

// With no save folder set, a received blob goes under the writable folder,
// never into the process's working folder; with no writable folder either it
// is refused.
TEST_F(CodecTest, BlobsWithoutASaveFolderGoUnderTheWritableFolder) {
    std::vector<std::string> paths;
    Protocal::writeFile = [&](const std::string& path, std::span<const std::uint8_t>) {
        paths.push_back(path);
        return true;
    };
    lua_settop(L, 0);
    Deliver(Bytes{1, 0, 0, 0, 1, 0, 0, 0, 'a'}, [&] { EXPECT_EQ(Protocal::ReadFMT("F", L), 1); });
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], dir_.str() + "/" + lua_tostring(L, 1));

    test::ErrorLines errors;
    engine::Application::persistentDataPath.clear();
    lua_settop(L, 0);
    Deliver(Bytes{1, 0, 0, 0, 1, 0, 0, 0, 'a', 2, 0}, [&] { EXPECT_EQ(Protocal::ReadFMT("F", L), 0); });
    EXPECT_EQ(paths.size(), 1u);
    EXPECT_TRUE(errors.Contains("no writable folder"));
}

TEST_F(CodecTest, DamagedFileBlobsAreRefused) {
    test::ErrorLines errors;
    int written = 0;
    Protocal::writeFile = [&](const std::string&, std::span<const std::uint8_t>) { return ++written, true; };
    struct Case {
        Bytes fields;
        const char* what;
    };
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF}, "negative"},
        {{0xFD, 0xFF, 0x01, 0x00}, "passes the end"},
        {{0xFF, 0xFF, 0xFF, 0x7F}, "passes the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lua_settop(L, 0);
        int pushed = -1;
        Deliver(Message(6, c.fields), [&] { pushed = Protocal::ReadFMT("F", L); });
        EXPECT_EQ(pushed, 0);
        EXPECT_EQ(Protocal::g_read_msg_length, 4);
        EXPECT_TRUE(errors.Contains(c.what));
    }
    EXPECT_FALSE(Protocal::ReadFileHelp().has_value());
    EXPECT_EQ(written, 0);
}

TEST_F(CodecTest, SaveFolderStaysInsideTheDataFolder) {
    test::ErrorLines errors;
    Protocal::SetFileSavePath("recv/files");
    const std::string good = Protocal::g_cur_savefile_path;
    EXPECT_EQ(good, dir_.str() + "/recv/files");
    EXPECT_TRUE(std::filesystem::is_directory(good));
    for (const char* bad : {"../outside", "a/../../b", "/etc"}) {
        Protocal::SetFileSavePath(bad);
        EXPECT_EQ(Protocal::g_cur_savefile_path, good) << bad;
    }
    Protocal::SetFileSaveFormate("../../x");
    EXPECT_EQ(Protocal::g_cur_savefile_format, "tmp");
    EXPECT_EQ(errors.size(), 4u);
}

TEST_F(CodecTest, ScratchArraysBySize) {
    struct Case {
        std::int32_t len;
        std::size_t size;
    };
    const Case cases[] = {{0, 16}, {16, 16}, {17, 32}, {100, 128}, {1024, 1024}, {1025, 1025}};
    for (const auto& c : cases) EXPECT_EQ(Protocal::GetByteArray(c.len).size(), c.size) << c.len;
}

TEST_F(CodecTest, BytesHelperStoresLittleEndianInsideTheArray) {
    std::array<std::uint8_t, 8> bytes{};
    BytesHelper::MoveToBytes(bytes, 1, std::uint32_t{0x11223344});
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}));
    BytesHelper::MoveToBytes(bytes, 4, std::int64_t{-1});  // would pass the end
    EXPECT_EQ(bytes[7], 0);
}

}  // namespace
}  // namespace wc
