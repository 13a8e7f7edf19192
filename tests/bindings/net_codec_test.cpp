// The message codec as the scripts see it: messages written and read by
// format, the direct readers and writers, the codec's variables, and every
// failure text. A failing read or write is logged and returns nothing; it
// never becomes a Lua error.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/util/WebGL_Confing.h"
#include "engine/app/Application.h"
#include "net/HeartbeatThread.h"
#include "net/NetManager.h"
#include "net/Protocal.h"
#include "net/ProtocalAnalyze.h"
#include "tests/bindings/BindingFixture.h"
#include "tests/net/NetTestSupport.h"

namespace bindtest {
namespace {

using wc::Protocal;

// One message caught by the send hook. The bytes are a copy, because the hook receives just a
// pointer and a length into a buffer that the next WriteBegin reuses.
struct Sent {
    std::uint32_t netid;
    std::vector<std::uint8_t> bytes;
};

// The codec keeps its buffers, lengths and settings in static members of Protocal, shared by the
// whole process. The fixture resets them on both sides of a test, so neither an earlier test nor a
// failed one can shift the positions that the next test relies on.
class NetCodecTest : public BindingTest {
protected:
    void SetUp() override {
        // The device path: start-up clears the web flag on this build.
        wc::WebGL_Confing::IsWebglRuntime = false;
        Protocal::ResetForTests();
        wc::ProtocalAnalyze::onNetRecv = {};
        // Stands in for the network: it records the message and reports success, so Send works
        // without a connection. It captures this fixture, which is why TearDown must clear it
        // before the fixture is destroyed.
        wc::NetManager::hooks.send = [this](std::uint32_t netid, const std::uint8_t* data, std::int32_t len) {
            // Keeps the list intact if a send arrives from another thread.
            std::lock_guard lock(sentMu);
            sent.push_back({netid, std::vector<std::uint8_t>(data, data + len)});
            return true;
        };
        BindingTest::SetUp();
    }
    void TearDown() override {
        BindingTest::TearDown();
        wc::NetManager::hooks.send = nullptr;
        Protocal::ResetForTests();
    }
    // A received message in the read buffer, as the connection layer delivers it.
    static void Receive(const std::vector<std::uint8_t>& bytes) {
        wc::ProtocalAnalyze::OnRecv(1, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    // Looks for a line of level 1 whose whole text matches, including a trailing newline where the
    // message has one. Lines pile up during a test, so a loop over cases must call ClearLines
    // first or an earlier case could satisfy the check.
    bool Logged(const std::string& text) const {
        for (const Line& l : lines)
            if (l.level == 1 && l.text == text) return true;
        return false;
    }
    // The write buffer has a fixed size, and just the first g_cur_write_length bytes belong to the
    // message. The length must lie within the buffer, so this is not meant for tests that set it
    // to a bad value.
    std::vector<std::uint8_t> Written() const {
        return {Protocal::g_write_msg.begin(), Protocal::g_write_msg.begin() + Protocal::g_cur_write_length};
    }

    std::mutex sentMu;
    std::vector<Sent> sent;
};

using Bytes = std::vector<std::uint8_t>;

TEST_F(NetCodecTest, WritesAMessageByFormatAndSendsIt) {
    ASSERT_EQ(Run("begin = Protocal.WriteBegin(7)\n"
                  "written = Protocal.WriteFMT('ih', 1, 2)\n"
                  "sendResult = Protocal.Send(3)"),
              "");
    EXPECT_EQ(Eval("begin"), "0");
    EXPECT_EQ(Eval("written"), "2");
    EXPECT_EQ(Eval("sendResult"), "0");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].netid, 3u);
    // The message is the type as four little-endian bytes, then four for 'i' and two for 'h', 10
    // in total. The connection id 3 is passed beside the message and is not part of it.
    EXPECT_EQ(sent[0].bytes, (Bytes{7, 0, 0, 0, 1, 0, 0, 0, 2, 0}));
    EXPECT_EQ(Eval("Protocal.g_cur_write_length"), "10");  // kept until the next WriteBegin
    EXPECT_TRUE(Errors().empty());
}

TEST_F(NetCodecTest, MessageTypesAndIdsFromNegativeNumbers) {
    // Negative numbers wrap into the unsigned 32-bit range: -1 becomes 4294967295 and -2 becomes
    // 4294967294. A message without values is just its four type bytes.
    ASSERT_EQ(Run("Protocal.WriteBegin(-1) Protocal.Send(-2)"), "");
    EXPECT_EQ(Eval("Protocal.g_write_msg_type"), "4294967295");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].netid, 4294967294u);
    EXPECT_EQ(sent[0].bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // A fraction is cut off, not rounded: 3.9 gives type 3.
    ASSERT_EQ(Run("Protocal.WriteBegin(3.9)"), "");
    EXPECT_EQ(Eval("Protocal.g_write_msg_type"), "3");
}

TEST_F(NetCodecTest, ReadsTheReceivedMessageByFormat) {
    // The parts are 4 bytes of type, 4 for 'i', 2 for 'h' and 4 for 's4', which makes the 14
    // checked below. The length thus counts the type as well.
    Receive({7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 'a', 'b', 0, 'c'});
    ASSERT_EQ(Run("a, b, c, d = Protocal.ReadFMT('ihs4')\n"
                  "n = select('#', Protocal.ReadFMT(''))"),
              "");
    EXPECT_EQ(Eval("a"), "1");
    EXPECT_EQ(Eval("b"), "2");
    // 's4' uses up four bytes, but the string ends at the first zero, so the 'c' behind it is
    // consumed and dropped.
    EXPECT_EQ(Eval("c"), "ab");
    EXPECT_EQ(Eval("d"), "nil");
    EXPECT_EQ(Eval("n"), "0");
    EXPECT_EQ(Eval("Protocal.g_read_msg_type"), "7");
    EXPECT_EQ(Eval("Protocal.g_read_msg_length"), "14");
}

TEST_F(NetCodecTest, DirectReadersAndWritersUseTheirOwnArguments) {
    // 0xFE read as a signed char is -2, and the bytes 0x34 0x12 are 0x1234, or 4660, in
    // little-endian order. The last four bytes form the string, with a zero in the middle.
    Receive({9, 0, 0, 0, 0xFE, 0x34, 0x12, 'x', 'y', 0, 'z'});
    ASSERT_EQ(Run("c = Protocal.ReadChar() h = Protocal.ReadUshort() s = Protocal.ReadString(4)"), "");
    EXPECT_EQ(Eval("c"), "-2");
    EXPECT_EQ(Eval("h"), "4660");
    EXPECT_EQ(Eval("#s"), "4");  // the value reader keeps zero bytes

    ASSERT_EQ(Run("Protocal.WriteBegin(5)\n"
                  "w1 = Protocal.WriteInt(-3)\n"
                  "w2 = Protocal.WriteString('ab', 4)\n"
                  "w3 = Protocal.WriteUchar(300)\n"
                  "w4 = Protocal.WriteFMT('i')"),
              "");
    EXPECT_EQ(Eval("w1"), "1");
    EXPECT_EQ(Eval("w2"), "1");
    EXPECT_EQ(Eval("w3"), "1");
    EXPECT_EQ(Eval("w4"), "0");  // a format without values writes nothing
    // Shows three conversions: -3 in two's complement, 'ab' filled up with zeros to the requested
    // 4 bytes, and 300 reduced to its low byte, 300 - 256 = 44 or 0x2C.
    EXPECT_EQ(Written(), (Bytes{5, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 'a', 'b', 0, 0, 0x2C}));
}

TEST_F(NetCodecTest, HostValueWriterConvertsItsValues) {
    // WriteFmt and WriteFMT are separate functions that differ in case alone. This one converts
    // its values: the string '12' becomes the integer 12 and 3.5 is rounded to 4, where WriteBegin
    // would cut the fraction off.
    ASSERT_EQ(Run("Protocal.WriteBegin(1) r = Protocal.WriteFmt('iHs3', '12', 3.5, 'ok')"), "");
    // The result is the position reached in the format, not the number of values: 'iHs3' has four
    // characters but takes three values.
    EXPECT_EQ(Eval("r"), "4");
    EXPECT_EQ(Written(), (Bytes{1, 0, 0, 0, 12, 0, 0, 0, 4, 0, 'o', 'k', 0}));
}

TEST_F(NetCodecTest, BuffersAreLiveByteArrays) {
    // 258 is 0x0102, stored as the bytes 2, 1, 0, 0. Index 1 therefore holds 1, which also shows
    // that the script's array counts from zero.
    ASSERT_EQ(Run("Protocal.WriteBegin(258) b = Protocal.g_write_msg"), "");
    // The length is that of the whole buffer, not of the message being written.
    EXPECT_EQ(Eval("b.Length"), std::to_string(Protocal::kBufferSize));
    EXPECT_EQ(Eval("b[1]"), "1");
    // The script holds a view of the host's buffer, so the assignment is visible in Protocal at
    // once, without being written back.
    ASSERT_EQ(Run("b[4] = 99"), "");
    EXPECT_EQ(Protocal::g_write_msg[4], 99);
    // Assigning one buffer to the other copies its bytes.
    ASSERT_EQ(Run("Protocal.g_read_msg = Protocal.g_write_msg"), "");
    EXPECT_EQ(Protocal::g_read_msg[4], 99);
    EXPECT_EQ(Protocal::g_read_msg.size(), Protocal::g_write_msg.size());
}

TEST_F(NetCodecTest, NumericVariables) {
    struct Case {
        const char* assign;
        const char* read;
        const char* expected;
    };
    // The small reader fields clamp to their range: 300 becomes 255 in a byte and -1 becomes 0 in
    // an unsigned short. The message type wraps instead, so -1 becomes 4294967295. The signed
    // 32-bit length clamps 1e12 to 2147483647, and fractions are cut towards zero.
    const Case cases[] = {
        {"Protocal.g_gs_id = 7", "Protocal.g_gs_id", "7"},
        {"Protocal.g_gs_id = -7.9", "Protocal.g_gs_id", "-7"},
        {"Protocal.g_cur_read_length = 'x'", "Protocal.g_cur_read_length", "0"},  // a non-number is 0, unlogged
        {"Protocal.g_write_msg_length = '12'", "Protocal.g_write_msg_length", "12"},
        {"Protocal.m_reader_byte = 300", "Protocal.m_reader_byte", "255"},
        {"Protocal.m_reader_SByte = -200", "Protocal.m_reader_SByte", "-128"},
        {"Protocal.m_reader_UInt16 = -1", "Protocal.m_reader_UInt16", "0"},
        {"Protocal.m_reader_Int16 = 1234.7", "Protocal.m_reader_Int16", "1234"},
        {"Protocal.g_write_msg_type = -1", "Protocal.g_write_msg_type", "4294967295"},
        {"Protocal.g_read_msg_length = 1e12", "Protocal.g_read_msg_length", "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assign);
        // Without this, an error logged by one case would fail the cases after it too.
        ClearLines();
        ASSERT_EQ(Run(c.assign), "");
        EXPECT_EQ(Eval(c.read), c.expected);
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(NetCodecTest, FileSaveSettingsStayInsideTheWritableFolder) {
    wc::test::TempDir dir;
    // The data path is a process-wide static, so it is saved here and put back at the end for the
    // tests that follow.
    const std::string saved = engine::Application::persistentDataPath;
    engine::Application::persistentDataPath = dir.str();
    // Gathers what the codec itself logs, apart from the binding's own lines that Errors()
    // returns.
    wc::test::ErrorLines codecErrors;

    // The function takes a folder name relative to the writable folder and creates it, while the
    // variable holds the full path. That is why 'blobs' is accepted here but assigning 'relative'
    // to the variable is refused below.
    ASSERT_EQ(Run("Protocal.SetFileSavePath('blobs') Protocal.SetFileSaveFormate('bin')"), "");
    EXPECT_EQ(Eval("Protocal.g_cur_savefile_path"), dir.str() + "/blobs");
    EXPECT_EQ(Eval("Protocal.g_cur_savefile_format"), "bin");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "blobs"));

    struct Case {
        const char* code;
        const char* path;    // expected g_cur_savefile_path afterwards (relative to the folder)
        const char* format;  // expected g_cur_savefile_format afterwards
        bool refused;
    };
    // The cases build on one another, so their order matters. The first moves the path to
    // blobs/inner, and the refused ones must leave it there. In the third, three steps up from
    // blobs/inner end one level above the writable folder. A format may not contain a path
    // separator of either kind.
    const Case cases[] = {
        {"Protocal.g_cur_savefile_path = Protocal.g_cur_savefile_path .. '/inner'", "/blobs/inner", "bin", false},
        {"Protocal.g_cur_savefile_path = '/etc'", "/blobs/inner", "bin", true},
        {"Protocal.g_cur_savefile_path = Protocal.g_cur_savefile_path .. '/../../..'", "/blobs/inner", "bin", true},
        {"Protocal.g_cur_savefile_path = 'relative'", "/blobs/inner", "bin", true},
        {"Protocal.SetFileSavePath('../out')", "/blobs/inner", "bin", true},
        {"Protocal.g_cur_savefile_format = 'a/b'", "/blobs/inner", "bin", true},
        {"Protocal.SetFileSaveFormate('..\\\\x')", "/blobs/inner", "bin", true},
        {"Protocal.g_cur_savefile_format = 'dat'", "/blobs/inner", "dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The error list grows over the whole loop, so a case is judged by the change in its size.
        // That also makes an accepted case fail if it logs something.
        const std::size_t before = codecErrors.size();
        ASSERT_EQ(Run(c.code), "");
        EXPECT_EQ(Eval("Protocal.g_cur_savefile_path"), dir.str() + c.path);
        EXPECT_EQ(Eval("Protocal.g_cur_savefile_format"), c.format);
        EXPECT_EQ(codecErrors.size() > before, c.refused);
    }
    // Nil is accepted as a value for the path and clears it.
    ASSERT_EQ(Run("Protocal.g_cur_savefile_path = nil"), "");
    EXPECT_EQ(Eval("Protocal.g_cur_savefile_path"), "");
    engine::Application::persistentDataPath = saved;
}

// File blobs through the binding: a file below the writable folder is sent
// with its length; a name that leaves the folder is refused and adds nothing;
// a received blob is saved under the save folder and its name returned.
TEST_F(NetCodecTest, FileBlobs) {
    // The writable folder sits one level below the temporary root, so that outside.bin can exist
    // next to it. The refusals below are then due to where the file lies, not to its being
    // missing.
    wc::test::TempDir root;
    const std::filesystem::path dir = root.path() / "writable";
    std::filesystem::create_directories(dir);
    const std::string saved = engine::Application::persistentDataPath;
    engine::Application::persistentDataPath = dir.string();
    std::ofstream(dir / "blob.bin") << "xyz";
    std::ofstream(root.path() / "outside.bin") << "secret";
    wc::test::ErrorLines codecErrors;

    ASSERT_EQ(Run("Protocal.WriteBegin(3) w = Protocal.WriteFileHelp('blob.bin')"), "");
    // The refused call below gives 0 as well, so this result does not tell success from failure.
    // The written bytes and the error count do.
    EXPECT_EQ(Eval("w"), "0");
    // After the type comes the blob's length, 3, as four bytes, and then its content.
    EXPECT_EQ(Written(), (Bytes{3, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'}));
    EXPECT_EQ(codecErrors.size(), 0u);

    struct Case {
        std::string code;
        const char* result;
    };
    // In the second case the 5 is written before 'F' is refused, so the result is 1, the position
    // of the failing 'F', and the message has 4 + 4 = 8 bytes. The third path enters a subfolder
    // first but still resolves to a file outside the writable folder.
    const Case cases[] = {
        {"r = Protocal.WriteFMT('F', '../outside.bin')", "0"},
        {"r = Protocal.WriteFMT('iF', 5, '/etc/hostname')", "1"},
        {"r = Protocal.WriteFileHelp('sub/../../outside.bin')", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::size_t before = codecErrors.size();
        ASSERT_EQ(Run("Protocal.WriteBegin(3) " + c.code), "");
        EXPECT_EQ(Eval("r"), c.result);
        EXPECT_GT(codecErrors.size(), before);
        EXPECT_LE(Protocal::g_cur_write_length, 8);  // the type and at most the int32, never a blob
    }

    // The save folder must be set before the read, since reading 'F' writes the blob to disk
    // there.
    ASSERT_EQ(Run("Protocal.SetFileSavePath('got')"), "");
    // Type 4, blob length 2, the bytes "hi", then the integer 9. Reading 9 afterwards proves that
    // 'F' moved on by exactly the length field and the two content bytes.
    Receive({4, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 9, 0, 0, 0});
    ASSERT_EQ(Run("name, after = Protocal.ReadFMT('Fi')"), "");
    EXPECT_EQ(Eval("after"), "9");
    const std::string name = Eval("name");
    // The returned name is relative to the save folder, so the folder has to be put in front of
    // it.
    std::ifstream in(dir / "got" / name);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "hi");
    engine::Application::persistentDataPath = saved;
}

// Every refused call: the text logged by the binding, and how many results
// the script gets back ("n").
TEST_F(NetCodecTest, FailureTexts) {
    struct Case {
        const char* code;
        const char* logged;
        int results;
    };
    // A result count of 0 means the call was given up, and 1 means it logged and still ran. The
    // last three cases are assignments, which return nothing, so they set n themselves; that n is
    // set at all shows the chunk ran on after the failure.
    const Case cases[] = {
        {"n = select('#', Protocal.ReadInt(1, 2))", "invalid arguments to method: Protocal.ReadInt", 0},
        {"n = select('#', Protocal.ReadChar(5))", "invalid arguments to method: Protocal.ReadChar", 0},
        {"n = select('#', Protocal.ReadDouble(nil))", "invalid arguments to method: Protocal.ReadDouble", 0},
        {"n = select('#', Protocal.ReadString())", "invalid arguments to method: Protocal.ReadString", 0},
        {"n = select('#', Protocal.ReadString(2, 3))", "invalid arguments to method: Protocal.ReadString", 0},
        {"n = select('#', Protocal.New(1))", "invalid arguments to method: Protocal.New", 0},
        // A count check logs and the call goes on.
        {"n = select('#', Protocal.WriteBegin())", "no overload for method '' takes '0' arguments", 1},
        {"n = select('#', Protocal.Send(1, 2))", "no overload for method '' takes '2' arguments", 1},
        {"n = select('#', Protocal.ReadFMT('i', 'extra'))", "no overload for method '' takes '2' arguments", 1},
        {"n = select('#', Protocal.WriteString('ab'))", "no overload for method '' takes '1' arguments", 1},
        {"n = select('#', Protocal.pset_gs_id(nil, 1))", "object reference not set: Protocal has no instance:\n", 0},
        {"n = select('#', Protocal.pcur_msg_to_hex_string())",
         "object reference not set: Protocal has no instance:\n", 0},
        {"Protocal.g_read_msg = 5 n = 0", "byte[] expected, got nil", 0},
        {"Protocal.g_write_msg = Protocal.New() n = 0", "byte[] expected, got Protocal", 0},
        {"Protocal.g_cur_savefile_format = {} n = 0", "string expected, got table", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Several cases expect the same text, so the lines of the previous case must be gone
        // before this one is judged.
        ClearLines();
        ASSERT_EQ(Run(c.code), "");
        EXPECT_EQ(Eval("n"), std::to_string(c.results));
        EXPECT_TRUE(Logged(c.logged));
    }
    // The functions refused above for lack of an instance go through once one is passed as the
    // first argument.
    EXPECT_EQ(Eval("select('#', Protocal.pset_gs_id(Protocal.New(), 1))"), "1");
    EXPECT_EQ(Eval("Protocal.pcur_msg_to_hex_string(Protocal.New(), 1)"), "1");
}

// Reads and writes past a buffer's end, damaged blobs and bad lengths: the
// codec logs, the script gets nothing (or the format index reached) and
// runs on.
TEST_F(NetCodecTest, FailingReadsAndWritesNeverRaise) {
    struct Case {
        const char* setup;
        const char* call;
        const char* expected;  // the call's results joined by ","
    };
    // A failing read keeps the values read before it: with the length at 6, 'hi' yields the 0 of
    // 'h' and nothing for 'i'. A failing write returns the position reached, so a table given for
    // the second 'i' gives 1. For the damaged blobs, 255 in byte 7 sets the sign bit and makes the
    // length negative, and 2 in byte 6 makes it 2 * 65536 = 131072, far beyond the 8-byte message.
    const Case cases[] = {
        {"Protocal.g_read_msg_length = 131070", "Protocal.ReadInt()", ""},
        {"Protocal.g_read_msg_length = 131068", "Protocal.ReadLong()", ""},
        {"Protocal.g_read_msg_length = 131068", "Protocal.ReadFMT('ii')", ""},  // past the 8-byte message
        {"Protocal.g_read_msg_length = 6", "Protocal.ReadFMT('hi')", "0"},
        {"Protocal.g_read_msg_length = -4", "Protocal.ReadUint()", ""},
        {"Protocal.g_read_msg_length = 131070", "Protocal.ReadString(10)", ""},
        {"", "Protocal.ReadString(-1)", ""},
        {"Protocal.g_read_msg[4] = 255 Protocal.g_read_msg[7] = 255", "Protocal.ReadFileHelp()", ""},  // length -1
        {"Protocal.g_read_msg[6] = 2", "Protocal.ReadFMT('F')", ""},  // past the end
        {"Protocal.WriteBegin(1) Protocal.g_cur_write_length = 131070", "Protocal.WriteFMT('ii', 1, 2)", "0"},
        {"Protocal.WriteBegin(1) Protocal.g_cur_write_length = 131070", "Protocal.WriteInt(1)", "0"},
        {"Protocal.WriteBegin(1) Protocal.g_cur_write_length = 131070", "Protocal.WriteString('abc', 3)", "0"},
        {"Protocal.WriteBegin(1) Protocal.g_cur_write_length = -9", "Protocal.WriteDouble(1)", "0"},
        {"Protocal.WriteBegin(1)", "Protocal.WriteFMT('ii', 1, {})", "1"},
        {"Protocal.WriteBegin(1)", "Protocal.WriteInt('x')", "0"},
        {"Protocal.g_read_msg = nil", "Protocal.ReadFMT('i')", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " | " + c.call);
        // Each case starts from a valid message of type 1 with four zero bytes after it, which the
        // setup then damages.
        Receive({1, 0, 0, 0, 0, 0, 0, 0});
        wc::test::ErrorLines codecErrors;
        ClearLines();
        ASSERT_EQ(Run(c.setup), "");
        // Wrapping the call in a table catches however many results it gives, none included. They
        // pass through tostring because table.concat raises an error on values such as booleans.
        ASSERT_EQ(Run("local r = {" + std::string(c.call) + "}\n"
                      "for i = 1, #r do r[i] = tostring(r[i]) end\n"
                      "out = table.concat(r, ',')"),
                  "");
        EXPECT_EQ(Eval("out"), c.expected);
        // Some failures are logged by the codec and others by the binding, so a line in either
        // place counts.
        EXPECT_GT(codecErrors.size() + Errors().size(), 0u);
        // Done inside the loop so that a bad length or the buffer set to nil does not reach the
        // next case.
        Protocal::ResetForTests();
    }
}

TEST_F(NetCodecTest, NetworkClassesReachTheirSingletons) {
    // rawequal skips "__eq", so this proves that both calls return the very same Lua value and not
    // two that merely compare equal.
    EXPECT_EQ(Eval("rawequal(NetManager.GetInstance(), NetManager.GetInstance())"), "true");
    EXPECT_EQ(Eval("rawequal(HeartbeatThread.New(), HeartbeatThread.GetInstance())"), "true");
    // An IPv6 literal is refused before the library is asked.
    EXPECT_EQ(Eval("NetManager.GetInstance():ConnectAsyn('::1', 80, 1000)"), "-1");

    // Fetched on the host side to show that the script's heartbeat is this same object and that
    // the arguments arrive in the right order: 77 as the message type, 4 as the connection id.
    auto* heartbeat = wc::HeartbeatThread::GetInstance();
    ASSERT_EQ(Run("hb = HeartbeatThread.GetInstance() hb:Run(77, 4, 60) running = hb:GetHBThreadState()"), "");
    EXPECT_EQ(Eval("running"), "true");
    EXPECT_EQ(heartbeat->msg_type.load(), 77u);
    EXPECT_EQ(heartbeat->net_id.load(), 4u);
    // The heartbeat is stopped before the test ends, because TearDown takes away the send hook and
    // the fixture it points to.
    ASSERT_EQ(Run("hb:Stop() stopped = hb:GetHBThreadState()"), "");
    EXPECT_EQ(Eval("stopped"), "false");

    ClearLines();
    EXPECT_EQ(Eval("select('#', HeartbeatThread.GetInstance():Run(1))"), "0");
    EXPECT_TRUE(Logged("invalid arguments to method: HeartbeatThread.Run"));
    // The refused call must have no effect: with too few arguments, the heartbeat stays stopped.
    EXPECT_FALSE(heartbeat->GetHBThreadState());
}

}  // namespace
}  // namespace bindtest
