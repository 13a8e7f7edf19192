// wcontent publish end to end: an update laid out from the installed package
// and the new version, served as it is (by the content server, or by nginx
// as plain files), taken by a client holding the publisher's key. The reply
// is the published one: no switch of the reply is set by hand.
#include <gtest/gtest.h>

#include "apps/wcontent/Publish.h"
#include "core/crypto/SignedList.h"
#include "tests/client/update/HotUpdateFixture.h"
#include "tests/support/Servers.h"

namespace hue2e {
namespace {

const std::string kList = "version/remote/android_remote_file.json";
const std::string kRemain = "version/remote/android_remain_file.json";

// The installed package (version 1) and what version 2 ships beside it.
struct Versions {
    std::vector<std::pair<std::string, std::string>> packaged = {
        {"version/version.txt", "1\n"},
        {"pack/rawpack/local_res.json",
         R"({"/res/kept.ab": {"size": 0, "version": 1, "md5": ""}, "/res/old.ab": {"size": 0, "version": 1, "md5": ""}})"},
        {"res/kept.ab", "kept bytes"},
        {"res/old.ab", "old bytes"},
        {"platform/platform.lua", "PlatformTable = { common = {} }"},
    };
    std::vector<std::pair<std::string, std::string>> next = {
        {"version/version.txt", "2\n"},
        {"res/kept.ab", "kept bytes"},
        {"res/old.ab", "changed bytes of the second version"},
        {"res/new.ab", "a file the package never held"},
        {"platform/platform.lua", "PlatformTable = { common = { changed = 1 } }"},
    };
};

std::string Content(const std::vector<std::pair<std::string, std::string>>& files, const std::string& rel) {
    for (const auto& [path, bytes] : files)
        if (path == rel) return bytes;
    return {};
}

struct Case {
    const char* name;
    bool zip;    // the changes in one pack
    bool nginx;  // served by nginx as plain files, else by the content server
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PublishedUpdate : public HotUpdateTest, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        HotUpdateTest::SetUp();
        svc_.SetLocalLevel(0);  // not a full package: fetches the lists with the files
        svc_.BCheckMd5 = true;
        for (const auto& [rel, bytes] : v_.packaged) Packaged(rel, bytes);
        svc_.InitLocalVersionJson();
        for (const auto& [rel, bytes] : v_.next) restest::WriteBytes(base_ / "v2" / rel, bytes);
        std::string error;
        ASSERT_TRUE(wc::MakeKeyPair((base_ / "publisher").string(), error)) << error;
        auto key = wc::UpdateKey::ReadPublic(ReadBytes(base_ / "publisher.pub"), error);
        ASSERT_TRUE(key) << error;
        svc_.SetUpdateKey(std::move(key), true);
        // The downloads go where the reply says.
        wc::Util::hooks.resRoots = [this] {
            wc::Util::ResRoots r;
            r.resRoot = cfg_->env.resRoot;
            r.resRootBak = cfg_->env.resRootBak;
            r.remoteResVersion = 2;
            return r;
        };
    }
    void TearDown() override {
        if (pub_) pub_->Stop();
        nginx_.child.reset();  // before its folder goes
        HotUpdateTest::TearDown();
    }
    // Publishes into served and returns the server's address.
    std::string PublishAndServe(const fs::path& served) {
        wc::UpdateOptions o;
        o.packaged = packaged_.string();
        o.next = (base_ / "v2").string();
        o.out = served.string();
        o.keyFile = (base_ / "publisher.key").string();
        if (GetParam().zip) o.zipPack = "/pack/v2.zip";
        std::string address;
        if (GetParam().nginx) {
            // A server of plain files: the reply must name it.
            if (!wctest::StartNginx(served, base_ / "nginx", nginx_)) return {};
            address = "http://127.0.0.1:" + std::to_string(nginx_.port);
            o.resRoot = address;
        }
        std::string error;
        EXPECT_TRUE(wc::PublishUpdate(o, error, &summary_)) << error;
        if (!GetParam().nginx) {
            wc::ContentServer::Options so;
            so.root = served.string();
            pub_ = std::make_unique<wc::ContentServer>(so);
            if (!pub_->Start()) return {};
            address = pub_->BaseUrl();
        }
        return address;
    }

    Versions v_;
    wc::UpdateSummary summary_;
    std::unique_ptr<wc::ContentServer> pub_;
    wctest::NginxServer nginx_;
};

TEST_P(PublishedUpdate, ClientInstallsWhatChangedAndRecordsIt) {
    if (GetParam().nginx && !wctest::HaveNginx()) GTEST_SKIP() << "nginx is not installed";
    const fs::path served = base_ / "served";
    const std::string address = PublishAndServe(served);
    ASSERT_FALSE(address.empty()) << nginx_.error;
    EXPECT_EQ(summary_.changed, (std::vector<std::string>{"/res/new.ab", "/res/old.ab"}));
    EXPECT_EQ(summary_.notServed, (std::vector<std::string>{"/platform/platform.lua"}));
    cfg_->env.ConfigUrl = cfg_->env.ConfigUrl2 = address + "/config";

    LogCapture log;
    ctl_->ToConfigRequest();
    ASSERT_TRUE(RunUntilState("UpdateFinish", 4000)) << ctl_->CurrentStateName() << " error " << ErrorCode() << "\n"
                                                     << log.Text();
    EXPECT_TRUE(log.Has("signature verified"));
    EXPECT_EQ(cfg_->env.resRoot, address);
    EXPECT_FALSE(svc_.ignoreRemainJson);
    EXPECT_EQ(svc_.GetGlobalVersion(), 2);

    // What changed is installed and recorded at the new version; what did
    // not, and what only the package may hold, is not touched.
    for (const char* rel : {"res/old.ab", "res/new.ab"}) {
        SCOPED_TRACE(rel);
        EXPECT_EQ(ReadBytes(writable_ / rel), Content(v_.next, rel));
        EXPECT_EQ(svc_.GetLocalInfoDBResVersion(std::string("/") + rel), 2);
    }
    EXPECT_FALSE(fs::exists(writable_ / "res/kept.ab"));
    EXPECT_EQ(svc_.GetLocalInfoDBResVersion("/res/kept.ab"), 0);
    EXPECT_FALSE(fs::exists(writable_ / "platform/platform.lua"));

    // The lists arrived as published; the remain list names what the
    // package lacks, and the client reads it from its own file.
    EXPECT_EQ(ReadBytes(writable_ / kList), ReadBytes(served / kList));
    EXPECT_EQ(ReadBytes(writable_ / kRemain), ReadBytes(served / kRemain));
    svc_.ReloadRemoteVersionJson();
    svc_.ReloadRemainFileJson();
    ASSERT_TRUE(svc_.remainFileList);
    EXPECT_EQ(*svc_.remainFileList, (std::vector<std::string>{"/res/new.ab"}));
    EXPECT_EQ(svc_.GetRemoteResVersion("/res/kept.ab"), 1);
    EXPECT_EQ(svc_.GetRemoteResVersion("/res/old.ab"), 2);
    // Nothing of the new version is left to fetch, and the unchanged file
    // is never fetched again.
    for (const char* path : {"/res/kept.ab", "/res/old.ab", "/res/new.ab"})
        EXPECT_FALSE(svc_.CheckIsNeedUpdate(path)) << path;
    if (pub_) {
        for (const auto& r : pub_->Requests()) EXPECT_LT(r.status, 300) << r.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, PublishedUpdate,
                         testing::Values(Case{"files_wcontent", false, false}, Case{"zip_wcontent", true, false},
                                         Case{"files_nginx", false, true}, Case{"zip_nginx", true, true}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Every refusal leaves the served folder as the last publish left it.
TEST(PublishUpdateErrors, RefusesAndChangesNothing) {
    const fs::path dir = fs::temp_directory_path() / ("wc_publish_errors_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const Versions v;
    for (const auto& [rel, bytes] : v.packaged) restest::WriteBytes(dir / "packaged" / rel, bytes);
    for (const auto& [rel, bytes] : v.next) restest::WriteBytes(dir / "v2" / rel, bytes);
    restest::WriteBytes(dir / "v1again/version/version.txt", "1");
    restest::WriteBytes(dir / "noversion/res/a.ab", "a");
    restest::WriteBytes(dir / "other/notes.txt", "mine");
    // A package that lists a file at a version the update does not pass.
    for (const auto& [rel, bytes] : v.packaged) restest::WriteBytes(dir / "ahead" / rel, bytes);
    restest::WriteBytes(dir / "ahead/pack/rawpack/local_res.json",
                        R"({"/res/old.ab": {"size": 0, "version": 2, "md5": ""}})");
    std::string error;
    ASSERT_TRUE(wc::MakeKeyPair((dir / "publisher").string(), error)) << error;
    restest::WriteBytes(dir / "garbage.key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");

    wc::UpdateOptions good;
    good.packaged = (dir / "packaged").string();
    good.next = (dir / "v2").string();
    good.out = (dir / "served").string();
    good.keyFile = (dir / "publisher.key").string();
    ASSERT_TRUE(wc::PublishUpdate(good, error)) << error;
    const std::string published = ReadBytes(dir / "served" / kList);
    ASSERT_FALSE(published.empty());

    struct Refusal {
        const char* name;
        std::function<void(wc::UpdateOptions&)> change;
        const char* reason;  // part of the error text
    };
    const std::vector<Refusal> refusals = {
        {"missing packaged folder", [&](auto& o) { o.packaged = (dir / "nope").string(); }, "does not exist"},
        {"missing new folder", [&](auto& o) { o.next = (dir / "nope").string(); }, "does not exist"},
        {"version named not greater", [](auto& o) { o.version = 1; }, "is not greater than the packaged version 1"},
        {"version file not greater", [&](auto& o) { o.next = (dir / "v1again").string(); }, "is not greater"},
        {"no version at all", [&](auto& o) { o.next = (dir / "noversion").string(); }, "version/version.txt"},
        {"packaged folder without version", [&](auto& o) { o.packaged = (dir / "noversion").string(); },
         "the packaged folder has no version"},
        {"changed file not above its packaged version", [&](auto& o) { o.packaged = (dir / "ahead").string(); },
         "names /res/old.ab at version 2, not below the new version 2"},
        {"missing key", [&](auto& o) { o.keyFile = (dir / "nope.key").string(); }, "cannot read the key file"},
        {"public key", [&](auto& o) { o.keyFile = (dir / "publisher.pub").string(); }, "private key"},
        {"damaged key", [&](auto& o) { o.keyFile = (dir / "garbage.key").string(); }, "garbage.key"},
        {"served folder inside the new version", [&](auto& o) { o.out = (dir / "v2/served").string(); }, "overlaps"},
        {"packaged folder inside the served one", [&](auto& o) { o.out = dir.string(); }, "overlaps"},
        {"a folder that is not a served update", [&](auto& o) { o.out = (dir / "other").string(); },
         "is not a served update"},
        {"pack not a zip path", [](auto& o) { o.zipPack = "/../up.zip"; }, "is not a .zip path"},
        {"resource root not an address", [](auto& o) { o.resRoot = "127.0.0.1:80\" os.exit()"; }, "not an http"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        wc::UpdateOptions o = good;
        r.change(o);
        error.clear();
        EXPECT_FALSE(wc::PublishUpdate(o, error));
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
        EXPECT_EQ(ReadBytes(dir / "served" / kList), published);
        EXPECT_EQ(ReadBytes(dir / "other/notes.txt"), "mine");
        EXPECT_FALSE(fs::exists(dir / "v2/served"));
    }
    // Published again over itself, the folder is replaced whole.
    restest::WriteBytes(dir / "served/stale.txt", "left from before");
    good.version = 3;
    ASSERT_TRUE(wc::PublishUpdate(good, error)) << error;
    EXPECT_FALSE(fs::exists(dir / "served/stale.txt"));
    EXPECT_NE(ReadBytes(dir / "served/config.lua").find("remote_version = 3"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace hue2e
