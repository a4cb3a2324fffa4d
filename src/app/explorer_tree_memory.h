#pragma once
// What the explorer tree keeps of each open report across its rebuilds (a
// rename, a tab switch, a new group): the nodes the user expanded and the
// database tables and columns already listed, so a rebuild neither
// collapses the tree nor contacts the database again. Listed tables are
// kept only while the report's connection is the one they were listed from.

#include <map>
#include <vector>

#include <wx/string.h>
#include <wx/treectrl.h>

class ExplorerTreeCtrl;
class Quorvel;

class ExplorerTreeMemory {
 public:
  // Before the tree is emptied or rebuilt: keeps what it shows of the report
  // it was filled for, when that report is still open, and forgets the
  // reports that are not.
  void Leave(const wxTreeCtrl& tree, const std::vector<const Quorvel*>& openReports);
  // After the tree was filled for report: gives its "Database" node the
  // tables and columns listed before and expands again what was expanded.
  // Nodes still waiting for their listing stay collapsed, so nothing is
  // listed here.
  void Enter(ExplorerTreeCtrl& tree, const Quorvel* report);
  // The "Database" node was filled from this connection string.
  void SchemaListed(const wxString& connectionString);

 private:
  struct Node {
    wxString text;
    int image = -1;
    std::vector<Node> children;
  };
  struct State {
    std::vector<std::vector<wxString>> expanded;  // item texts from the root down
    std::vector<Node> schema;                      // children of "Database" once listed
    wxString schemaConnection;
  };

  const Quorvel* m_shown = nullptr;  // only compared, never followed
  wxString m_shownSchemaConnection;  // empty until the tables were listed
  std::map<const Quorvel*, State> m_states;
};
