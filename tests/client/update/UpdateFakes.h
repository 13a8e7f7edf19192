#pragma once
// Recording stand-ins for the resources and the driver of the hot update; HooksOf makes the
// controller's hook table of one (the table keeps the stand-in alive).
#include <functional>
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

// The resource service's life cycle and a writable folder, in memory.
class FakeResources {
public:
    explicit FakeResources(Journal* j) : j_(j) {}
    void OnUpdateFinish() { j_->Note("res.OnUpdateFinish"); }
    void Reset() { j_->Note("res.Reset"); }
    void StopDownloadThread() { j_->Note("res.StopDownloadThread"); }
    void StopDownloadOrWriteFile() { j_->Note("res.StopDownloadOrWriteFile"); }
    void ExportLuaPak(const std::string& path) { j_->Note("res.ExportLuaPak(" + path + ")"); }
    bool WritableExists(const std::string& r) { return files.count(r) != 0; }
    bool DeleteWritable(const std::string& r) {
        j_->Note("file.delete(" + r + ")");
        return files.erase(r) != 0;
    }
    bool MoveWritable(const std::string& a, const std::string& b) {
        j_->Note("file.move(" + a + "," + b + ")");
        auto it = files.find(a);
        if (it == files.end()) return false;
        files[b] = it->second;
        files.erase(a);
        return true;
    }
    bool WriteWritableText(const std::string& r, const std::string& t) {
        files[r] = t;
        return true;
    }
    std::string ResPlatform() { return "android"; }

    // The storage error that keeps the update database closed.
    std::optional<wc::LoadingError> storageError;
    std::map<std::string, std::string> files;

private:
    Journal* j_;
};

class FakeReloader {
public:
    explicit FakeReloader(Journal* j) : j_(j) {}
    void Reload() { j_->Note("driver.Reload"); }

private:
    Journal* j_;
};

inline wc::UpdateResourcesHooks HooksOf(std::shared_ptr<FakeResources> r) {
    wc::UpdateResourcesHooks h;
    h.OnUpdateFinish = [r] { r->OnUpdateFinish(); };
    h.Reset = [r] { r->Reset(); };
    h.StorageError = [r] { return r->storageError; };
    h.StopDownloadThread = [r] { r->StopDownloadThread(); };
    h.StopDownloadOrWriteFile = [r] { r->StopDownloadOrWriteFile(); };
    h.ExportLuaPak = [r](const std::string& path) { r->ExportLuaPak(path); };
    h.WritableExists = [r](const std::string& rel) { return r->WritableExists(rel); };
    h.DeleteWritable = [r](const std::string& rel) { return r->DeleteWritable(rel); };
    h.MoveWritable = [r](const std::string& a, const std::string& b) { return r->MoveWritable(a, b); };
    h.WriteWritableText = [r](const std::string& rel, const std::string& t) { return r->WriteWritableText(rel, t); };
    h.ResPlatform = [r] { return r->ResPlatform(); };
    return h;
}

inline std::function<void()> HooksOf(std::shared_ptr<FakeReloader> r) {
    return [r] { r->Reload(); };
}

}  // namespace updatetest
