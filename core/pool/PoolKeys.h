#pragma once
// Identity keys of pooled objects. A key is handed out once per created
// object from a process-wide counter, so a new object never inherits the key
// of one that was destroyed at the same address.
#include <string>
#include <typeinfo>

namespace wc {

class PoolKeys {
public:
    // The next key: positive, never 0; after 2^31 - 1 keys it wraps to 1 (the
    // pools then skip keys still in use).
    static int Next();
    // Readable name of a type for the pool's log lines.
    static std::string TypeName(const std::type_info& type);
};

}  // namespace wc
