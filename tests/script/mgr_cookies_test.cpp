/*
 * Tests the cookie store, which keeps tables below the Lua global Cookies and saves them as
 * compressed Lua source files. Test chunks change the tables, WriteSingleCookie queues a save,
 * Wait lets the background writer finish, and Restart followed by CreateCookie reads the file back
 * into a new Lua state. Files are inspected only after Wait or Restart, since a save may still be
 * running before that. Other tests plant damaged or leftover files in the cookie folder and check
 * what the next load or save does with them. Log lines are collected under a mutex because saves
 * run beside the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

extern "C" {
#include <lua.h>
}

#include "core/util/Util.h"
#include "core/util/WebGL_Confing.h"
#include "native/pak/PakWriter.h"
#include "script/BridgeLog.h"
#include "script/LuaScriptMgr.h"
#include "script/cookies/CookieFile.h"
#include "script/cookies/CookieManager.h"
#include "tests/support/SmallDisk.h"

namespace {

namespace fs = std::filesystem;
using wc::CookieManager;

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test its own writable folder and a new pair of singletons. Start and Stop can also be
// called inside a test to imitate the program closing and opening again.
class Cookies : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "cookies_XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        root_ = ::mkdtemp(buf.data());
        wc::WebGL_Confing::IsWebglRuntime = false;
        wc::Util::m_persistent_data_path = root_ + "/writable";
        // The writer can log while the test thread is reading, so lines_ is touched only with
        // lock_ held.
        wc::BridgeLog::sink = [this](bool, int level, const std::string& text) {
            std::lock_guard<std::mutex> g(lock_);
            lines_.push_back({level, text});
        };
        Start();
    }
    void TearDown() override {
        // Stopping writes pending saves, which still need the folder and may still log, so it
        // comes before the sink and the folder go.
        Stop();
        wc::BridgeLog::sink = nullptr;
        fs::remove_all(root_);
    }
    // Leaves mgr_ pointing at the new manager; the old pointer is dead after Stop.
    void Start() {
        wc::LuaScriptMgr::GetInstance();
        mgr_ = &CookieManager::sharedCookieManager();
    }
    void Stop() {
        CookieManager::DestroyInstance();  // writes what is pending first
        wc::LuaScriptMgr::DestroyInstance();
    }
    // The Lua state is lost and the files stay, so a value seen afterwards must have come from
    // disk, once CreateCookie has loaded it.
    void Restart() {
        Stop();
        Start();
    }
    // Saves finish in the background; call this before looking at the files or log lines of a
    // save.
    void Wait() { mgr_->m_cookie_handler->WaitForSaves(); }
    void Run(const std::string& chunk) {
        auto& lua = *wc::LuaScriptMgr::GetInstance().lua;
        std::string err;
        lua.LuaLoadBuffer(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(chunk.data()),
                                                         chunk.size()),
                          "test", err);
        // ASSERT leaves only this helper, so the calling test goes on after a script error, with
        // the failure recorded.
        ASSERT_TRUE(err.empty()) << err << "\n" << chunk;
    }
    // The value of a Lua expression, as text.
    std::string Eval(const std::string& expression) {
        // The text is pasted into tostring(), so it has to be a single expression, and a nil value
        // comes back as "nil". The result is read as a C string and ends at the first zero byte,
        // so values that hold one are compared inside Lua instead.
        Run("__probe = tostring(" + expression + ")");
        lua_State* L = wc::LuaScriptMgr::GetInstance().GetL();
        lua_getglobal(L, "__probe");
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "<none>";
        lua_pop(L, 1);
        return out;
    }
    bool Logged(const std::string& text, int level = -1) {
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& [l, t] : lines_)
            if (t == text && (level < 0 || l == level)) return true;
        return false;
    }
    // rfind with position 0 tests only the start of the line; used where the rest of the message
    // varies.
    bool LoggedStart(const std::string& prefix, int level) {
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& [l, t] : lines_)
            if (t.rfind(prefix, 0) == 0 && l == level) return true;
        return false;
    }
    // Ends with a slash, so callers append file names directly.
    std::string Folder() const { return mgr_->GetCookiePath(); }
    // Puts bytes into the cookie folder without going through the manager, as a damaged or
    // leftover file would be.
    void Plant(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string error;
        ASSERT_TRUE(native::pak::WriteFileAtomically(Folder() + name, bytes, error)) << error;
    }
    // Wraps any text in a valid cookie file, so that loading gets past the header and
    // decompression and reaches the step that runs the text.
    static std::vector<std::uint8_t> Encoded(const std::string& text) {
        std::vector<std::uint8_t> out;
        std::string error;
        EXPECT_TRUE(wc::EncodeCookieFile(text, out, error)) << error;
        return out;
    }

    std::string root_;
    CookieManager* mgr_ = nullptr;
    std::mutex lock_;
    std::vector<std::pair<int, std::string>> lines_;
};

TEST_F(Cookies, RoundTripAcrossARestart) {
    EXPECT_TRUE(mgr_->CreateCookie("Main", ""));
    // Covers the kinds of value a save must write as source: both booleans, whole, negative and
    // very large numbers, a string whose quotes, zero byte and line ends need escaping, nested
    // tables, and keys that are not identifiers.
    Run(R"(
        Cookies.Main.flag = true
        Cookies.Main.off = false
        Cookies.Main.count = 3
        Cookies.Main.ratio = -0.1
        Cookies.Main.big = 1e300
        Cookies.Main.text = "line\nquote\" back\\ zero\0 cr\r tab\t end"
        Cookies.Main.list = { "a", "b", { deep = 7 } }
        Cookies.Main["key with spaces"] = "x"
        Cookies.Main[12] = "twelve"
    )");
    // The arguments are the file name, the dotted path of the table below Cookies, and a
    // subfolder, empty for the cookie folder itself.
    mgr_->WriteSingleCookie("Main", "Main", "");
    Wait();
    EXPECT_TRUE(fs::exists(Folder() + "main.cfg")) << "file names are lower case";
    EXPECT_FALSE(fs::exists(Folder() + "main_bak.cfg")) << "the backup is gone once the save is done";

    Restart();
    // Nothing is loaded by the restart itself; the table appears only once CreateCookie is called.
    EXPECT_EQ(Eval("Cookies.MAIN"), "nil");
    // Both spellings lead to main.cfg, and the source inside it names the table as it was saved,
    // so the values return under Cookies.Main.
    EXPECT_TRUE(mgr_->CreateCookie("MAIN", "")) << "names are case-insensitive in effect";
    EXPECT_EQ(Eval("Cookies.Main.flag == true"), "true");
    EXPECT_EQ(Eval("Cookies.Main.off == false"), "true");
    EXPECT_EQ(Eval("Cookies.Main.count"), "3");
    // Compared inside Lua, because tostring rounds and could hide a small loss of precision.
    EXPECT_EQ(Eval("Cookies.Main.ratio == -0.1"), "true");
    EXPECT_EQ(Eval("Cookies.Main.big == 1e300"), "true");
    EXPECT_EQ(Eval("Cookies.Main.text == \"line\\nquote\\\" back\\\\ zero\\0 cr\\r tab\\t end\""), "true");
    EXPECT_EQ(Eval("Cookies.Main.list[3].deep"), "7");
    EXPECT_EQ(Eval("Cookies.Main['key with spaces']"), "x");
    EXPECT_EQ(Eval("Cookies.Main[12]"), "twelve");
    // What was loaded is guarded like the rest.
    Run("Cookies.Main.list[3].f = function() end");
    EXPECT_EQ(Eval("Cookies.Main.list[3].f"), "nil");
}

TEST_F(Cookies, FileHeaderAndSourceText) {
    mgr_->CreateCookie("cfg", "");
    Run("Cookies.cfg.a = { b = 1 }");
    // Only the subtable cfg.a is saved. The text still creates each parent with "or {}", so
    // running it adds to tables that already exist instead of replacing them.
    mgr_->WriteSingleCookie("cfg", "cfg.a", "");
    Wait();
    auto bytes = ReadFile(Folder() + "cfg.cfg");
    ASSERT_GE(bytes.size(), 12u);
    // Four magic bytes, then version 1 as four bytes with the lowest first.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<std::uint8_t>{0x4B, 0x4F, 0x4F, 0x43, 1, 0, 0, 0}));
    std::string text, error;
    ASSERT_TRUE(wc::DecodeCookieFile(bytes, text, error)) << error;
    EXPECT_EQ(text,
              "Cookies = Cookies or {}\n"
              "Cookies[\"cfg\"] = Cookies[\"cfg\"] or {}\n"
              "Cookies[\"cfg\"][\"a\"] = Cookies[\"cfg\"][\"a\"] or {}\n"
              "Cookies[\"cfg\"][\"a\"][\"b\"] = 1\n");
    // Bytes 8 to 11 hold the length of the unpacked text, lowest byte first. The four lines above
    // are 24 + 38 + 48 + 29 = 139 characters, so the file is 12 + 139 = 151 bytes long. The top
    // byte is cast before its shift because it would otherwise be a signed int, where a value of
    // 0x80 or more reaches the sign bit.
    const std::uint32_t raw = bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) | (static_cast<std::uint32_t>(bytes[11]) << 24);
    EXPECT_EQ(raw, text.size());
    EXPECT_EQ(bytes.size(), 12 + text.size()) << "a body that shrinks is padded to the text's length";
}

TEST_F(Cookies, TextThatDoesNotShrinkIsStillSaved) {
    // A fixed seed gives the same noise on every run.
    std::mt19937 gen(3);
    for (std::string text : {std::string("x"), std::string("Cookies = 1\n")}) {
        std::string noise;
        // Characters from 0x21 to 0x7A in random order give a compressor little to remove, and so
        // do the very short texts.
        for (int i = 0; i < 200; ++i) noise += static_cast<char>(0x21 + gen() % 90);
        for (const std::string& t : {text, noise}) {
            auto file = Encoded(t);
            std::string back, error;
            ASSERT_TRUE(wc::DecodeCookieFile(file, back, error)) << error;
            EXPECT_EQ(back, t);
        }
    }
}

TEST_F(Cookies, GuardRefusesWhatCannotBeSaved) {
    mgr_->CreateCookie("g", "");
    struct Case {
        const char* chunk;
        const char* probe;
        const char* line;
    };
    // Each row holds an assignment the guard must refuse, the expression that must then be nil,
    // and the reason logged. In the last row there is no real cycle: nesting beyond the depth
    // bound is reported with the same message.
    const Case cases[] = {
        {"Cookies.f = function() end", "Cookies.f", "This Type Cannot Add to Cookies!Need[Table, Number, String]!"},
        {"Cookies.g.f = print", "Cookies.g.f", "This Type Cannot Add to Cookies!Need[Table, Number, String]!"},
        {"Cookies.g.t = { ok = 1, bad = function() end }", "Cookies.g.t",
         "Table Contains Unsupported Value! Expected [Number, String, Table]."},
        {"Cookies.g.k = { [true] = 1 }", "Cookies.g.k", "Need Number or String Here!"},
        {"Cookies[true] = 1", "Cookies[true]", "Need Number or String Here!"},
        {"local t = {} for i = 1, 10001 do t = { t } end Cookies.g.deep = t", "Cookies.g.deep", "Table Has Cycle!"},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> g(lock_);
            lines_.clear();
        }
        // A refusal is only logged, at level 4. The chunk itself must finish without a script
        // error.
        Run(c.chunk);
        EXPECT_EQ(Eval(c.probe), "nil") << c.chunk;
        EXPECT_TRUE(Logged(c.line, 4)) << c.chunk;
    }
    Run("local t = {} for i = 1, 9999 do t = { t } end Cookies.g.fine = t");
    EXPECT_EQ(Eval("type(Cookies.g.fine)"), "table") << "9,999 nested tables are within the bound";
    // The function is assigned to a table that was already admitted three levels down, so the
    // guard has to cover nested tables too. Setting v afterwards shows that a refusal leaves the
    // table usable.
    Run("Cookies.g.n = { a = { b = {} } }\nCookies.g.n.a.b.f = function() end\nCookies.g.n.a.b.v = 2");
    EXPECT_EQ(Eval("Cookies.g.n.a.b.f"), "nil") << "nested tables admitted later are guarded too";
    EXPECT_EQ(Eval("Cookies.g.n.a.b.v"), "2");
}

// A table nested so deep that its text would pass the size cap is refused
// with the reason at the error level, and no file (nor a part of one) is
// written; the table itself stays as it is.
TEST_F(Cookies, TableTooLargeToSaveIsRefusedWithItsReason) {
    mgr_->CreateCookie("g", "");
    // This depth passes the guard, but every table's line in the saved text repeats the whole path
    // to it, so the text grows with the square of the depth: 10 levels need 55 path steps, 10,000
    // levels about 50 million.
    Run("local t = {} for i = 1, 9999 do t = { t } end Cookies.g.deep = t");
    {
        std::lock_guard<std::mutex> g(lock_);
        lines_.clear();
    }
    mgr_->WriteSingleCookie("Deep", "g", "");
    Wait();
    EXPECT_TRUE(LoggedStart("Compress Table deep Error! Its text would pass the size cap of ", 1));
    // The refusal is reported once at the error level and not repeated as a level 4 line.
    EXPECT_FALSE(LoggedStart("Compress Table", 4));
    std::error_code ec;
    // The folder may not exist at all, because no save has created it.
    EXPECT_TRUE(!fs::exists(Folder(), ec) || fs::is_empty(Folder(), ec)) << "nothing reaches the disk";
    EXPECT_EQ(Eval("type(Cookies.g.deep[1][1])"), "table");
}

TEST_F(Cookies, CreateReplacesATableWithNoFile) {
    // With no file to load, CreateCookie starts from an empty table and drops what the script had
    // put there, so it has to be called before the table is filled.
    Run("Cookies.fresh = { old = 1 }");
    mgr_->CreateCookie("fresh", "");
    EXPECT_EQ(Eval("Cookies.fresh.old"), "nil");
    Run("Cookies.fresh.f = function() end");
    EXPECT_EQ(Eval("Cookies.fresh.f"), "nil") << "the new table is guarded";
}

TEST_F(Cookies, DamagedFilesAreDeletedAndGiveAnEmptyTable) {
    auto good = Encoded("Cookies = Cookies or {}\nCookies[\"d\"] = Cookies[\"d\"] or {}\nCookies[\"d\"][\"v\"] = 1\n");
    // Copies the good file and changes one byte. Offsets 0 to 3 are the magic, 4 to 7 the version,
    // 8 to 11 the text length, and the body starts at 12.
    auto with = [&](std::size_t at, std::uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;  // the step's message, after "Read cookie failed , error : "
    };
    // The rows follow the order of the loading steps: size, magic, version, declared length, body,
    // decompression, then running the text. Writing 0x7F to byte 11 declares more than 2 billion
    // characters. The XOR with 0x55 is sure to change byte 20, whatever it was. The cut file keeps
    // 30 - 12 = 18 bytes of body. Rows with a null message unpack correctly and fail only when
    // their text is run.
    const Case cases[] = {
        {"shorter than the header", {0x4B, 0x4F, 0x4F}, "cookie file size is less than CookieHeader's length  "},
        {"foreign magic", with(0, 0x4C), "CookieFile Format Error!"},
        {"version 2", with(4, 2), "CookieFile Need Update!"},
        {"huge declared size", with(11, 0x7F), "CookieFile Format Error!"},
        {"no body", std::vector<std::uint8_t>(good.begin(), good.begin() + 12), "Read cfg buffer error 2"},
        {"damaged body", with(20, good[20] ^ 0x55), "cookie DataDeflate.Inflate failed"},
        {"cut body", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), "cookie DataDeflate.Inflate failed"},
        {"not Lua", Encoded("Cookies[ = \n"), nullptr},
        {"calls outside its data", Encoded("os.remove('x')\n"), nullptr},
        {"reads the globals", Encoded("Cookies.d = { leak = tostring(print) }\n"), nullptr},
        {"never ends", Encoded("while true do end\n"), nullptr},
        {"precompiled chunk", Encoded("\x1bLJ\x02 binary"), nullptr},
        // A string method calling back into the chunk recurses on the C stack.
        {"gsub recursion", Encoded("local function f(s) return s:gsub('.', f) end f('ab')\n"), nullptr},
        {"gsub recursion by name", Encoded("local g = ('').gsub local function f(s) g(s, '.', f) end f('ab')\n"),
         nullptr},
        // Doubling a string would reach 1 GiB: the run's memory is bounded.
        {"huge value", Encoded("local s = 'aaaaaaaa' for i = 1, 27 do s = s .. s end Cookies.d = { v = s }\n"), nullptr},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> g(lock_);
            lines_.clear();
        }
        Plant("d.cfg", c.bytes);
        // A damaged file still counts as success: the caller gets true and an empty table it can
        // use.
        EXPECT_TRUE(mgr_->CreateCookie("d", "")) << c.name;
        EXPECT_EQ(Eval("next(Cookies.d)"), "nil") << c.name << ": an empty table";
        EXPECT_FALSE(fs::exists(Folder() + "d.cfg")) << c.name << ": the file is deleted";
        if (c.message) {
            EXPECT_TRUE(Logged(std::string("Read cookie failed , error : ") + c.message, 1)) << c.name;
        } else {
            // The text after this prefix depends on the Lua error, so only the start is compared.
            EXPECT_TRUE(LoggedStart("Read cookie failed , error : push cookie table to lua failed ", 1)) << c.name;
        }
    }
    // The control case: without the damage the same bytes load and the file is kept, so the
    // results above come from the damage alone.
    Plant("d.cfg", good);
    mgr_->CreateCookie("d", "");
    EXPECT_EQ(Eval("Cookies.d.v"), "1") << "the same file undamaged loads";
    EXPECT_TRUE(fs::exists(Folder() + "d.cfg"));
}

// More keys than one function's constants can hold: the save reads back
// whole instead of being deleted as damaged on the next start.
TEST_F(Cookies, TableOfSeventyThousandKeysReadsBack) {
    mgr_->CreateCookie("big", "");
    // 70,000 string keys plus the table t make the 70,001 entries counted after the restart.
    Run("for i = 1, 70000 do Cookies.big['key' .. i] = i end Cookies.big.t = { 'x' }");
    mgr_->WriteSingleCookie("big", "big", "");
    Wait();
    Restart();
    mgr_->CreateCookie("big", "");
    EXPECT_EQ(Eval("(function() local n = 0 for _ in pairs(Cookies.big) do n = n + 1 end return n end)()"), "70001");
    EXPECT_EQ(Eval("Cookies.big.key70000"), "70000");
    EXPECT_EQ(Eval("Cookies.big.t[1]"), "x");
    EXPECT_TRUE(fs::exists(Folder() + "big.cfg"));
}

// A save or start after a killed save removes what that save left behind;
// a temporary file of another file name stays.
TEST_F(Cookies, StaleFilesOfKilledSavesAreRemoved) {
    mgr_->CreateCookie("s", "");
    Run("Cookies.s.v = 1");
    mgr_->WriteSingleCookie("s", "s", "");
    Wait();
    // Planted after a finished save, so s.cfg is complete and the junk beside it must not be
    // preferred: v still reads 1.
    Plant("s.cfg.tmp99999", {1, 2, 3});
    Plant("s_bak.cfg", {1, 2, 3});
    Plant("other.cfg.tmp99999", {1});
    Restart();
    mgr_->CreateCookie("s", "");
    EXPECT_EQ(Eval("Cookies.s.v"), "1");
    EXPECT_FALSE(fs::exists(Folder() + "s.cfg.tmp99999"));
    EXPECT_FALSE(fs::exists(Folder() + "s_bak.cfg"));
    EXPECT_TRUE(fs::exists(Folder() + "other.cfg.tmp99999"));

    // No restart this time: the next save of the same file has to remove the leftover by itself.
    Plant("s.cfg.tmp12345", {1});
    Run("Cookies.s.v = 2");
    mgr_->WriteSingleCookie("s", "s", "");
    Wait();
    EXPECT_FALSE(fs::exists(Folder() + "s.cfg.tmp12345"));

    // A backup with no file is the save itself: it is put back.
    fs::rename(Folder() + "s.cfg", Folder() + "s_bak.cfg");
    // Only the backup is left on disk now, so reading v as 2 proves the value came from it.
    Restart();
    mgr_->CreateCookie("s", "");
    EXPECT_EQ(Eval("Cookies.s.v"), "2");
    EXPECT_FALSE(fs::exists(Folder() + "s_bak.cfg"));
}

TEST_F(Cookies, WhatASaveNeedsOfTheTree) {
    Run("Cookies.common = { x = 1 }");
    mgr_->WriteSingleCookie("f1", "", "");
    Wait();
    EXPECT_TRUE(fs::exists(Folder() + "f1.cfg")) << "an empty list saves Cookies.common";

    {
        std::lock_guard<std::mutex> g(lock_);
        lines_.clear();
    }
    // Neither a nor b exists. A missing parent ends the save without a line, while a missing last
    // table, tried next with a in place, is logged at level 4.
    mgr_->WriteSingleCookie("f2", "a.b", "");
    Wait();
    EXPECT_FALSE(fs::exists(Folder() + "f2.cfg"));
    EXPECT_FALSE(Logged("Need Table Here!")) << "a missing table on the way is silent";
    Run("Cookies.a = {}");
    mgr_->WriteSingleCookie("f2", "a.b", "");
    Wait();
    EXPECT_FALSE(fs::exists(Folder() + "f2.cfg"));
    EXPECT_TRUE(Logged("Need Table Here!", 4)) << "only the last table missing";

    // A cycle made by reassigning an existing key (the guard does not see it).
    Run("Cookies.a.b = { c = {} }\nCookies.a.b.c = Cookies.a");
    // Lua calls __newindex only for keys that are absent, so the writer has to find this cycle
    // itself, or it would follow c back to a forever.
    mgr_->WriteSingleCookie("f3", "a", "");
    Wait();
    EXPECT_FALSE(fs::exists(Folder() + "f3.cfg"));
    EXPECT_TRUE(Logged("Table Has Cycle!", 4));
    // A table reached twice without a cycle is written twice.
    Run("Cookies.a.b.c = nil\nlocal shared = { v = 5 }\nCookies.a.b.s1 = 0 Cookies.a.b.s2 = 0\n"
        "rawset(Cookies.a.b, 's1', shared) rawset(Cookies.a.b, 's2', shared)");
    // rawset skips the guard and puts one table under both keys. The cycle check must therefore
    // look at the tables on the current path and not at every table seen before. The previous save
    // left no f3.cfg, so the file can only come from this one.
    mgr_->WriteSingleCookie("f3", "a", "");
    Wait();
    EXPECT_TRUE(fs::exists(Folder() + "f3.cfg"));
}

TEST_F(Cookies, NamesAndFoldersStayInsideTheCookiesFolder) {
    Run("Cookies.common = { x = 1 }");
    const std::string outside = root_ + "/writable";
    struct Case {
        const char* file;
        std::string ext;
    };
    // The first four rows try to escape through the file name, the others through the folder.
    // "sub/../../" starts inside but ends one level above: down into sub, back up, then out.
    const Case refused[] = {
        {"../escape", ""},
        {"a/b", ""},
        {"a\\b", ""},
        {"..", ""},
        {"ok", "../"},
        {"ok", "sub/../../"},
        {"ok", outside + "/"},
        {"ok", "/tmp/"},
    };
    for (const auto& c : refused) {
        {
            std::lock_guard<std::mutex> g(lock_);
            lines_.clear();
        }
        mgr_->WriteSingleCookie(c.file, "", c.ext);
        Wait();
        bool logged = LoggedStart("Cookie name ", 1) || LoggedStart("Cookie path ", 1);
        EXPECT_TRUE(logged) << c.file << " " << c.ext;
        // Reading has to refuse the same names and folders as writing.
        EXPECT_FALSE(mgr_->m_cookie_handler->ReadCookie4Native(c.file, c.ext)) << c.file << " " << c.ext;
    }
    EXPECT_FALSE(fs::exists(outside + "/escape.cfg"));
    EXPECT_FALSE(fs::exists(outside + "/ok.cfg"));
    EXPECT_FALSE(fs::exists("/tmp/ok.cfg"));

    // Backslashes in the folder count as separators and the missing final slash is supplied. An
    // absolute folder is accepted as long as it lies inside the cookie folder.
    mgr_->WriteSingleCookie("ok", "", "sub\\folder");
    mgr_->WriteSingleCookie("ok2", "", Folder() + "inside/");
    Wait();
    EXPECT_TRUE(fs::exists(Folder() + "sub/folder/ok.cfg"));
    EXPECT_TRUE(fs::exists(Folder() + "inside/ok2.cfg"));
}

TEST_F(Cookies, SavesOfOneFileEndWithTheLastRequest) {
    mgr_->CreateCookie("race", "");
    // No Wait between the rounds, so saves of the same file can pile up while earlier ones are
    // still being written. The new pad key makes each text longer than the last. The second file
    // adds saves that must not disturb the first.
    for (int i = 1; i <= 60; ++i) {
        Run("Cookies.race.n = " + std::to_string(i) + "\nCookies.race.pad" + std::to_string(i) + " = 1");
        mgr_->WriteSingleCookie("race", "race", "");
        mgr_->WriteSingleCookie("other", "race", "");
    }
    Restart();  // waits for the writers
    mgr_->CreateCookie("race", "");
    EXPECT_EQ(Eval("Cookies.race.n"), "60");
    EXPECT_EQ(Eval("Cookies.race.pad60"), "1");
    std::error_code ec;
    // Temporary and backup names exist only while a save runs, so none may remain after the
    // restart.
    for (const auto& entry : fs::directory_iterator(Folder(), ec)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "race.cfg" || name == "other.cfg") << "no temporary or backup file left: " << name;
    }
}

// A save the storage cannot take is refused at once and the script hears
// of it (false); the saved file keeps the last good save, and once there is
// room again saves go through. A save of a table that is not there is
// refused the same way.
TEST_F(Cookies, ASaveOnAFullDiskReturnsFalseAndKeepsTheLastGoodFile) {
    wctest::SmallDisk disk(256 * 1024);
    WC_REQUIRE_SMALL_DISK(disk);
    // The singletons are taken down before the path changes and built again after it, so no
    // pending save is split between the two folders.
    Stop();
    wc::Util::m_persistent_data_path = (disk.Path() / "writable").string();
    Start();
    mgr_->CreateCookie("s", "");
    Run("Cookies.s.v = 1");
    EXPECT_TRUE(mgr_->WriteSingleCookie("s", "s", ""));
    Wait();
    EXPECT_FALSE(mgr_->WriteSingleCookie("s", "missing.table", ""));

    disk.Fill();
    Run("Cookies.s.v = 2");
    // The refusal is known when the call returns, before Wait, so the script can react to it.
    EXPECT_FALSE(mgr_->WriteSingleCookie("s", "s", ""));
    Wait();
    EXPECT_TRUE(LoggedStart("CookieHandler save of s refused", 1));
    // The new Lua state forgets v = 2, so the 1 read below shows that the refused save left the
    // file untouched.
    Restart();
    mgr_->CreateCookie("s", "");
    EXPECT_EQ(Eval("Cookies.s.v"), "1");

    disk.Free();
    Run("Cookies.s.v = 3");
    EXPECT_TRUE(mgr_->WriteSingleCookie("s", "s", ""));
    Wait();
    Restart();
    mgr_->CreateCookie("s", "");
    EXPECT_EQ(Eval("Cookies.s.v"), "3");
    // The small disk is a local object and goes away before TearDown runs. The manager must finish
    // with it here and move back to the normal folder.
    Stop();
    wc::Util::m_persistent_data_path = root_ + "/writable";
    Start();
}

}  // namespace
