/*
 * Converts line breaks to a typed backslash-n and back; a CR LF pair comes back as LF alone.
 */
#include "inspector/typed_line_breaks.h"

wxString ExpandTypedLineBreaks(const wxString& typed) {
  wxString text = typed;
  text.Replace("\\n", "\n");
  return text;
}

wxString ShowLineBreaksAsTyped(const wxString& text) {
  wxString shown = text;
  // CR LF goes first; otherwise the LF inside the pair would be replaced and leave a stray CR.
  shown.Replace("\r\n", "\\n");
  shown.Replace("\n", "\\n");
  return shown;
}
