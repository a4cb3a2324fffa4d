#include "engine/lua_hook_countdown.h"

#include <cstring>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace {

using Hook = void (*)(lua_State*, lua_Debug*);

// Offsets in the block of two 32-bit counts equal to count, followed (at the
// next pointer's place) by the hook.
std::vector<size_t> PlacesHolding(const unsigned char* block, size_t size, std::int32_t count, Hook hook) {
  std::vector<size_t> places;
  for (size_t at = 0; at + 2 * sizeof(std::int32_t) <= size; at += sizeof(std::int32_t)) {
    std::int32_t left = 0;
    std::int32_t start = 0;
    std::memcpy(&left, block + at, sizeof left);
    std::memcpy(&start, block + at + sizeof left, sizeof start);
    if (left != count || start != count) continue;
    const size_t hookAt = (at + 2 * sizeof(std::int32_t) + alignof(Hook) - 1) / alignof(Hook) * alignof(Hook);
    if (hookAt + sizeof(Hook) > size) continue;
    Hook found = nullptr;
    std::memcpy(&found, block + hookAt, sizeof found);
    if (found == hook) places.push_back(at);
  }
  return places;
}

}  // namespace

volatile std::int32_t* FindLuaHookCountdown(lua_State* L, const void* firstBlock, size_t size, Hook hook) {
  if (!L || !firstBlock || !hook) return nullptr;
  const auto* block = static_cast<const unsigned char*>(firstBlock);
  size_t place = 0;
  bool found = false;
  // Two counts, so that no field that happened to hold the first one passes.
  for (const std::int32_t count : {0x2F3A5C71, 0x1D0B6E35}) {
    lua_sethook(L, hook, LUA_MASKCOUNT, count);
    const std::vector<size_t> places = PlacesHolding(block, size, count, hook);
    if (places.size() != 1 || (found && places[0] != place)) {
      found = false;
      break;
    }
    place = places[0];
    found = true;
  }
  lua_sethook(L, nullptr, 0, 0);
  if (!found) return nullptr;
  return reinterpret_cast<volatile std::int32_t*>(const_cast<unsigned char*>(block) + place);
}
