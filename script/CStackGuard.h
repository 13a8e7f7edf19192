#pragma once
// The standard functions that call back into scripts from C (string.gsub's
// replacement function, coroutine.resume, the functions coroutine.wrap
// makes) nest on the thread's C stack, and the script engine does not bound
// that nesting: a callback recursion through them overflows the C stack and
// kills the process. Guarded, each of them first checks how much of the
// thread's stack is left and raises a script error well before the end.
struct lua_State;

namespace wc {

// Replaces those functions in the state's string and coroutine tables with
// guarded ones (the string methods follow, as they are the string table).
void GuardCStackReentry(lua_State* L);

// True when the calling thread still has room for one more nested callback.
bool CStackHasRoom();

}  // namespace wc
