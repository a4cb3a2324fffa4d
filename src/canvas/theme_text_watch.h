#pragma once
// The desktop's font, and how text is drawn (resolution, hinting,
// smoothing), reach GTK's settings with no event of the toolkit: wx only
// forgets the system font it cached. The design windows draw their text in
// that font and keep pictures of what they drew (window_picture.h), so they
// are told here.

#include <functional>

class ThemeTextWatch {
 public:
  // changed runs on the user-interface thread after each such change, for as
  // long as the watch lives.
  explicit ThemeTextWatch(std::function<void()> changed);
  ~ThemeTextWatch();

  ThemeTextWatch(const ThemeTextWatch&) = delete;
  ThemeTextWatch& operator=(const ThemeTextWatch&) = delete;

 private:
  static void OnSetting(void* settings, void* property, void* watch);

  std::function<void()> changed_;
  void* settings_ = nullptr;
};
