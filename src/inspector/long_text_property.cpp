/*
 * A multi-line text row whose editor dialog gets the text escaped for the grid and hands it back
 * unescaped, so the user edits the plain text.
 */
#include "inspector/long_text_property.h"

#include "inspector/editor_answer.h"
#include "inspector/escaped_row_text.h"

LongTextProperty::LongTextProperty(const wxString& label, const wxString& name, const wxString& text)
    : wxLongStringProperty(label, name, text) {}

LongTextProperty::~LongTextProperty() = default;

bool LongTextProperty::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) {
  // A null value opens the editor on empty text. TakeEditorAnswer compares the unescaped answer
  // with the text given.
  const wxString given = TextForEditor(value.IsNull() ? wxString() : value.GetString());
  wxVariant edited(TextWithGridEscapes(given));
  if (!wxLongStringProperty::DisplayEditorDialog(grid, edited)) return false;
  return TakeEditorAnswer(given, TextFromGridEscapes(edited.GetString()), value);
}
