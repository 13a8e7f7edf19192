#pragma once
// A growable list that exposes its backing array (`buffer`, read up to
// `size`) so vertex streams can be filled and handed on without copies.
// For element types whose pool is switched on (UsePool), backing arrays of
// up to 256 elements come from a process-wide pool of idle arrays kept by
// exact length and go back there; idle arrays age out a few per pass.
// Capacities grow linearly in steps of 16 so steady rebuilds reuse the same
// array lengths. Main thread only: the pool statics are not locked.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Math.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/UIHelper.h"

namespace wc {

template <class T>
class BetterList {
public:
    // One pooled array: its storage, its length (the bucket key) and the
    // global clock when it was last returned.
    struct BufferInfo {
        std::unique_ptr<T[]> buff;
        int size = 0;
        float tm = 0;
    };
    // One bucket: idle arrays of one length, added and taken at the end.
    struct BufferPair {
        int size = 0;
        std::vector<std::unique_ptr<BufferInfo>> emptyList;
        void Update(float now);
    };
    using CompareFunc = std::function<int(const T& left, const T& right)>;

    // The pool of this element type.
    struct Statics {
        std::map<int, BufferPair> sPool;
        bool UsePool = false;
        float timeOut = 3.0f;
        int step = 16;
        // Arrays taken from the allocator by the pool (tests, diagnostics).
        long long arraysMade = 0;
    };
    static Statics& S() {
        static Statics s;
        return s;
    }

    // The backing array (length = capacity()), or null.
    T* buffer = nullptr;
    // Number of elements in use.
    int size = 0;

    BetterList() = default;
    BetterList(const BetterList& other) { CopyFrom(other); }
    BetterList& operator=(const BetterList& other) {
        if (this != &other) {
            Destroy();
            CopyFrom(other);
        }
        return *this;
    }
    BetterList(BetterList&& o) noexcept { Steal(o); }
    BetterList& operator=(BetterList&& o) noexcept {
        if (this != &o) {
            Destroy();
            Steal(o);
        }
        return *this;
    }
    ~BetterList() { Destroy(); }

    // Length of the backing array (0 without one).
    int capacity() const { return buffer ? length_ : 0; }
    // The pooled record owning `buffer`, or null for a plain array or none.
    const BufferInfo* currentBufferInfo() const { return info_.get(); }

    // Element i of the backing array. Stale entries below the capacity stay
    // readable; an index outside the array never reaches memory: reads give
    // a default value and writes are dropped.
    T& operator[](int i) {
        if (buffer && i >= 0 && i < length_) return buffer[i];
        scratch_ = T{};
        return scratch_;
    }
    T Get(int i) const { return (buffer && i >= 0 && i < length_) ? buffer[i] : T{}; }

    void Add(const T& item) {
        // Growth stays out of line so the steady path is a compare and a store.
        if (size == length_ || !buffer) [[unlikely]]
            AllocateMore();
        buffer[size++] = item;
    }
    void Insert(int index, const T& item) {
        if (!buffer || size == length_) AllocateMore();
        if (index >= 0 && index < size) {
            for (int i = size; i > index; --i) buffer[i] = std::move(buffer[i - 1]);
            buffer[index] = item;
            ++size;
        } else {
            buffer[size++] = item;
        }
    }
    bool Contains(const T& item) const {
        for (int i = 0; i < size; ++i)
            if (buffer[i] == item) return true;
        return false;
    }
    int IndexOf(const T& item) const {
        for (int i = 0; i < size; ++i)
            if (buffer[i] == item) return i;
        return -1;
    }
    bool Remove(const T& item) {
        int i = IndexOf(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }
    void RemoveAt(int index) {
        if (!buffer || index < 0 || index >= size) return;
        --size;
        for (int i = index; i < size; ++i) buffer[i] = std::move(buffer[i + 1]);
        buffer[size] = T{};
    }
    T Pop() {
        if (!buffer || size == 0) return T{};
        T v = std::move(buffer[--size]);
        buffer[size] = T{};
        return v;
    }
    void Clear() { size = 0; }

    // Bubble sort that restarts each pass just before its first swap; equal
    // elements keep their order.
    void Sort(const CompareFunc& comparer) {
        int start = 0;
        bool changed = true;
        while (changed) {
            changed = false;
            for (int i = start; i < size - 1; ++i) {
                if (comparer(buffer[i], buffer[i + 1]) > 0) {
                    std::swap(buffer[i], buffer[i + 1]);
                    changed = true;
                } else if (!changed) {
                    start = (i == 0) ? 0 : i - 1;
                }
            }
        }
    }
    // Shrinks the backing array to the elements in use (see the class note).
    void Trim();
    // Trim, then the backing array (null for an empty list).
    T* ToArray() {
        Trim();
        return buffer;
    }
    [[gnu::noinline]] void AllocateMore() { Reallocate(buffer ? length_ + S().step : S().step); }
    void AllocateMoreWithSize(int n) {
        if (buffer && length_ >= n) return;
        Reallocate(GetMinSize(n));
    }
    // Grows to the next power of two of at least max(n, size, 4096) as a
    // plain array (the shared index cache).
    void MakeLargerThan(int n);
    // Gives the pooled array back; the list is empty afterwards.
    void Destroy() {
        if (info_ && CanUsePool(info_->size)) Push(std::move(info_));
        info_.reset();
        plain_.reset();
        buffer = nullptr;
        length_ = 0;
        size = 0;
    }

    static int GetMinSize(int s) {
        int step = S().step;
        if (s <= 0) return step;
        return ((s + step - 1) / step) * step;
    }
    static std::unique_ptr<T[]> NewT(int n) { return std::unique_ptr<T[]>(new T[static_cast<std::size_t>(n)]()); }
    static bool CanUsePool(int n) { return S().UsePool && n < 257; }
    static std::unique_ptr<BufferInfo> GetBufferFromPool(int length);
    static std::unique_ptr<BufferInfo> GetBufferFromPoolScaleSize(int length);
    static void Push(std::unique_ptr<BufferInfo> info);
    // The ageing pass over every bucket of this element type.
    static void Update() {
        float now = ResCommon::GlobalNowTime;
        for (auto& [len, pair] : S().sPool) pair.Update(now);
    }
    // Idle arrays of one length (tests, diagnostics); -1 without a bucket.
    static int IdleCount(int length) {
        auto it = S().sPool.find(length);
        return it == S().sPool.end() ? -1 : static_cast<int>(it->second.emptyList.size());
    }

protected:
    void CopyFrom(const BetterList& other) {
        if (!other.buffer) return;
        int n = other.size;
        if (n <= 0) return;
        if (CanUsePool(n)) Adopt(GetBufferFromPool(n));
        else AdoptPlain(NewT(n), n);
        std::copy(other.buffer, other.buffer + n, buffer);
        size = n;
    }
    void Steal(BetterList& o) {
        buffer = o.buffer;
        size = o.size;
        length_ = o.length_;
        info_ = std::move(o.info_);
        plain_ = std::move(o.plain_);
        o.buffer = nullptr;
        o.size = 0;
        o.length_ = 0;
    }
    void Adopt(std::unique_ptr<BufferInfo> info) {
        plain_.reset();
        info_ = std::move(info);
        buffer = info_->buff.get();
        length_ = info_->size;
    }
    void AdoptPlain(std::unique_ptr<T[]> arr, int n) {
        info_.reset();
        plain_ = std::move(arr);
        buffer = plain_.get();
        length_ = n;
    }
    // Moves the contents into an array of exactly `newLength` (growth).
    void Reallocate(int newLength) {
        // The counts are tested positive before the copies: GCC 12 at -O3
        // otherwise takes a negative int count for a huge copy.
        if (CanUsePool(newLength)) {
            auto info = GetBufferFromPool(newLength);
            const int keep = std::min(length_, newLength);
            if (buffer && keep > 0) std::copy_n(buffer, static_cast<std::size_t>(keep), info->buff.get());
            if (info_) Push(std::move(info_));
            Adopt(std::move(info));
        } else {
            auto arr = NewT(newLength);
            const int keep = std::min(size, newLength);
            if (buffer && keep > 0) std::copy_n(buffer, static_cast<std::size_t>(keep), arr.get());
            AdoptPlain(std::move(arr), newLength);
        }
    }

    int length_ = 0;
    std::unique_ptr<BufferInfo> info_;
    std::unique_ptr<T[]> plain_;
    T scratch_{};
};

template <class T>
void BetterList<T>::BufferPair::Update(float now) {
    int n = static_cast<int>(emptyList.size());
    int limit = n < 30 ? 1 : 10;
    int dropped = 0;
    float timeOut = S().timeOut;
    for (int i = n - 1; i >= 0 && dropped < limit; --i) {
        if (now - emptyList[static_cast<std::size_t>(i)]->tm > timeOut) {
            emptyList.erase(emptyList.begin() + i);
            ++dropped;
        }
    }
}

template <class T>
std::unique_ptr<typename BetterList<T>::BufferInfo> BetterList<T>::GetBufferFromPool(int length) {
    auto& pair = S().sPool[length];
    pair.size = length;
    if (!pair.emptyList.empty()) {
        auto info = std::move(pair.emptyList.back());
        pair.emptyList.pop_back();
        return info;
    }
    auto info = std::make_unique<BufferInfo>();
    info->buff = NewT(length);
    info->size = length;
    ++S().arraysMade;
    return info;
}

template <class T>
std::unique_ptr<typename BetterList<T>::BufferInfo> BetterList<T>::GetBufferFromPoolScaleSize(int length) {
    for (int k = 0; k < 6; ++k) {
        int len = length + 16 * k;
        if (S().sPool.count(len)) return GetBufferFromPool(len);
    }
    return GetBufferFromPool(length);
}

template <class T>
void BetterList<T>::Push(std::unique_ptr<BufferInfo> info) {
    if (!info) return;
    auto& pair = S().sPool[info->size];
    pair.size = info->size;
    info->tm = ResCommon::GlobalNowTime;
    pair.emptyList.push_back(std::move(info));
}

template <class T>
void BetterList<T>::Trim() {
    if (size > 0) {
        if (size >= length_) return;
        if (UIHelper::betterListTrimNeverDown) {
            for (int i = size; i < length_; ++i) buffer[i] = T{};
            return;
        }
        if (CanUsePool(size)) {
            auto info = GetBufferFromPoolScaleSize(size);
            std::copy(buffer, buffer + size, info->buff.get());
            if (info_) Push(std::move(info_));
            Adopt(std::move(info));
        } else {
            auto arr = NewT(size);
            std::copy(buffer, buffer + size, arr.get());
            if (info_ && CanUsePool(info_->size)) Push(std::move(info_));
            AdoptPlain(std::move(arr), size);
        }
        return;
    }
    if (info_ && CanUsePool(info_->size)) Push(std::move(info_));
    info_.reset();
    plain_.reset();
    buffer = nullptr;
    length_ = 0;
}

template <class T>
void BetterList<T>::MakeLargerThan(int n) {
    int m = std::max({n, size, 4096});
    if (buffer && m <= length_) return;
    int p = 1;
    while (p < m) p <<= 1;
    auto arr = NewT(p);
    if (buffer) std::copy(buffer, buffer + std::min(size, p), arr.get());
    if (info_ && CanUsePool(info_->size)) Push(std::move(info_));
    AdoptPlain(std::move(arr), p);
}

// The typed lists of the draw-call streams.
class BetterListVector3 : public BetterList<engine::Vector3> {
public:
    using BetterList::Add;
    static inline bool useVec = false;
    static inline engine::Vector3 tmpVec{};
    void Add(float x, float y) { BetterList::Add(engine::Vector3{x, y, 0}); }
    void AddRange(const BetterListVector3& other);
    // Replaces the contents with `other` carried through the affine part of m.
    void AddRangeWithMatrix(const BetterListVector3& other, const engine::Matrix4x4& m);
};

class BetterListVector2 : public BetterList<engine::Vector2> {
public:
    using BetterList::Add;
    void Add(float x, float y) { BetterList::Add(engine::Vector2{x, y}); }
    void AddRange(const BetterListVector2& other);
};

class BetterListVector4 : public BetterList<engine::Vector4> {
public:
    void AddRange(const BetterListVector4& other);
};

class BetterListColor32 : public BetterList<engine::Color32> {
public:
    void AddRange(const BetterListColor32& other);
};

// Appends `other` to `list` with one growth (the AddRange of the typed lists).
template <class L>
void AppendRange(L& list, const L& other) {
    if (other.size <= 0) return;
    list.AllocateMoreWithSize(list.size + other.size);
    std::copy(other.buffer, other.buffer + other.size, list.buffer + list.size);
    list.size += other.size;
}

}  // namespace wc
