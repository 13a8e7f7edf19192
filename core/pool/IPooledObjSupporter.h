#pragma once

namespace wc {

// A pooled record that wants to be cleaned when it is given back to its pool.
class IPooledObjSupporter {
public:
    virtual ~IPooledObjSupporter() = default;
    virtual void Reset() = 0;
};

}  // namespace wc
