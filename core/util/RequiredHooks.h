#pragma once
// The start-up check of the hook tables. Each field of a table is marked in
// its header "[required]" (the client's composition root must install it)
// or "[optional]" (its default is the right behaviour when nothing above
// exists). A table lists its required fields with a probe that answers
// whether the field still holds its default; the client runs every list
// once its hooks are installed and logs each field still at its default.
//
// The probe compares the stored target's type with the default's: an
// installed lambda is a type of its own, an empty field is none. (Install
// lambdas, not bare function pointers, into required fields: two functions
// of one signature would read as the same target.)
#include <functional>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace wc {

struct RequiredHook {
    std::string_view name;  // "Table.field"
    bool (*atDefault)();
};

using RequiredHookList = std::vector<RequiredHook>;

template <class F>
bool HookAtDefault(const std::function<F>& current, const std::function<F>& byDefault) {
    return current.target_type() == byDefault.target_type();
}

}  // namespace wc

// One entry for a field whose default is empty (a static hook).
#define WC_REQUIRED_HOOK_SET(field) \
    ::wc::RequiredHook { #field, [] { return !static_cast<bool>(field); } }

// One entry of a list: `table` is the live table expression, `defaults` an
// expression giving the table with every default.
#define WC_REQUIRED_HOOK(table, defaults, field)                                         \
    ::wc::RequiredHook {                                                                 \
        #table "." #field, [] { return ::wc::HookAtDefault((table).field, (defaults).field); } \
    }
