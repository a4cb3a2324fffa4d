// Connection strings from report files and settings: parsing never
// crashes, a parsed description written and read again is the same
// description, and a redacted string shows no password.
#include <cstdint>
#include <string>

#include "db/connection_info.h"
#include "support/fuzz_toolkit.h"

namespace {

std::string Describe(const DbConnectionInfo& info) {
  std::string text = "driver=" + fuzzsupport::Utf8Bytes(info.driver) + "|server=" + fuzzsupport::Utf8Bytes(info.server) +
                     "|port=" + std::to_string(info.port) + "|database=" + fuzzsupport::Utf8Bytes(info.database) +
                     "|user=" + fuzzsupport::Utf8Bytes(info.user) + "|password=" + fuzzsupport::Utf8Bytes(info.password) +
                     "|ssl=" + (info.ssl ? "1" : "0") + "|type=" + fuzzsupport::Utf8Bytes(GetServerType(info)) +
                     "|input=" + fuzzsupport::Utf8Bytes(GetServerInput(info));
  for (const char* key : {kOptionAuthentication, kOptionServerInstance, kOptionCharset, kOptionApplicationName})
    text += std::string("|") + key + "=" + fuzzsupport::Utf8Bytes(GetConnectionOption(info.options, key));
  return text;
}

bool IsPasswordKey(const wxString& key) { return key.IsSameAs("Password", false) || key.IsSameAs("Pwd", false); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::FailOnToolkitAssertions();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wxString text;
  // Returning -1 tells libFuzzer not to keep an input that Utf8Text cannot decode in its corpus.
  if (!fuzzsupport::Utf8Text(data, size, &text)) return -1;

  ConnectionOptionMap redacted;
  // The redaction check runs on every decoded input, whether or not it later parses. After
  // redaction, a password key may hold only an empty value or exactly "***".
  TokenizeConnectionString(RedactConnectionString(text), &redacted);
  // IsPasswordKey ignores case, so "PASSWORD" and "pwd" are checked too.
  for (const auto& [key, value] : redacted)
    if (IsPasswordKey(key) && !value.empty() && value != "***")
      fuzzsupport::Fail("a password shows after redaction: " + fuzzsupport::Utf8Bytes(value));

  DbConnectionInfo info;
  wxString error;
  // A string that fails to parse ends the run with no further checks. A successful parse must
  // leave error empty.
  if (!ParseConnectionString(text, &info, &error)) return 0;
  if (!error.empty()) fuzzsupport::Fail("an error with success");

  // Round trip: the written string must parse again. Describe compares every field, the derived
  // type and input, and four options, password included.
  const wxString written = BuildConnectionString(info);
  DbConnectionInfo again;
  if (!ParseConnectionString(written, &again, &error))
    fuzzsupport::Fail("a written string does not parse: " + fuzzsupport::Utf8Bytes(written) + " (" +
                      fuzzsupport::Utf8Bytes(error) + ")");
  // Describe joins the parts as "key=value|" text, so the two descriptions differ if any part was
  // lost or changed in writing.
  if (Describe(again) != Describe(info))
    fuzzsupport::Fail("a written string reads back differently:\n" + Describe(info) + "\n" + Describe(again) + "\n" +
                      fuzzsupport::Utf8Bytes(written));
  return 0;
}
