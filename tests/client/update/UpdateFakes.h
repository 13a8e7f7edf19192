#pragma once
// Recording stand-ins for the neighbours of the hot update.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/update/UpdateControllerEx.h"

namespace updatetest {

struct Journal {
    std::vector<std::string> calls;
    void Note(std::string c) { calls.push_back(std::move(c)); }
    bool Has(const std::string& c) const {
        for (const auto& x : calls)
            if (x == c) return true;
        return false;
    }
    int Count(const std::string& c) const {
        int n = 0;
        for (const auto& x : calls) n += x == c;
        return n;
    }
};

class FakePanel : public wc::ILoadPanelSink {
public:
    explicit FakePanel(Journal* j) : j_(j) {}
    void ClearProcessEnd() override { j_->Note("panel.ClearProcessEnd"); }
    bool IsShowComplete() override { return showComplete; }
    void ShowTips(const std::string& t) override { tips.push_back(t); }
    void ShowTopTips(const std::string& t) override { topTips.push_back(t); }
    void ShowErrTips(const std::string& t) override { errTips.push_back(t); }
    void SetProgress(float v) override { progress = v; }
    void ReadLoadingModuleString(const std::string& key, std::string& str) override {
        auto it = texts.find(key);
        if (it != texts.end()) str = it->second;
    }
    void OnRestartResUpdate() override { j_->Note("panel.OnRestartResUpdate"); }
    bool showComplete = true;
    std::vector<std::string> tips, topTips, errTips;
    float progress = -1;
    std::map<std::string, std::string> texts;

private:
    Journal* j_;
};

// The client records of the update database and a writable folder, in memory.
class FakeResources : public wc::IUpdateResources {
public:
    explicit FakeResources(Journal* j) : j_(j) {}
    bool CheckFirstEnterGame() override { return firstGame; }
    void SetFirstEnterGameFlag(bool f) override { firstGame = f; }
    int GetOriginVersion() override { return rec["origin_version"]; }
    void SetOriginVersion(int v) override { rec["origin_version"] = v; }
    int GetOriginLevel() override { return rec["origin_level"]; }
    void SetOriginLevel(int v) override { rec["origin_level"] = v; }
    void SetGlobalVersion(int v) override { rec["local_version"] = v; }
    void SetLocalLevel(int v) override { rec["local_level"] = v; }
    void SetTempVersion(int v) override { rec["tmp_version"] = v; }
    int getInstallNumber() override { return rec["installed_number"]; }
    void SetInstallNumber(int v) override { rec["installed_number"] = v; }
    void OnUpdateFinish() override { j_->Note("res.OnUpdateFinish"); }
    void Reset() override { j_->Note("res.Reset"); }
    void StopDownloadThread() override { j_->Note("res.StopDownloadThread"); }
    void StopDownloadOrWriteFile() override { j_->Note("res.StopDownloadOrWriteFile"); }
    std::optional<std::string> ReadStreamingAssetText(const std::string& path) override {
        auto it = packaged.find(path);
        if (it == packaged.end()) return std::nullopt;
        return it->second;
    }
    void ExportLuaPak(const std::string& path) override { j_->Note("res.ExportLuaPak(" + path + ")"); }
    bool WritableExists(const std::string& r) override { return files.count(r) != 0; }
    bool DeleteWritable(const std::string& r) override {
        j_->Note("file.delete(" + r + ")");
        return files.erase(r) != 0;
    }
    bool MoveWritable(const std::string& a, const std::string& b) override {
        j_->Note("file.move(" + a + "," + b + ")");
        auto it = files.find(a);
        if (it == files.end()) return false;
        files[b] = it->second;
        files.erase(a);
        return true;
    }
    bool WriteWritableText(const std::string& r, const std::string& t) override {
        files[r] = t;
        return true;
    }
    std::string ResPlatform() override { return "android"; }

    bool firstGame = true;
    std::map<std::string, int> rec;
    std::map<std::string, std::string> packaged{{"version/version.txt", " 120\n"}, {"version/level.txt", "40"}};
    std::map<std::string, std::string> files;

private:
    Journal* j_;
};

class FakePlatform : public wc::IUpdatePlatform {
public:
    explicit FakePlatform(Journal* j) : j_(j) {}
    void WebLog(const std::string& m, int code) override { j_->Note("weblog(" + m + "," + std::to_string(code) + ")"); }
    void CloseProgress() override { j_->Note("platform.closeProgress"); }
    void PostUploadLog(const std::string& user) override { j_->Note("uploadlog(" + user + ")"); }
    bool IsNetworkReachable() override { return reachable; }
    std::string GetNetType() override { return "wifi"; }
    bool reachable = true;

private:
    Journal* j_;
};

class FakeReloader : public wc::IScriptReloader {
public:
    explicit FakeReloader(Journal* j) : j_(j) {}
    void Reload() override { j_->Note("driver.Reload"); }

private:
    Journal* j_;
};

}  // namespace updatetest
