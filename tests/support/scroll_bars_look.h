#pragma once
// What GTK does with the scroll bars of the program's windows, for tests that
// a pointer moving over a scrolled window costs nothing: whether it overlays
// them on the content (they then fade in at every move of the pointer and
// out again seconds later, each frame a paint), how often it draws them, and
// pointer moves over a window that it has seen.

#include <map>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/window.h>

namespace testsupport {

// The program's windows by their GTK widgets, to name a scrolled window by
// the window that holds it.
class WidgetNames {
 public:
  WidgetNames() {
    for (wxWindow* top : wxTopLevelWindows) Add(top);
  }
  std::string Name(GtkWidget* widget) const {
    for (GtkWidget* up = widget; up; up = gtk_widget_get_parent(up)) {
      const auto found = windows_.find(up);
      if (found == windows_.end()) continue;
      const std::string name = wxString(found->second->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                               found->second->GetName().utf8_string() + "\"";
      return up == widget ? name : "a scrolled window inside " + name;
    }
    return G_OBJECT_TYPE_NAME(widget);
  }

 private:
  void Add(wxWindow* window) {
    windows_[static_cast<GtkWidget*>(window->GetHandle())] = window;
    for (wxWindow* child : window->GetChildren()) Add(child);
  }
  std::map<GtkWidget*, wxWindow*> windows_;
};

inline void PrependChild(GtkWidget* child, gpointer list) {
  *static_cast<GList**>(list) = g_list_prepend(*static_cast<GList**>(list), child);
}

// Calls visit for every scrolled window under the widget, its internal
// children too (a text control's scrolled window is its own).
template <typename Visit>
void ForEachScrolledWindow(GtkWidget* widget, const Visit& visit) {
  if (GTK_IS_SCROLLED_WINDOW(widget)) visit(GTK_SCROLLED_WINDOW(widget));
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = nullptr;
  gtk_container_forall(GTK_CONTAINER(widget), PrependChild, &children);
  for (GList* child = children; child; child = child->next) ForEachScrolledWindow(GTK_WIDGET(child->data), visit);
  g_list_free(children);
}

// Every window GTK has: the program's, the toolkit's popups and GTK's own.
template <typename Visit>
void ForEachScrolledWindowOfEveryWindow(const Visit& visit) {
  GList* tops = gtk_window_list_toplevels();
  for (GList* top = tops; top; top = top->next) ForEachScrolledWindow(GTK_WIDGET(top->data), visit);
  g_list_free(tops);
}

// Whether GTK overlays the window's bars on its content: the bars of a
// shown one then carry GTK's "overlay-indicator" style, and one not yet
// shown takes the toolkit's setting and its own when it shows.
inline bool OverlaysItsBars(GtkScrolledWindow* scrolled) {
  if (!gtk_widget_get_realized(GTK_WIDGET(scrolled))) {
    gboolean overlay = FALSE;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(scrolled)), "gtk-overlay-scrolling", &overlay, nullptr);
    return overlay && gtk_scrolled_window_get_overlay_scrolling(scrolled);
  }
  for (GtkWidget* bar : {gtk_scrolled_window_get_vscrollbar(scrolled), gtk_scrolled_window_get_hscrollbar(scrolled)}) {
    if (bar && gtk_style_context_has_class(gtk_widget_get_style_context(bar), "overlay-indicator")) return true;
  }
  return false;
}

// The scrolled windows under the window, or of every window GTK has (null),
// shown or not, whose bars GTK overlays on their content: each named once,
// with the number of them.
inline std::string OverlaidScrollBars(wxWindow* top = nullptr) {
  const WidgetNames names;
  std::map<std::string, int> overlaid;
  const auto look = [&](GtkScrolledWindow* scrolled) {
    if (OverlaysItsBars(scrolled)) ++overlaid[names.Name(GTK_WIDGET(scrolled))];
  };
  if (top) {
    ForEachScrolledWindow(static_cast<GtkWidget*>(top->GetHandle()), look);
  } else {
    ForEachScrolledWindowOfEveryWindow(look);
  }
  std::string text;
  for (const auto& [name, count] : overlaid) text += name + (count > 1 ? " (" + std::to_string(count) + ")" : "") + "; ";
  return text;
}

// Counts the draws of the bars of every scrolled window under the window,
// or of every window GTK has (null), from its making on; GTK draws a bar
// again for each frame of a fade.
class ScrollBarDraws {
 public:
  explicit ScrollBarDraws(wxWindow* top = nullptr) {
    const WidgetNames names;
    const auto watch = [&](GtkScrolledWindow* scrolled) {
      for (GtkWidget* bar :
           {gtk_scrolled_window_get_vscrollbar(scrolled), gtk_scrolled_window_get_hscrollbar(scrolled)}) {
        if (bar) bars_.push_back({bar, 0, names.Name(GTK_WIDGET(scrolled)), 0});
      }
    };
    if (top) {
      ForEachScrolledWindow(static_cast<GtkWidget*>(top->GetHandle()), watch);
    } else {
      ForEachScrolledWindowOfEveryWindow(watch);
    }
    for (Bar& bar : bars_) {
      g_object_ref(bar.widget);
      bar.handler = g_signal_connect(bar.widget, "draw", G_CALLBACK(&ScrollBarDraws::OnDraw), &bar.draws);
    }
  }
  ~ScrollBarDraws() {
    for (Bar& bar : bars_) {
      g_signal_handler_disconnect(bar.widget, bar.handler);
      g_object_unref(bar.widget);
    }
  }
  ScrollBarDraws(const ScrollBarDraws&) = delete;
  ScrollBarDraws& operator=(const ScrollBarDraws&) = delete;

  int Total() const {
    int total = 0;
    for (const Bar& bar : bars_) total += bar.draws;
    return total;
  }
  void Reset() {
    for (Bar& bar : bars_) bar.draws = 0;
  }
  // The scrolled windows whose bars were drawn since the last reset, with
  // the number of draws.
  std::string Drawn() const {
    std::map<std::string, int> drawn;
    for (const Bar& bar : bars_) {
      if (bar.draws > 0) drawn[bar.owner] += bar.draws;
    }
    std::string text;
    for (const auto& [owner, draws] : drawn) text += owner + ": " + std::to_string(draws) + " draws; ";
    return text;
  }

 private:
  struct Bar {
    GtkWidget* widget;
    gulong handler;
    std::string owner;
    int draws;
  };
  static gboolean OnDraw(GtkWidget*, cairo_t*, gpointer draws) {
    ++*static_cast<int*>(draws);
    return FALSE;
  }
  // Never moved once the handlers hold their counts.
  std::vector<Bar> bars_;
};

// Whether GTK has more of the window's content than it shows, top to bottom:
// only then does it show the bars.
inline bool ScrollsDown(wxWindow* window) {
  auto* widget = static_cast<GtkWidget*>(window->GetHandle());
  if (!GTK_IS_SCROLLED_WINDOW(widget)) return false;
  GtkAdjustment* down = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(widget));
  return gtk_adjustment_get_upper(down) - gtk_adjustment_get_lower(down) > gtk_adjustment_get_page_size(down);
}

// Where the window saw the pointer last.
struct MoveSeen : wxEvtHandler {
  explicit MoveSeen(wxWindow* window) : window(window) { window->Bind(wxEVT_MOTION, &MoveSeen::OnMove, this); }
  ~MoveSeen() override { window->Unbind(wxEVT_MOTION, &MoveSeen::OnMove, this); }
  void OnMove(wxMouseEvent& event) {
    at = event.GetPosition();
    ++moves;
    event.Skip();
  }
  wxWindow* window;
  wxPoint at{-1, -1};
  int moves = 0;
};

}  // namespace testsupport
