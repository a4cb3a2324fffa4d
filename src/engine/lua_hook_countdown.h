#pragma once
// Where LuaJIT keeps the count hook's countdown: the instructions left before
// the hook's next call. LuaJIT has no call that reads it, and setting a new
// count restarts it, so a hook brought sooner would not know how much of its
// interval ran. The countdown lies in the global state that lua_newstate
// makes in its first block, just before the count it starts from and the
// hook itself; it is found there by arming counts no other field holds.

#include <cstddef>
#include <cstdint>

struct lua_State;
struct lua_Debug;

// The countdown of L's state, whose first allocation was the block given
// (size bytes), with hook armed as L's count hook; null when no single place
// holds it. Leaves L without a hook.
volatile std::int32_t* FindLuaHookCountdown(lua_State* L, const void* firstBlock, size_t size,
                                            void (*hook)(lua_State*, lua_Debug*));
