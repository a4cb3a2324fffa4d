#include "support/fuzz_toolkit.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "images/image_handlers.h"

namespace {

class FuzzApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

void AbortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                   const wxString& msg) {
  std::fprintf(stderr, "toolkit assertion at %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
               static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
               static_cast<const char*>(msg.utf8_str()));
  std::abort();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(FuzzApp);

namespace fuzzsupport {

void FailOnToolkitAssertions() {
  wxSetAssertHandler(AbortOnAssert);
  // Number and date readers must give the same result under a decimal comma.
  if (!std::setlocale(LC_NUMERIC, "pl_PL.UTF-8")) std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

void StartToolkit(int* argc, char*** argv) {
  static bool started = false;
  if (started) return;
  if (!wxEntryStart(*argc, *argv)) {
    std::fprintf(stderr, "The toolkit could not start: is DISPLAY set (run under Xvfb)?\n");
    std::exit(1);
  }
  wxTheApp->CallOnInit();
  // A wxLogError would otherwise wait for a main loop that never runs.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  RegisterReportImageHandlers();
  started = true;
  FailOnToolkitAssertions();  // after GTK's own setlocale(LC_ALL, "")
}

bool Utf8Text(const std::uint8_t* data, std::size_t size, wxString* text) {
  *text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
  if (size != 0 && text->empty()) return false;
  // The toolkit's reader also takes four-byte forms past U+10FFFF, which
  // UTF-8 does not have and which no reader of ours lets in.
  for (const wxUniChar c : *text)
    if (c.GetValue() > 0x10FFFF) return false;
  return true;
}

std::string Utf8Bytes(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzzsupport
