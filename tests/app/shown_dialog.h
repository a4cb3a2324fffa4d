#pragma once
// Finding a dialog a command shows while it runs its own loop, and looking
// at it on every timer tick the command lets through.

#include <functional>
#include <utility>

#include <wx/timer.h>
#include <wx/toplevel.h>

namespace apptest {

// The shown top-level window of that kind, or null.
template <typename Dialog>
Dialog* ShownDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<Dialog*>(window);
    if (dialog && dialog->IsShown()) return dialog;
  }
  return nullptr;
}

// Polls every 15 ms: look runs whenever such a dialog is shown.
template <typename Dialog>
class ShownDialogWatcher : public wxTimer {
 public:
  explicit ShownDialogWatcher(std::function<void(Dialog*)> look) : look_(std::move(look)) { Start(15); }
  void Notify() override {
    if (Dialog* dialog = ShownDialog<Dialog>()) {
      seen = true;
      look_(dialog);
    }
  }
  bool seen = false;

 private:
  std::function<void(Dialog*)> look_;
};

}  // namespace apptest
