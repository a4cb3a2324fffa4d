/*
 * Converts chart definitions to and from the JSON object stored in a report file. Writing
 * normalises a copy and emits every scalar field, leaving out empty optional strings, axis limits
 * left automatic and series colours that are not valid. Reading starts from a default definition
 * and takes each key that is present. It accepts the longer key names for category, pivot and
 * series value, then normalises the result before replacing the target. Unsigned counts pass
 * through signed 32-bit integers in both directions.
 */
#include "model/chart_block.h"

namespace {

// Each Add helper creates the key through the document's allocator, so the key lives as long as
// the document.
void AddInt(JsonDocument& doc, JsonValue& object, const char* key, std::int32_t value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), JsonValue(value), doc.GetAllocator());
}
void AddBool(JsonDocument& doc, JsonValue& object, const char* key, bool value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), JsonValue(value), doc.GetAllocator());
}
void AddReal(JsonDocument& doc, JsonValue& object, const char* key, double value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), JsonValue(value), doc.GetAllocator());
}
void AddColour(JsonDocument& doc, JsonValue& object, const char* key, const wxColour& colour) {
  AddJsonString(doc, &object, key, ColourToJsonText(colour));
}
// rapidjson's AddMember moves value into the object, leaving the caller's value null.
void AddValue(JsonDocument& doc, JsonValue& object, const char* key, JsonValue& value) {
  object.AddMember(JsonValue(key, doc.GetAllocator()), value, doc.GetAllocator());
}

void ReadColour(const JsonValue* object, const char* key, wxColour& colour) {
  ColourFromJsonText(GetJsonString(object, key, wxString()), colour);
}

std::uint32_t ReadUnsigned(const JsonValue* object, const char* key, std::uint32_t current) {
  // Stored unsigned: a negative count keeps its 32 bits, so normalisation
  // sees it above every upper bound (bins 100, limits their defaults).
  const std::int32_t value = GetJsonInt(object, key, static_cast<std::int32_t>(current));
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// Title and format are written only when set, and min and max only when the matching auto flag is
// off. The flags themselves are always written, so a reader knows which limits apply.
JsonValue ChartAxisToJson(JsonDocument& document, const reportchart::ChartAxis& axis) {
  JsonValue object(rapidjson::kObjectType);
  if (!axis.title.empty()) AddJsonString(document, &object, "title", axis.title);
  if (!axis.format.empty()) AddJsonString(document, &object, "format", axis.format);
  AddBool(document, object, "autoMin", axis.autoMin);
  AddBool(document, object, "autoMax", axis.autoMax);
  if (!axis.autoMin) AddReal(document, object, "min", axis.min);
  if (!axis.autoMax) AddReal(document, object, "max", axis.max);
  AddBool(document, object, "includeZero", axis.includeZero);
  AddBool(document, object, "grid", axis.grid);
  return object;
}

JsonValue ChartToJson(JsonDocument& document, const reportchart::ChartDefinition& definition) {
  // Normalising a copy leaves the caller's definition unchanged while the file gets the normalised
  // values.
  reportchart::ChartDefinition c(definition);
  c.Normalize();
  JsonValue o(rapidjson::kObjectType);
  JsonDocument& d = document;
  // Type, stacking, scope and the other choice fields are written as 32-bit integers.
  AddInt(d, o, "type", c.type);
  AddInt(d, o, "stacking", c.stacking);
  AddInt(d, o, "scope", c.scope);
  if (!c.groupId.empty()) AddJsonString(d, &o, "groupId", c.groupId);
  if (!c.title.empty()) AddJsonString(d, &o, "title", c.title);
  // Category is written even when empty, unlike groupId, title and pivot.
  AddJsonString(d, &o, "category", c.categoryExpression);
  AddInt(d, o, "categoryType", c.categoryType);
  AddInt(d, o, "dateBucket", c.dateBucket);
  AddBool(d, o, "dynamicSeries", c.dynamicSeries);
  if (!c.pivotExpression.empty()) AddJsonString(d, &o, "pivot", c.pivotExpression);
  // Unsigned counts are cast to int32: a count above 2147483647 is written negative, and
  // ReadUnsigned restores the same bits.
  AddInt(d, o, "dynamicSeriesLimit", static_cast<std::int32_t>(c.dynamicSeriesLimit));
  AddBool(d, o, "includeDynamicOther", c.includeDynamicOther);
  AddJsonString(d, &o, "dynamicOtherLabel", c.dynamicOtherLabel);
  AddInt(d, o, "histogramBins", static_cast<std::int32_t>(c.histogramBins));
  AddBool(d, o, "waterfallTotal", c.waterfallTotal);
  AddJsonString(d, &o, "waterfallTotalLabel", c.waterfallTotalLabel);
  AddInt(d, o, "sparklineStyle", c.sparklineStyle);
  AddInt(d, o, "sort", c.sort);
  AddInt(d, o, "limit", static_cast<std::int32_t>(c.limit));
  AddBool(d, o, "includeOther", c.includeOther);
  AddJsonString(d, &o, "otherLabel", c.otherLabel);
  AddInt(d, o, "nullPolicy", c.nullPolicy);
  AddInt(d, o, "legend", c.legend);
  AddBool(d, o, "valueLabels", c.valueLabels);
  AddBool(d, o, "markers", c.markers);
  AddJsonString(d, &o, "valueLabelFormat", c.valueLabelFormat);
  AddColour(d, o, "backgroundColor", c.backgroundColor);
  AddColour(d, o, "plotBackgroundColor", c.plotBackgroundColor);
  AddColour(d, o, "gridColor", c.gridColor);
  AddColour(d, o, "textColor", c.textColor);
  AddColour(d, o, "borderColor", c.borderColor);
  AddInt(d, o, "borderWidth", c.borderWidth);
  AddJsonString(d, &o, "emptyText", c.emptyText);
  // One JsonValue is reused for the three axes; each AddValue moves it out, leaving it null for
  // the next assignment.
  JsonValue axis = ChartAxisToJson(d, c.categoryAxis);
  AddValue(d, o, "categoryAxis", axis);
  axis = ChartAxisToJson(d, c.valueAxis);
  AddValue(d, o, "valueAxis", axis);
  axis = ChartAxisToJson(d, c.secondaryValueAxis);
  AddValue(d, o, "secondaryValueAxis", axis);

  // Series keep their order. A colour is written only when IsOk holds, so an unset colour has no
  // color key.
  JsonValue series(rapidjson::kArrayType);
  for (const reportchart::ChartSeries& s : c.series) {
    JsonValue item(rapidjson::kObjectType);
    AddJsonString(d, &item, "id", s.id);
    AddJsonString(d, &item, "name", s.name);
    AddJsonString(d, &item, "value", s.valueExpression);
    AddInt(d, item, "aggregate", s.aggregate);
    AddInt(d, item, "render", s.render);
    AddBool(d, item, "secondaryAxis", s.secondaryAxis);
    AddBool(d, item, "visible", s.visible);
    if (s.color.IsOk()) AddColour(d, item, "color", s.color);
    series.PushBack(item, d.GetAllocator());
  }
  AddValue(d, o, "series", series);

  JsonValue lines(rapidjson::kArrayType);
  for (const reportchart::ChartTargetLine& line : c.targetLines) {
    JsonValue item(rapidjson::kObjectType);
    // Every target line carries value, color, width and secondaryAxis; the label is written only
    // when non-empty.
    if (!line.label.empty()) AddJsonString(d, &item, "label", line.label);
    AddReal(d, item, "value", line.value);
    AddColour(d, item, "color", line.color);
    AddInt(d, item, "width", line.width);
    AddBool(d, item, "secondaryAxis", line.secondaryAxis);
    lines.PushBack(item, d.GetAllocator());
  }
  AddValue(d, o, "targetLines", lines);
  return o;
}

void ReadChartAxis(const JsonValue* object, reportchart::ChartAxis* axis) {
  // A null object leaves the axis as it was, so a file without secondaryValueAxis keeps the
  // default axis.
  if (!object || !axis) return;
  axis->title = GetJsonString(object, "title", axis->title);
  axis->format = GetJsonString(object, "format", axis->format);
  axis->autoMin = GetJsonBool(object, "autoMin", axis->autoMin);
  axis->autoMax = GetJsonBool(object, "autoMax", axis->autoMax);
  // Min and max are read whatever the auto flags say, although the writer leaves them out when
  // automatic.
  axis->min = GetJsonDouble(object, "min", axis->min);
  axis->max = GetJsonDouble(object, "max", axis->max);
  axis->includeZero = GetJsonBool(object, "includeZero", axis->includeZero);
  axis->grid = GetJsonBool(object, "grid", axis->grid);
}

bool ReadChartDefinition(const JsonValue* object, reportchart::ChartDefinition* target) {
  if (!object || !target) return false;
  // Starting from a default definition means keys missing from the file take defaults, not the
  // target's old values.
  reportchart::ChartDefinition c;
  c.type = GetJsonInt(object, "type", c.type);
  c.stacking = GetJsonInt(object, "stacking", c.stacking);
  c.scope = GetJsonInt(object, "scope", c.scope);
  c.groupId = GetJsonString(object, "groupId", wxString());
  c.title = GetJsonString(object, "title", wxString());
  // The short key "category" wins; "categoryExpression" is used only when "category" is absent.
  // Pivot and series value follow the same rule.
  c.categoryExpression = GetJsonString(object, "category", GetJsonString(object, "categoryExpression", wxString()));
  c.categoryType = GetJsonInt(object, "categoryType", c.categoryType);
  c.dateBucket = GetJsonInt(object, "dateBucket", c.dateBucket);
  c.dynamicSeries = GetJsonBool(object, "dynamicSeries", c.dynamicSeries);
  c.pivotExpression = GetJsonString(object, "pivot", GetJsonString(object, "pivotExpression", wxString()));
  c.dynamicSeriesLimit = ReadUnsigned(object, "dynamicSeriesLimit", c.dynamicSeriesLimit);
  c.includeDynamicOther = GetJsonBool(object, "includeDynamicOther", c.includeDynamicOther);
  c.dynamicOtherLabel = GetJsonString(object, "dynamicOtherLabel", c.dynamicOtherLabel);
  c.histogramBins = ReadUnsigned(object, "histogramBins", c.histogramBins);
  c.waterfallTotal = GetJsonBool(object, "waterfallTotal", c.waterfallTotal);
  c.waterfallTotalLabel = GetJsonString(object, "waterfallTotalLabel", c.waterfallTotalLabel);
  c.sparklineStyle = GetJsonInt(object, "sparklineStyle", c.sparklineStyle);
  c.sort = GetJsonInt(object, "sort", c.sort);
  c.limit = ReadUnsigned(object, "limit", c.limit);
  c.includeOther = GetJsonBool(object, "includeOther", c.includeOther);
  c.otherLabel = GetJsonString(object, "otherLabel", c.otherLabel);
  c.nullPolicy = GetJsonInt(object, "nullPolicy", c.nullPolicy);
  c.legend = GetJsonInt(object, "legend", c.legend);
  c.valueLabels = GetJsonBool(object, "valueLabels", c.valueLabels);
  c.markers = GetJsonBool(object, "markers", c.markers);
  c.valueLabelFormat = GetJsonString(object, "valueLabelFormat", c.valueLabelFormat);
  ReadColour(object, "backgroundColor", c.backgroundColor);
  ReadColour(object, "plotBackgroundColor", c.plotBackgroundColor);
  ReadColour(object, "gridColor", c.gridColor);
  ReadColour(object, "textColor", c.textColor);
  ReadColour(object, "borderColor", c.borderColor);
  c.borderWidth = GetJsonInt(object, "borderWidth", c.borderWidth);
  c.emptyText = GetJsonString(object, "emptyText", c.emptyText);
  ReadChartAxis(FindJsonObject(object, "categoryAxis"), &c.categoryAxis);
  ReadChartAxis(FindJsonObject(object, "valueAxis"), &c.valueAxis);
  ReadChartAxis(FindJsonObject(object, "secondaryValueAxis"), &c.secondaryValueAxis);

  // A missing array leaves the list empty; items are appended in file order.
  if (const JsonValue* series = FindJsonArray(object, "series")) {
    for (const JsonValue& item : series->GetArray()) {
      reportchart::ChartSeries s;
      s.id = GetJsonString(&item, "id", wxString());
      // A series with no name takes its id as its name. Aggregate defaults to 1, render to 0 and
      // visible to true.
      s.name = GetJsonString(&item, "name", s.id);
      s.valueExpression = GetJsonString(&item, "value", GetJsonString(&item, "valueExpression", wxString()));
      s.aggregate = GetJsonInt(&item, "aggregate", 1);
      s.render = GetJsonInt(&item, "render", 0);
      s.secondaryAxis = GetJsonBool(&item, "secondaryAxis", false);
      s.visible = GetJsonBool(&item, "visible", true);
      ReadColour(&item, "color", s.color);
      c.series.push_back(s);
    }
  }
  if (const JsonValue* lines = FindJsonArray(object, "targetLines")) {
    for (const JsonValue& item : lines->GetArray()) {
      reportchart::ChartTargetLine line;
      // Each target line is first reset to no label, value 0, colour (192, 0, 0), width 1 and the
      // primary axis; these stand wherever a key is missing.
      line.label = wxString();
      line.value = 0.0;
      line.color = wxColour(192, 0, 0);
      line.width = 1;
      line.secondaryAxis = false;
      line.label = GetJsonString(&item, "label", line.label);
      line.value = GetJsonDouble(&item, "value", line.value);
      line.width = GetJsonInt(&item, "width", line.width);
      line.secondaryAxis = GetJsonBool(&item, "secondaryAxis", line.secondaryAxis);
      ReadColour(&item, "color", line.color);
      c.targetLines.push_back(line);
    }
  }
  // Normalising after reading puts a count stored negative, and so read as a huge unsigned value,
  // through the same bounds as any other.
  c.Normalize();
  *target = c;
  return true;
}
