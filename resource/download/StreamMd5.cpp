/*
 * Collects incoming bytes into 1 MiB blocks and hashes them in order on a private thread. The
 * caller fills current_ without the lock, HandOver moves it to waiting_, and Run digests it and
 * gives the emptied buffer back through spare_ for reuse. Update, Reset and Final must therefore
 * not run at the same time as one another.
 */
#include "resource/download/StreamMd5.h"

#include <algorithm>
#include <cstring>

namespace wc {

StreamMd5::StreamMd5(bool sha256) {
    if (sha256)
        digest_ = std::make_unique<Sha256>();
    else
        digest_ = std::make_unique<Md5>();
    current_.reserve(kBlockSize);
    // Started after digest_ is set, since Run uses it.
    thread_ = std::thread([this] { Run(); });
}

StreamMd5::~StreamMd5() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StreamMd5::Run() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait(g, [this] { return stop_ || !waiting_.empty(); });
        // A stop is obeyed only once the queue is empty, so the destructor's join waits for queued
        // blocks.
        if (waiting_.empty()) return;  // stopped with nothing left
        std::vector<std::uint8_t> block = std::move(waiting_.front());
        waiting_.pop_front();
        // The block is now in neither list; busy_ keeps Reset and Final off digest_ while it is
        // hashed unlocked.
        busy_ = true;
        g.unlock();
        digest_->Update(block.data(), block.size());
        g.lock();
        busy_ = false;
        block.clear();
        spare_.push_back(std::move(block));
        done_.notify_all();
    }
}

void StreamMd5::HandOver() {
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [this] { return waiting_.size() < kMaxWaiting; });
    waiting_.push_back(std::move(current_));
    if (!spare_.empty()) {
        current_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        current_ = {};
        current_.reserve(kBlockSize);
    }
    g.unlock();
    wake_.notify_one();
}

void StreamMd5::Update(const std::uint8_t* data, std::size_t len) {
    while (len > 0) {
        // Given 2.5 MiB and an empty block, two full blocks go over and half a MiB stays for
        // Final.
        const std::size_t n = std::min(len, kBlockSize - current_.size());
        current_.insert(current_.end(), data, data + n);
        data += n;
        len -= n;
        if (current_.size() == kBlockSize) HandOver();
    }
}

void StreamMd5::Reset() {
    std::unique_lock<std::mutex> g(lock_);
    for (auto& b : waiting_) {
        b.clear();
        spare_.push_back(std::move(b));
    }
    waiting_.clear();
    done_.wait(g, [this] { return !busy_; });
    current_.clear();
    digest_->Reset();
    error_.clear();
}

std::string StreamMd5::Final() {
    if (!current_.empty()) HandOver();
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [this] { return waiting_.empty() && !busy_; });
    std::string hex = digest_->Final();
    if (hex.empty()) error_ = digest_->error();
    return hex;
}

}  // namespace wc

