#pragma once
// A thread made by pthread_create, above whose job no C++ handler stands: a
// Lua error that no protected call catches reaches LuaJIT's panic there, as
// it does on the user-interface thread during layout and export. Use it in a
// child process (a death test).

#include <pthread.h>

#include <functional>

inline void RunOnBareThread(const std::function<void()>& job) {
  pthread_t thread;
  void* (*start)(void*) = [](void* data) -> void* {
    (*static_cast<const std::function<void()>*>(data))();
    return nullptr;
  };
  if (pthread_create(&thread, nullptr, start, const_cast<std::function<void()>*>(&job)) == 0)
    pthread_join(thread, nullptr);
}
