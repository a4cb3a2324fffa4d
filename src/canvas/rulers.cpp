#include "canvas/rulers.h"

#include "canvas/design_page.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyTopLabels, wxWindow);
wxIMPLEMENT_DYNAMIC_CLASS(MyRightLabels, wxWindow);

wxBEGIN_EVENT_TABLE(MyTopLabels, wxWindow)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(MyRightLabels, wxWindow)
wxEND_EVENT_TABLE()

MyTopLabels::MyTopLabels() = default;

MyTopLabels::MyTopLabels(MyScrolledWindow* page, wxWindowID id, const wxPoint& pos, const wxSize& size, int len)
    : designPage(page), length(len) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(page, id, pos, size, 0, "panel");
}

MyRightLabels::MyRightLabels() = default;

MyRightLabels::MyRightLabels(MyScrolledWindow* page, wxWindowID id, const wxPoint& pos, const wxSize& size, int len)
    : designPage(page), length(len) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(page, id, pos, size, 0, "panel");
}
