/*
 * Feeds Lua source to lua_load through a reader that hands out at most kLuaSourcePiece bytes per
 * call, running the caller's check before each piece.
 */
#include "engine/lua_piece_reader.h"

#include <algorithm>

extern "C" {
#include <lua.h>
}

namespace {

struct PieceReader {
  const char* next;
  size_t left;
  LuaPieceCheck check;
  void* data;
};

const char* ReadPiece(lua_State* L, void* data, size_t* size) {
  auto* reader = static_cast<PieceReader*>(data);
  if (reader->check) reader->check(L, reader->data);
  *size = std::min(reader->left, kLuaSourcePiece);
  // Nothing left ends the source for lua_load; the check above has already run once more at this
  // end.
  if (*size == 0) return nullptr;
  const char* piece = reader->next;
  reader->next += *size;
  reader->left -= *size;
  return piece;
}

}  // namespace

int LoadLuaInPieces(lua_State* L, const char* code, size_t size, const char* chunkName, LuaPieceCheck check,
                    void* data) {
  PieceReader reader{code, size, check, data};
  return lua_load(L, ReadPiece, &reader, chunkName);
}
