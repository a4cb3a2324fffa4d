#include "canvas/theme_text_watch.h"

#include <utility>

#include <gtk/gtk.h>

namespace {

// What GTK draws text with: the font, and the resolution, hinting and
// smoothing of its glyphs.
const char* const kTextSettings[] = {
    "notify::gtk-font-name",   "notify::gtk-xft-dpi",       "notify::gtk-xft-antialias",
    "notify::gtk-xft-hinting", "notify::gtk-xft-hintstyle", "notify::gtk-xft-rgba",
};

}  // namespace

ThemeTextWatch::ThemeTextWatch(std::function<void()> changed) : changed_(std::move(changed)) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  settings_ = g_object_ref(settings);
  for (const char* signal : kTextSettings) g_signal_connect(settings, signal, G_CALLBACK(&OnSetting), this);
}

ThemeTextWatch::~ThemeTextWatch() {
  if (!settings_) return;
  g_signal_handlers_disconnect_by_data(settings_, this);
  g_object_unref(settings_);
}

void ThemeTextWatch::OnSetting(void* /*settings*/, void* /*property*/, void* watch) {
  auto* self = static_cast<ThemeTextWatch*>(watch);
  if (self->changed_) self->changed_();
}
