#pragma once
// The bridge's exception. Creating one writes its message to the log at level
// 1, so every raised bridge failure is also in the log.
#include <stdexcept>
#include <string>

namespace wc {

class LuaException : public std::runtime_error {
public:
    explicit LuaException(const std::string& message);
    // The host-side stack text: always empty.
    const std::string& StackTrace() const { return _stack; }

private:
    std::string _stack;
};

// A failed stack check inside a script-called host function: the guard of
// that function turns it into a Lua error (or the binding layer logs it).
class LuaStackError : public std::runtime_error {
public:
    LuaStackError(int argument, const std::string& message) : std::runtime_error(message), argument_(argument) {}
    // The argument position the message is about; 0 for a plain error.
    int argument() const { return argument_; }

private:
    int argument_;
};

}  // namespace wc
