// Style rules and conditional formats as text: parsing never fails or
// crashes, and the written form reads back to itself.
#include <cstdint>
#include <string>

#include "model/rule_text.h"
#include "support/fuzz_toolkit.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzsupport::StartToolkit(argc, argv);  // colour names
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wxString text;
  // Returns -1 for bytes that are not well-formed UTF-8, or that decode to code points past
  // U+10FFFF; libFuzzer then leaves that input out of its corpus.
  if (!fuzzsupport::Utf8Text(data, size, &text)) return -1;

  const std::vector<StyleRule> styles = ParseStyleRules(text);
  for (const StyleRule& rule : styles)
    if (rule.name.empty()) fuzzsupport::Fail("a style rule without a name");
  const wxString stylesText = FormatStyleRules(styles);
  // The text formatted from the parsed input may differ from the input. Formatting what parses
  // back from that text must give the same text again.
  const wxString stylesAgain = FormatStyleRules(ParseStyleRules(stylesText));
  if (stylesAgain != stylesText)
    fuzzsupport::Fail("style rules change when read back:\n" + fuzzsupport::Utf8Bytes(stylesText) + "\n" +
                      fuzzsupport::Utf8Bytes(stylesAgain));
  // The text check alone passes when a rule writes nothing that reads back, so the counts are
  // compared as well.
  if (ParseStyleRules(stylesText).size() != styles.size()) fuzzsupport::Fail("style rules lost when read back");

  // The same input is read again as conditional formats and goes through the same round-trip and
  // count checks.
  const std::vector<ConditionalFormat> formats = ParseConditionalFormats(text);
  for (const ConditionalFormat& format : formats)
    if (format.condition.empty()) fuzzsupport::Fail("a conditional format without a condition");
  const wxString formatsText = FormatConditionalFormats(formats);
  const wxString formatsAgain = FormatConditionalFormats(ParseConditionalFormats(formatsText));
  if (formatsAgain != formatsText)
    fuzzsupport::Fail("conditional formats change when read back:\n" + fuzzsupport::Utf8Bytes(formatsText) + "\n" +
                      fuzzsupport::Utf8Bytes(formatsAgain));
  if (ParseConditionalFormats(formatsText).size() != formats.size())
    fuzzsupport::Fail("conditional formats lost when read back");
  return 0;
}
