#include "support/glib_log_capture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstdio>

namespace testsupport {

namespace {

// GLib's headers are not installed (only the toolkit's are), but the toolkit
// has loaded GLib into the process: take the two calls from there. These are
// GLib's stable declarations of GLogFunc and its level bits.
using LogFunc = void (*)(const char* domain, int level, const char* message, void* data);
using SetDefaultHandler = LogFunc (*)(LogFunc handler, void* data);

constexpr int kLevelError = 1 << 2;
constexpr int kLevelCritical = 1 << 3;
constexpr int kLevelWarning = 1 << 4;

SetDefaultHandler FindSetter() {
  auto setter = reinterpret_cast<SetDefaultHandler>(dlsym(RTLD_DEFAULT, "g_log_set_default_handler"));
  if (!setter) {
    std::fprintf(stderr, "GLib is not loaded: g_log_set_default_handler not found.\n");
    std::abort();
  }
  return setter;
}

const char* LevelName(int level) {
  if (level & kLevelError) return "ERROR";
  if (level & kLevelCritical) return "CRITICAL";
  return "WARNING";
}

}  // namespace

GLibLogCapture::GLibLogCapture() {
  // The previous handler's data cannot be read back; GLib's own default
  // handler, the usual previous one, takes none.
  previousHandler_ = reinterpret_cast<void*>(FindSetter()(&GLibLogCapture::Handle, this));
}

GLibLogCapture::~GLibLogCapture() {
  FindSetter()(reinterpret_cast<LogFunc>(previousHandler_), nullptr);
}

void GLibLogCapture::Handle(const char* domain, int level, const char* message, void* self) {
  auto* capture = static_cast<GLibLogCapture*>(self);
  if (level & (kLevelError | kLevelCritical | kLevelWarning)) {
    capture->problems_.push_back(std::string(domain ? domain : "GLib") + "-" + LevelName(level) +
                                 ": " + (message ? message : ""));
    return;
  }
  // Messages, information and debug lines go where they went before.
  if (capture->previousHandler_) {
    reinterpret_cast<LogFunc>(capture->previousHandler_)(domain, level, message, nullptr);
  }
}

}  // namespace testsupport
