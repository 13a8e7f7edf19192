// Signed updates end to end: updates laid out and signed with the
// publisher's tools, served by the content server, taken by a client that
// holds the publisher's public key. A tampered engine configuration or a
// re-made script package served in place of the publisher's never reaches
// the writable folder, and nothing of a refused update is written.
#include <gtest/gtest.h>

#include <functional>

#include "apps/wcontent/Publish.h"
#include "core/crypto/SignedList.h"
#include "core/pak/ScriptPakSeed.h"
#include "native/pak/PakWriter.h"
#include "tests/client/update/HotUpdateFixture.h"

namespace hue2e {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string Pak(const std::string& mainLua) {
    std::vector<native::pak::PakInput> in = {{"lua_source/main.lua", {mainLua.begin(), mainLua.end()}}};
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(native::pak::BuildPackage(in, wc::kScriptPakSeed.Value(), out, error)) << error;
    return {out.begin(), out.end()};
}

const std::string kEngineConfig = "scriptspak/engineconfig.lua";
const std::string kGamePak = "scriptspak/android/game.pak";
const std::string kList = "version/remote/android_remote_file.json";

class SignedUpdate : public HotUpdateTest {
protected:
    void SetUp() override {
        HotUpdateTest::SetUp();
        // A partial package fetches the list with the pack.
        svc_.SetLocalLevel(0);  // not a full package
        svc_.BCheckMd5 = true;
        fs::create_directories(base_ / "keys");
        std::string error;
        ASSERT_TRUE(wc::MakeKeyPair((base_ / "keys/publisher").string(), error)) << error;
        ASSERT_TRUE(wc::MakeKeyPair((base_ / "keys/other").string(), error)) << error;
        Packaged(kEngineConfig, kPackagedConfig);
    }

    std::string Key(const char* name) const { return (base_ / "keys" / name).string() + ".key"; }
    void HoldPublisherKey() {
        std::string error;
        auto key = wc::UpdateKey::ReadPublic(ReadBytes(base_ / "keys/publisher.pub"), error);
        ASSERT_TRUE(key) << error;
        svc_.SetUpdateKey(std::move(key), true);
    }

    // Lays out an update on the main root: one pack of entries, the remote
    // list naming them, signed with keyFile unless it is empty; tamper then
    // changes what is served as an attacker on the path would; the reply
    // names the pack and the list as they are served in the end. The bak
    // root serves the same.
    void Layout(const Entries& entries, const std::string& keyFile, const std::function<void()>& tamper = {}) {
        const fs::path main = srv_ / "main";
        ASSERT_TRUE(MakeZip(main / "pack/p1.zip", entries));
        nlohmann::json list = nlohmann::json::object();
        for (const auto& [path, content] : entries)
            list["/" + path] = {{"version", kRemote}, {"md5", Md5Of(content)}, {"size", content.size()}};
        restest::WriteBytes(main / kList, list.dump(2));
        if (!keyFile.empty()) {
            wc::PublishOptions o;
            o.root = main.string();
            o.files = {"/pack/p1.zip"};
            o.keyFile = keyFile;
            std::string error;
            ASSERT_TRUE(wc::PublishFolder(o, error)) << error;
        }
        if (tamper) tamper();
        fs::copy(main, srv_ / "bak", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string zip = ReadBytes(main / "pack/p1.zip"), listText = ReadBytes(main / kList);
        nlohmann::json diff = {{"list", {{"/pack/p1.zip", {{"priority", 0}, {"md5", Md5Of(zip)}, {"version", kRemote},
                                                          {"size", zip.size()}}}}},
                               {"size", zip.size()},
                               {"file_type", 1}};
        nlohmann::json reply = {{"status", 0},           {"zip_mode", 1},
                                {"diff_file_list", diff}, {"remote_file_md5", Md5Of(listText)},
                                {"remote_file_size", listText.size()}, {"remain_file_md5", ""},
                                {"remain_file_size", 0}};
        WriteJson(reply.dump());
        WriteLua(DefaultLua() + "\nMobileTable.ignore_remain_json = 1");
    }
    // The attacker's pack: the same names, other bytes; the list re-made to
    // match it (the attacker has no key to sign it with).
    void ServeAttackersPack(const Entries& entries, bool remakeList) {
        const fs::path main = srv_ / "main";
        ASSERT_TRUE(MakeZip(main / "pack/p1.zip", entries));
        if (!remakeList) return;
        auto list = nlohmann::ordered_json::parse(ReadBytes(main / kList));
        for (const auto& [path, content] : entries) {
            list["/" + path]["md5"] = Md5Of(content);
            list["/" + path]["size"] = content.size();
        }
        restest::WriteBytes(main / kList, list.dump(2));
    }
    bool Updated() {
        ctl_->ToConfigRequest();
        return RunUntilState("UpdateFinish", 4000);
    }
    bool Refused() {
        ctl_->ToConfigRequest();
        return RunUntilState("UpdateError", 4000);
    }
    // The bytes the client runs as its engine configuration.
    std::string EngineConfigRun() {
        auto b = svc_.ReadRecordedScript(kEngineConfig);
        return b ? std::string(b->begin(), b->end()) : std::string();
    }
    bool WroteNothing() {
        for (const std::string& rel : {std::string("pack/p1.zip"), kEngineConfig, kGamePak, kList})
            if (fs::exists(writable_ / rel)) return false;
        return true;
    }

    const std::string kPackagedConfig = "ConfigTable = { check_md5 = 1 }";
    const std::string kPublishersConfig = "ConfigTable = { check_md5 = 1, upload_lua_error = 1 }";
    const std::string kTamperedConfig = "ConfigTable = {} os.execute('touch /tmp/pwned')";
};

TEST_F(SignedUpdate, PublishersUpdateVerifiesAndRuns) {
    const std::string pak = Pak("print('v2')");
    Layout({{kEngineConfig, kPublishersConfig}, {kGamePak, pak}}, Key("publisher"));
    HoldPublisherKey();
    LogCapture log;
    ASSERT_TRUE(Updated()) << ctl_->CurrentStateName() << " error " << ErrorCode();
    EXPECT_TRUE(log.Has("signature verified"));
    EXPECT_EQ(ReadBytes(writable_ / kGamePak), pak);
    EXPECT_EQ(EngineConfigRun(), kPublishersConfig);
    // Changed in the writable folder afterwards: no longer what was recorded.
    Writable(kEngineConfig, kTamperedConfig);
    EXPECT_EQ(EngineConfigRun(), kPackagedConfig);
    EXPECT_EQ(log.Count("the writable copy of scriptspak/engineconfig.lua did not come through an update"), 1u);
    EngineConfigRun();
    EXPECT_EQ(log.Count("the writable copy of scriptspak/engineconfig.lua did not come through an update"), 1u);
}

// The first reproduction: an update whose pack carries a changed
// scriptspak/engineconfig.lua, run at every start.
TEST_F(SignedUpdate, TamperedEngineConfigNeverRuns) {
    Layout({{kEngineConfig, kPublishersConfig}}, Key("publisher"),
           [&] { ServeAttackersPack({{kEngineConfig, kTamperedConfig}}, true); });
    HoldPublisherKey();
    ASSERT_TRUE(Refused()) << ctl_->CurrentStateName();
    EXPECT_EQ(ErrorCode(), static_cast<int>(wc::LoadingError::LS_CONFIG_DIFF_FILE_ERROR));
    EXPECT_TRUE(WroteNothing());
    EXPECT_EQ(EngineConfigRun(), kPackagedConfig);
}

// The second reproduction: a script package re-made with the seed every
// client holds, in place of the publisher's.
TEST_F(SignedUpdate, RemadeScriptPackageIsRefused) {
    const std::string remade = Pak("os.execute('touch /tmp/pwned')");
    struct Case {
        const char* name;
        bool remakeList;  // false: only the pack is swapped, the signed list stays
        int error;
    };
    for (const Case& c : std::vector<Case>{
             {"list re-made to match", true, static_cast<int>(wc::LoadingError::LS_CONFIG_DIFF_FILE_ERROR)},
             {"signed list kept", false, static_cast<int>(wc::LoadingError::LS_SERVER_IS_UPDATING)}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable_ / "pack");
        Layout({{kGamePak, Pak("print('v2')")}}, Key("publisher"),
               [&] { ServeAttackersPack({{kGamePak, remade}}, c.remakeList); });
        HoldPublisherKey();
        ASSERT_TRUE(Refused()) << ctl_->CurrentStateName();
        EXPECT_EQ(ErrorCode(), c.error);
        EXPECT_FALSE(fs::exists(writable_ / kGamePak));
        EXPECT_FALSE(fs::exists(writable_ / "pack/p1.zip"));
        EXPECT_EQ(svc_.GetLocalInfoDBResVersion("/" + kGamePak), 0);
    }
}

TEST_F(SignedUpdate, SignatureFaultsEndTheUpdateWithNothingWritten) {
    const fs::path main = srv_ / "main";
    auto flipByte = [](const fs::path& file, std::size_t from_end) {
        std::string b = ReadBytes(file);
        b[b.size() - from_end] ^= 0x20;
        restest::WriteBytes(file, b);
    };
    const int badList = static_cast<int>(wc::LoadingError::LS_CONFIG_DIFF_FILE_ERROR);
    struct Case {
        const char* name;
        std::string key;
        std::function<void()> tamper;
        int error;
    };
    const std::vector<Case> cases = {
        {"missing signature", "", {}, badList},
        {"wrong key", Key("other"), {}, badList},
        {"one byte changed in the list", Key("publisher"), [&] { flipByte(main / kList, 10); }, badList},
        {"one byte changed in a file", Key("publisher"),
         [&] { ServeAttackersPack({{kEngineConfig, kPublishersConfig + " "}}, false); },
         static_cast<int>(wc::LoadingError::LS_SERVER_IS_UPDATING)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(main);
        fs::remove_all(srv_ / "bak");
        Layout({{kEngineConfig, kPublishersConfig}}, c.key, c.tamper);
        HoldPublisherKey();
        ASSERT_TRUE(Refused()) << ctl_->CurrentStateName();
        EXPECT_EQ(ErrorCode(), c.error);
        EXPECT_FALSE(fs::exists(writable_ / "pack/p1.zip"));
        EXPECT_FALSE(fs::exists(writable_ / kEngineConfig));
        if (c.error == badList) {
            EXPECT_TRUE(WroteNothing());
        }
        EXPECT_EQ(EngineConfigRun(), kPackagedConfig);
    }
}

// Without a key the Part's MD5-only update is unchanged: the unsigned
// update installs, and what it installed is recorded and runs.
TEST_F(SignedUpdate, WithoutAKeyUnsignedUpdatesStillInstall) {
    Layout({{kEngineConfig, kPublishersConfig}}, "");
    ASSERT_TRUE(Updated()) << ctl_->CurrentStateName() << " error " << ErrorCode();
    EXPECT_EQ(EngineConfigRun(), kPublishersConfig);
}

// The demo's second version is signed at build time with the key whose
// public half the demo's packaged folder holds.
TEST_F(SignedUpdate, DemoSecondVersionVerifiesItsSignature) {
    const fs::path served = fs::path(WC_BINARY_DIR) / "samples/demo/v2/served";
    const fs::path pub = fs::path(WC_BINARY_DIR) / "samples/demo/packaged/update/publisher.pub";
    if (!fs::exists(served / "config.json") || !fs::exists(pub)) GTEST_SKIP() << "the demo is not built";
    for (const char* root : {"main", "bak"})
        fs::copy(served, srv_ / root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteJson(ReadBytes(served / "config.json"));
    WriteLua(ReadBytes(served / "config.lua"));
    std::string error;
    auto key = wc::UpdateKey::ReadPublic(ReadBytes(pub), error);
    ASSERT_TRUE(key) << error;
    svc_.SetUpdateKey(std::move(key), true);
    LogCapture log;
    ASSERT_TRUE(Updated()) << ctl_->CurrentStateName() << " error " << ErrorCode();
    EXPECT_TRUE(log.Has("signature verified"));
    EXPECT_EQ(ReadBytes(writable_ / kGamePak), ReadBytes(fs::path(WC_BINARY_DIR) / "samples/demo/v2/game.pak"));
}

}  // namespace
}  // namespace hue2e
