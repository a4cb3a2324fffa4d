/*
 * Maps report-file kind names to kind codes and builds elements with black border and text, a
 * white background, a 12-point default font and, for charts only, a starter chart definition. The
 * constructor stores the section pointer as given and does not add the element to that section.
 */
#include "model/drag_shape.h"

#include "model/text_case.h"

std::int32_t ShapeKindFromName(const wxString& name) {
  static const struct {
    const char* name;
    std::int32_t kind;
  } kNames[] = {
      {"Frame", ShapeKind::Frame},         {"Label", ShapeKind::Label},
      {"DataField", ShapeKind::DataField}, {"SumField", ShapeKind::SumField},
      {"VarField", ShapeKind::VarField},   {"ParamField", ShapeKind::ParamField},
      {"Line", ShapeKind::Line},           {"ImageField", ShapeKind::Image},
      {"Image", ShapeKind::Image},         {"SubReport", ShapeKind::SubReport},
      {"Chart", ShapeKind::Chart},
  };
  // The table is searched in order, ignoring case: "label" returns 1, both "ImageField" and
  // "Image" give the image kind, and an unmatched name such as "Box" falls through to Unknown (0).
  for (const auto& entry : kNames) {
    if (quorvelmodel::EqualsNoCase(name, entry.name)) return entry.kind;
  }
  return ShapeKind::Unknown;
}

DragShape::DragShape(std::int32_t kind_, const wxString& name_, const wxString& value_, QuorvelSection* section_)
    : name(name_),
      kind(kind_),
      value(value_),
      borderColor(0, 0, 0),
      textColor(0, 0, 0),
      backgroundColor(255, 255, 255),
      font(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString),
      section(section_) {
  // Other kinds leave chart default-constructed.
  if (kind == ShapeKind::Chart) {
    chart.title = name;
    chart.categoryExpression = "category";
    reportchart::ChartSeries series;
    series.id = "series_1";
    series.name = "Series 1";
    series.valueExpression = "value";
    chart.series.push_back(series);
  }
}

DragShape::~DragShape() = default;
