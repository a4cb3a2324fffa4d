// Expanding the explorer's "Database" node for a SQLite file with 10,000
// tables, then one table with 1,000 columns, through the main window's own
// tree; reference in the same run: ListTables and ListColumns alone on the
// same file. Needs a display (run under Xvfb).
//   explorer_bench [--rounds N]

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "bench_toolkit.h"

#include "app/explorer_tree.h"
#include "app/quorvels_frame.h"
#include "db/schema/schema_listing.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "platform/settings_store_location.h"

namespace {

// MakeDatabase makes t1 to t9999 and "wide", so 10,000 tables in all.
constexpr int kTables = 10000;
// "wide" gets columns c0 to c999.
constexpr int kColumns = 1000;

// Wall time on a monotonic clock, so the differences are not moved by changes to the system clock.
double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}


// All CREATE statements run in one transaction, so the file is written in one commit. SQLite
// accepts the multi-statement script in a single exec.
bool MakeDatabase(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  std::string script = "BEGIN;";
  for (int i = 1; i < kTables; ++i) script += "CREATE TABLE t" + std::to_string(i) + " (id INTEGER, name TEXT);";
  script += "CREATE TABLE wide (c0 INTEGER";
  for (int i = 1; i < kColumns; ++i) script += ", c" + std::to_string(i) + " TEXT";
  script += ");COMMIT;";
  const bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  // The handle is closed whether the script succeeded or not.
  sqlite3_close(db);
  return ok;
}

// Linear search of the direct children of parent by text. Returns an invalid id when no child
// matches.
wxTreeItemId Child(const wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (tree.GetItemText(child) == text) return child;
  }
  return wxTreeItemId();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  // The bound i + 1 < argc ignores a --rounds given last without its value.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[++i]));
  }
  if (!StartBenchToolkit(argc, argv)) return 1;
  // The unique temporary file name is reused as a folder: the file is removed and a folder made in
  // its place.
  const wxString folder = wxFileName::CreateTempFileName("qvl_explorer_bench");
  wxRemoveFile(folder);
  wxMkdir(folder);
  const std::string file = (folder + "/schema.sqlite").utf8_string();
  int status = 0;
  if (!MakeDatabase(file)) {
    std::fprintf(stderr, "could not create %s\n", file.c_str());
    status = 1;
  } else {
    platform::ScopedSettingsFile settings(folder + "/quorvels.conf");
    const wxString connectionString = "Data Source=" + wxString::FromUTF8(file) + ";Version=3";
    auto* frame = new QuorvelsFrame();
    frame->Show();
    wxTreeCtrl& tree = *frame->GetExplorerTree();

    // Each figure is the minimum over the rounds.
    double listTables = 1e300, listColumns = 1e300, expandTables = 1e300, expandColumns = 1e300, loadOnly = 1e300;
    size_t tables = 0, columns = 0;
    for (int round = 0; round < rounds; ++round) {
      wxArrayString names;
      wxString error;
      double t0 = NowMs();
      // The reference: the schema listing calls alone on the same file, with no tree.
      ListTables(connectionString, &names, &error);
      listTables = std::min(listTables, NowMs() - t0);
      tables = names.size();
      names.clear();
      t0 = NowMs();
      ListColumns(connectionString, "wide", &names, &error);
      listColumns = std::min(listColumns, NowMs() - t0);
      columns = names.size();

      // The tree keeps a report's listing across rebuilds: every round opens a
      // report of its own, whose tables the tree has not listed yet.
      auto* report = new Quorvel(wxString::Format("Bench %d", round + 1));
      report->sections.push_back(
          new QuorvelSection("Details", 100, 0, SectionKind::Details, true, 0, *wxWHITE, "", ""));
      report->SetConnectionString(connectionString);
      frame->OpenReportTab(report, wxString::Format("Bench%d.json", round + 1));
      frame->FillTree(report);
      const wxTreeItemId database = Child(tree, tree.GetRootItem(), "Database");
      // The timed expansion measures listing only if the Database node starts collapsed and still
      // holds the placeholder; otherwise the round is reported and the run fails.
      if (tree.IsExpanded(database) || !Child(tree, database, kLoadSchemaPlaceholder).IsOk()) {
        std::fprintf(stderr, "round %d: the tables were listed before the expansion\n", round + 1);
        status = 1;
      }
      t0 = NowMs();
      tree.Expand(database);
      expandTables = std::min(expandTables, NowMs() - t0);
      // The tree is rebuilt so the loading call can be timed by itself on a new Database node.
      frame->FillTree(report);
      const wxTreeItemId again = Child(tree, tree.GetRootItem(), "Database");
      t0 = NowMs();
      frame->LoadDatabaseTables(again, report);
      loadOnly = std::min(loadOnly, NowMs() - t0);
      tree.Expand(again);
      const wxTreeItemId wide = Child(tree, again, "wide");
      t0 = NowMs();
      tree.Expand(wide);
      expandColumns = std::min(expandColumns, NowMs() - t0);
      // Checks that the tree shows exactly the tables and columns the listing calls returned, so
      // the figures time real work.
      if (tree.GetChildrenCount(again, false) != tables || tree.GetChildrenCount(wide, false) != columns) {
        std::fprintf(stderr, "the tree does not show what the listing gave\n");
        status = 1;
      }
    }
    std::printf("%-28s %10s %10s %8s\n", "step", "tree ms", "alone ms", "ratio");
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "Database, 10,000 tables", expandTables, listTables,
                expandTables / listTables);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "  of which the loading call", loadOnly, listTables,
                loadOnly / listTables);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "table, 1,000 columns", expandColumns, listColumns,
                expandColumns / listColumns);
    std::printf("goal: within 2 times (%zu tables, %zu columns)\n", tables, columns);
    frame->Destroy();
    wxTheApp->ProcessIdle();
  }
  // Removes the folder with the database and anything else written into it.
  wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
  wxTheApp->OnExit();
  wxEntryCleanup();
  return status;
}
