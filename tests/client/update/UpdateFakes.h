#pragma once
// A recording stand-in for the driver above the hot update; HooksOf makes the
// controller's Reload of one (the function keeps the stand-in alive).
#include <functional>
#include <memory>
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

class FakeReloader {
public:
    explicit FakeReloader(Journal* j) : j_(j) {}
    void Reload() { j_->Note("driver.Reload"); }

private:
    Journal* j_;
};

inline std::function<void()> HooksOf(std::shared_ptr<FakeReloader> r) {
    return [r] { r->Reload(); };
}

}  // namespace updatetest
