/*
 * Maps free-form server type names to five canonical names and reads per-type maps from report
 * JSON. Names are compared after NormalizeServerType strips spaces, underscores and hyphens and
 * folds each remaining character with DbFoldChar. CanonicalServerType then picks the canonical
 * constant, accepting aliases through ServerTypeMatchesAlias. Both readers key their maps by
 * canonical type, so differently spelt keys for one server end up in one entry.
 */
#include "run_support/server_types.h"

#include "db/connection_info.h"
#include "base/text_fold.h"


namespace {

// Callers check IsString first; the explicit length means the text is not cut short at a NUL byte.
wxString FromJson(const rapidjson::Value& value) {
  return wxString::FromUTF8(value.GetString(), value.GetStringLength());
}

// The first name present wins, in the order given, so sqlByServerType is used over sqlByDb when
// both exist.
const rapidjson::Value* FirstObjectMember(const rapidjson::Value& object, std::initializer_list<const char*> names) {
  if (!object.IsObject()) return nullptr;
  for (const char* name : names) {
    auto it = object.FindMember(name);
    if (it != object.MemberEnd()) return &it->value;
  }
  return nullptr;
}

}  // namespace

wxString NormalizeServerType(const wxString& text) {
  wxString out;
  out.reserve(text.length());
  for (wxUniChar ch : text) {
    if (ch == ' ' || ch == '_' || ch == '-') continue;
    out += wxUniChar(DbFoldChar(static_cast<wchar_t>(ch.GetValue())));
  }
  return out;
}

bool ServerTypeMatchesAlias(const wxString& a, const wxString& b) {
  if (a == b) return true;
  // The check is one-sided: only a canonical name on the left accepts aliases, so ("sqlserver",
  // "mssql") is true and ("mssql", "tds") is false.
  if (a == "sqlserver") return b == "mssql" || b == "microsoftsqlserver" || b == "freetds" || b == "tds";
  if (a == "postgresql") return b == "postgres";
  return false;
}

wxString CanonicalServerType(const wxString& text) {
  const wxString n = NormalizeServerType(text);
  if (n.empty()) return wxString();
  if (ServerTypeMatchesAlias("sqlserver", n)) return kServerTypeSqlServer;
  if (n == "sqlite") return kServerTypeSqlite;
  if (n == "mysql" || n == "mariadb") return kServerTypeMySql;
  if (ServerTypeMatchesAlias("postgresql", n)) return kServerTypePostgreSql;
  if (n == "oracle") return kServerTypeOracle;
  return wxString();
}

bool ServerTypesMatch(const wxString& a, const wxString& b) {
  const wxString na = NormalizeServerType(a);
  const wxString nb = NormalizeServerType(b);
  if (na.empty() || nb.empty()) return false;
  // Both argument orders are tried, so it does not matter which side holds the alias.
  return ServerTypeMatchesAlias(na, nb) || ServerTypeMatchesAlias(nb, na);
}

wxString ServerTypeFromConnectionString(const wxString& connectionString) {
  DbConnectionInfo info;
  if (!ParseConnectionString(connectionString, &info)) return wxString();
  return CanonicalServerType(GetServerType(info));
}

void ReadSqlByServerType(const rapidjson::Value& object, std::map<wxString, wxString>& map) {
  map.clear();
  const rapidjson::Value* member = FirstObjectMember(object, {"sqlByServerType", "sqlByDb", "sqlByDriver"});
  if (member == nullptr || !member->IsObject()) return;
  for (auto it = member->MemberBegin(); it != member->MemberEnd(); ++it) {
    if (!it->name.IsString() || !it->value.IsString()) continue;
    // Unknown type keys are dropped; when two keys name the same type, the one later in the object
    // wins.
    const wxString key = CanonicalServerType(FromJson(it->name));
    if (key.empty()) continue;
    map[key] = FromJson(it->value);
  }
}

void ReadConnectionStringByServerType(const rapidjson::Value& object, std::map<wxString, wxString>& map) {
  map.clear();
  const rapidjson::Value* member = FirstObjectMember(object, {"connectionStringByServerType", "csByServerType"});
  if (member == nullptr || !member->IsObject()) return;
  for (auto it = member->MemberBegin(); it != member->MemberEnd(); ++it) {
    if (!it->value.IsString()) continue;
    const wxString value = FromJson(it->value);
    if (value.empty()) continue;
    DbConnectionInfo info;
    if (!ParseConnectionString(value, &info)) continue;
    wxString key = CanonicalServerType(GetServerType(info));
    // The member name is used only when the string names no known type; a string that does not
    // parse is skipped whatever its key.
    if (key.empty() && it->name.IsString()) key = CanonicalServerType(FromJson(it->name));
    if (key.empty()) continue;
    map[key] = value;
  }
}
