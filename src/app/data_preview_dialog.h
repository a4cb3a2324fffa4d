#pragma once
// "Data preview": the report's prepared rows in a table dialog, at most
// kDataPreviewMaxRows of them whatever the report's row limit.

#include <cstdint>
#include <memory>

class Quorvel;
class wxDialog;
class wxWindow;

inline constexpr std::int32_t kDataPreviewMaxRows = 5000;

// The dialog over the report's prepared data, not yet shown; the caller
// shows it modally and destroys it.
std::unique_ptr<wxDialog> MakeDataPreviewDialog(wxWindow* parent, const Quorvel& report);
