// The report page: name, active connection, page format and margins,
// object styles and generation limits, and the writing of their changes.
#include <limits>

#include <wx/intl.h>
#include <wx/stopwatch.h>
#include <wx/wupdlock.h>

#include "base/debug_log.h"
#include "inspector/inspector_host.h"
#include "inspector/long_text_property.h"
#include "inspector/property_inspector.h"
#include "inspector/property_values.h"
#include "inspector/whole_number_property.h"
#include "model/drag_shape.h"
#include "model/quorvel.h"
#include "model/quorvel_section.h"
#include "model/report_writer.h"
#include "run_support/server_types.h"

namespace {

struct PaperChoice {
  const char* label;
  int id;
};

// Each label is paired with the paper id the report stores; "Custom" has id 0, the one id that
// leaves the width and height rows editable.
constexpr PaperChoice kPaperChoices[] = {
    {"A0", 117}, {"A1", 118}, {"A2", 64}, {"A3", 12}, {"A4", 3},
    {"A5", 14},  {"A6", 68},  {"Letter", 1}, {"Legal", 2}, {"Custom", 0},
};

wxPGChoices PaperChoices() {
  wxPGChoices choices;
  // Each choice's value is its id, not its position, so ChangeReport writes the row's number
  // straight into paperId.
  for (const PaperChoice& paper : kPaperChoices) choices.Add(paper.label, paper.id);
  return choices;
}

wxPGChoices OrientationChoices() {
  wxPGChoices choices;
  choices.Add("Portrait", kOrientationPortrait);
  choices.Add("Landscape", kOrientationLandscape);
  return choices;
}

// A limit row's number as the settings hold it; beyond the field's range it
// becomes a value the settings check refuses, never a wrapped small one.
std::uint32_t LimitFromNumber(std::int64_t number) {
  // A number above the 32-bit unsigned maximum, such as 5000000000, becomes 4294967295 for the
  // settings check to judge. The caller refuses negative numbers before this.
  if (number > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(number);
}

}  // namespace

void PropertyInspector::ShowReportProperties() {
  // The fit runs on every return, after the rows are appended, so the name column is sized to
  // them.
  const NameColumnFit fit(*this);
  // Committed first, while the page still stands for the object the value was typed for.
  CommitPendingEdit();
  DebugLog("[UI PropertyGrid] start");
  wxStopWatch watch;
  Quorvel* report = m_host->GetInspectedReport();
  {
    // Repainting stays frozen while the page is torn down and refilled. The lock's scope closes
    // before the elapsed time is logged, so the thaw is counted too.
    wxWindowUpdateLocker frozen(this);
    wxPropertyGridPage* page = RebuildPage(kReportPageName);
    // With no inspected report the page stays empty but still carries the report page name.
    if (report != nullptr) {
      page->Append(new wxPropertyCategory("Quorvels"));
      page->Append(new wxStringProperty("Report name", wxPG_LABEL, report->name));
      const wxArrayString types = CollectReportServerTypes(report);
      if (!types.empty()) {
        const wxString mainType = CanonicalServerType(ServerTypeFromConnectionString(report->connectionString));
        // The connection of the report's own connection string is preselected; an empty type, or
        // one not collected, shows the first entry instead.
        int selected = mainType.empty() ? wxNOT_FOUND : types.Index(mainType);
        if (selected == wxNOT_FOUND) selected = 0;
        page->Append(MakeEnumProperty("Active connection", types, selected));
      }

      page->Append(new wxPropertyCategory("Page"));
      wxPGChoices papers = PaperChoices();
      wxPGChoices orientations = OrientationChoices();
      page->Append(new wxEnumProperty("Paper format", wxPG_LABEL, papers, report->GetPaperId()));
      page->Append(new wxEnumProperty("Orientation", wxPG_LABEL, orientations, report->GetOrientation()));
      const wxSize paper = report->GetPaperSizeMm();
      wxPGProperty* width = page->Append(new WholeNumberProperty("Paper width mm", wxPG_LABEL, paper.x));
      wxPGProperty* height = page->Append(new WholeNumberProperty("Paper height mm", wxPG_LABEL, paper.y));
      // The size follows the chosen format, so it is editable only for "Custom" (id 0).
      if (report->GetPaperId() != 0) {
        page->SetPropertyReadOnly(width, true);
        page->SetPropertyReadOnly(height, true);
      }
      const wxPoint topLeft = report->GetMarginTopLeft();
      const wxPoint bottomRight = report->GetMarginBottomRight();
      page->Append(new WholeNumberProperty("Margin top mm", wxPG_LABEL, topLeft.y));
      page->Append(new WholeNumberProperty("Margin left mm", wxPG_LABEL, topLeft.x));
      page->Append(new WholeNumberProperty("Margin right mm", wxPG_LABEL, bottomRight.x));
      page->Append(new WholeNumberProperty("Margin bottom mm", wxPG_LABEL, bottomRight.y));
      page->Append(new LongTextProperty("Object styles", wxPG_LABEL, FormatStyleRules(report->styles)));

      const GenerationSettings limits = report->GetGenerationSettings();
      page->Append(new wxPropertyCategory("Generation"));
      // The limits are stored unsigned and shown as long.
      page->Append(new WholeNumberProperty("Timeout s", wxPG_LABEL, static_cast<long>(limits.timeoutSeconds)));
      page->Append(new WholeNumberProperty("Maximum rows", wxPG_LABEL, static_cast<long>(limits.maxRows)));
      page->Append(new WholeNumberProperty("Maximum data MiB", wxPG_LABEL, static_cast<long>(limits.maxDataMiB)));
      page->Append(new WholeNumberProperty("Batch rows", wxPG_LABEL, static_cast<long>(limits.batchRows)));
    }
  }
  DebugLog(wxString::Format("[UI PropertyGrid] done elapsedMs=%ld", watch.Time()));
}

bool PropertyInspector::ChangeReport(const wxString& row, const wxVariant& value) {
  Quorvel* report = m_host->GetInspectedReport();
  if (row == "Report name") {
    const wxString name = VariantText(value);
    // The parent's subreport elements find this report by its name: they
    // follow the rename, or they would lose their subreport.
    if (Quorvel* parent = report->isSubreport ? m_host->GetParentReport(report) : nullptr) {
      Quorvel* first = nullptr;
      for (Quorvel* sibling : parent->subReports) {
        if (sibling == nullptr) continue;
        if (sibling != report && sibling->name == name) {
          ShowReportProperties();
          ShowError(wxString::Format(_("A subreport is already named \"%s\"."), name), _("Rename"));
          return false;
        }
        // Records the first sibling holding the old name; the parent's subreport elements are
        // renamed only when that sibling is this report.
        if (first == nullptr && sibling->name == report->name) first = sibling;
      }
      if (first == report) {
        for (QuorvelSection* section : parent->sections) {
          if (section == nullptr) continue;
          for (DragShape* shape : section->shapes) {
            // They are matched on the old name, which is why report->name is written only after
            // this loop.
            if (shape != nullptr && shape->kind == ShapeKind::SubReport && shape->name == report->name)
              shape->name = name;
          }
        }
      }
    }
    report->name = name;
    return true;
  }
  if (row == "Object styles") {
    report->styles = ParseStyleRules(VariantText(value));
    // Lines the rules cannot hold are dropped; the row must not go on
    // showing them as if they were kept.
    ShowStoredValue(row, wxVariant(FormatStyleRules(report->styles)));
    return true;
  }
  if (row == "Active connection") {
    const wxArrayString types = CollectReportServerTypes(report);
    const std::int64_t chosen = VariantNumber(value);
    // A negative or out-of-range index changes nothing but still counts as done.
    if (chosen < 0 || chosen >= static_cast<std::int64_t>(types.size())) return true;
    const wxString type = types[static_cast<size_t>(chosen)];
    const wxString connection = report->GetConnectionStringForServerType(type);
    // Nothing changes for a type with no connection string, or when setting it returns nonzero.
    // Otherwise the connection is applied to the report tree, the tree is refilled and the page is
    // rebuilt.
    if (connection.empty()) return true;
    if (report->SetConnectionStringForServerType(type, connection) != 0) return true;
    m_host->ApplyConnectionToReportTree(report, type, connection);
    m_host->FillTree();
    ShowReportProperties();
    return true;
  }
  if (row == "Timeout s" || row == "Maximum rows" || row == "Maximum data MiB" || row == "Batch rows") {
    const std::int64_t number = VariantNumber(value);
    // Refused before LimitFromNumber, so -1 never turns into a huge limit.
    if (number < 0) {
      ShowReportProperties();
      ShowError(_("Generation settings cannot be negative."), _("Generation settings"));
      return false;
    }
    // Only the edited limit changes; the others are copied from the current settings, so
    // SetGenerationSettings judges the whole set.
    GenerationSettings limits = report->GetGenerationSettings();
    const std::uint32_t limit = LimitFromNumber(number);
    if (row == "Timeout s") limits.timeoutSeconds = limit;
    if (row == "Maximum rows") limits.maxRows = limit;
    if (row == "Maximum data MiB") limits.maxDataMiB = limit;
    if (row == "Batch rows") limits.batchRows = limit;
    wxString error;
    if (!report->SetGenerationSettings(limits, &error)) {
      ShowReportProperties();
      ShowError(error.empty() ? wxString(_("Invalid generation settings.")) : error, _("Generation settings"));
      return false;
    }
    return true;
  }
  const bool pageRow = row == "Paper format" || row == "Orientation" || row == "Paper width mm" ||
                       row == "Paper height mm" || row == "Margin top mm" || row == "Margin left mm" ||
                       row == "Margin right mm" || row == "Margin bottom mm";
  if (pageRow) {
    // The page settings are checked as one set: the current values, with only the edited row's
    // number replaced. A margin typed as 5000000000 is clamped to 2147483647 and then left to
    // ValidatePageSettings.
    std::int32_t paperId = report->GetPaperId();
    std::int32_t orientation = report->GetOrientation();
    wxSize size = report->GetPaperSizeMm();
    wxPoint topLeft = report->GetMarginTopLeft();
    wxPoint bottomRight = report->GetMarginBottomRight();
    const std::int32_t number = ClampToInt32(VariantNumber(value));
    if (row == "Paper format") paperId = number;
    if (row == "Orientation") orientation = number;
    if (row == "Paper width mm") size.x = number;
    if (row == "Paper height mm") size.y = number;
    if (row == "Margin top mm") topLeft.y = number;
    if (row == "Margin left mm") topLeft.x = number;
    if (row == "Margin right mm") bottomRight.x = number;
    if (row == "Margin bottom mm") bottomRight.y = number;
    wxString error;
    if (report->ValidatePageSettings(paperId, orientation, size, topLeft, bottomRight, &error)) {
      // Once the check passes, the host gets the report's printable size and the rulers are
      // redrawn. The page is rebuilt so the width and height rows follow a new paper format,
      // including their read-only state.
      m_host->SetPageSizeMm(report->GetPrintableSize());
      m_host->RefreshRulers(false);
      ShowReportProperties();
      return true;
    }
    // The page is rebuilt before the error box so its rows show the stored values, not the refused
    // one.
    ShowReportProperties();
    ShowError(error.empty() ? wxString(_("Invalid page settings.")) : error, _("Page settings"));
    return false;
  }
  // A row name not handled above changes nothing but still counts as handled.
  return true;
}
