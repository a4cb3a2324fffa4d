/*
 * Reads the connect_timeout option as whole decimal seconds, using the default for text that is
 * empty, longer than nine characters, non-digit, zero or above the default.
 */
#include "db/connect_deadline.h"

uint32_t ConnectTimeoutSeconds(const DbConnectionInfo& info) {
  const wxString text = GetConnectionOption(info.options, kOptionConnectTimeout);
  // Nine digits at most keep the sum below 1,000,000,000, within uint32_t.
  if (text.empty() || text.length() > 9) return kDefaultConnectTimeoutSeconds;
  uint32_t seconds = 0;
  for (const wxUniChar c : text) {
    if (c < '0' || c > '9') return kDefaultConnectTimeoutSeconds;
    seconds = seconds * 10 + static_cast<uint32_t>(c.GetValue() - '0');
  }
  // "30" gives 15 and "07" gives 7.
  if (seconds == 0 || seconds > kDefaultConnectTimeoutSeconds) return kDefaultConnectTimeoutSeconds;
  return seconds;
}
