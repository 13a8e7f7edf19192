#pragma once
// A host-side handle to a script table: field access by string key (with
// metamethods), array reading and enumeration. Every access leaves the Lua
// stack as it found it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "script/LuaBaseRef.h"
#include "script/LuaValue.h"

namespace wc {

class LuaDictTable;

class LuaTable : public LuaBaseRef {
public:
    using LuaBaseRef::LuaBaseRef;

    // The field's host value (nil when absent or when the handle is released,
    // which is logged).
    LuaValue Get(std::string_view key) const;
    void Set(std::string_view key, const LuaValue& value);
    LuaValue operator[](std::string_view key) const { return Get(key); }
    // A string field (a number field as its text); nullopt for nil, for
    // other types (logged) and for a released handle.
    std::optional<std::string> GetStringField(std::string_view name) const;
    // Elements 1..n (n = the table's length); nil elements are nil values.
    LuaValues ToArray() const;
    // "table:0x" and the table's address in upper-case hexadecimal.
    std::string ToString() const;
    LuaDictTable ToDictTable();
};

// Enumerates the key/value pairs of a table.
class LuaDictTable {
public:
    explicit LuaDictTable(std::shared_ptr<LuaTable> table);
    LuaDictTable(LuaDictTable&&) = default;
    ~LuaDictTable();

    class Enumerator {
    public:
        explicit Enumerator(LuaState* state, int reference);
        Enumerator(const Enumerator&) = delete;
        ~Enumerator() { Dispose(); }
        bool MoveNext();
        const std::pair<LuaValue, LuaValue>& Current() const { return current; }
        void Dispose();

        LuaState* state;
        std::pair<LuaValue, LuaValue> current;

    private:
        int tableIndex_ = 0;
    };
    Enumerator GetEnumerator() const;
    // Releases the wrapped table at once.
    void Dispose();

    std::shared_ptr<LuaTable> table;
    LuaState* state = nullptr;
};

}  // namespace wc
