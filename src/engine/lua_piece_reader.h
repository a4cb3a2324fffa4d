#pragma once
// Compiling Lua source a piece at a time. LuaJIT's parser runs no instruction,
// and some texts cost it far more than their length (each "or", "and" or
// "elseif" of a chain walks the chain's jump list from its head): handing it
// the source in small pieces gives the caller a point between two of them,
// however long the compile, where it may read its clock, beat a heartbeat or
// stop the compile by raising a Lua error there.

#include <cstddef>

struct lua_State;

// Bytes handed to the parser at a time: late in a long chain a piece of this
// size takes it some tens of milliseconds.
inline constexpr size_t kLuaSourcePiece = 1024;

// Called before each piece (and once more at the end of the source). May
// raise a Lua error: the compile then fails with it, whatever the pieces
// read so far would have compiled to.
using LuaPieceCheck = void (*)(lua_State* L, void* data);

// lua_load of the source through a reader that hands it out in pieces of
// kLuaSourcePiece bytes: as luaL_loadbuffer, the compiled chunk or the
// error on top and its status returned.
int LoadLuaInPieces(lua_State* L, const char* code, size_t size, const char* chunkName, LuaPieceCheck check,
                    void* data);
