/*
 * Checks a normalised chart definition before aggregation, one rule after another in a fixed
 * order, and stops at the first rule that fails. Fail is the single exit for refusals: it writes
 * the reason through the optional pointer. The message therefore stays cleared on success and
 * holds exactly one reason otherwise.
 */
#include <cmath>

#include "chart/definition/chart_definition.h"

namespace reportchart {

namespace {

bool Fail(wxString* message, const wxString& text) {
    if (message) *message = text;
    return false;
}

// Only an axis with both bounds fixed is checked; e.g. fixed min 5 and max 5 is refused, because
// equal bounds leave no span.
bool FixedRangeInvalid(const ChartAxis& axis) {
    // Written as "not lower" so that a NaN bound is refused too.
    return !axis.autoMin && !axis.autoMax && !(axis.min < axis.max);
}

}  // namespace

bool ValidateChart(const ChartDefinition& definition, wxString* message) {
    if (message) message->clear();

    if (definition.categoryExpression.empty())
        return Fail(message, wxS("Chart category expression is empty."));

    const std::size_t count = definition.series.size();
    if (count == 0 || count > kMaxChartSeries)
        return Fail(message, wxS("Chart must contain between 1 and 32 series."));

    const bool singleKind = IsSingleSeriesKind(definition.type);
    // This runs before the dynamic check, so a one-series kind reaching the dynamic branch already
    // has exactly one series.
    if (singleKind && count != 1) return Fail(message, wxS("This chart type requires one series."));

    if (definition.dynamicSeries) {
        // Dynamic series need exactly one template series and a non-empty pivot expression; even
        // then a one-series kind is refused.
        if (count == 1 && !definition.pivotExpression.empty()) {
            if (singleKind) return Fail(message, wxS("Dynamic series are unavailable for this chart type."));
        } else {
            return Fail(message, wxS("Dynamic chart series require one template series and a pivot expression."));
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        const ChartSeries& s = definition.series[i];
        // An empty id counts as a duplicate and gets the same message. Only earlier series are
        // compared, so each pair is checked once.
        bool duplicate = s.id.empty();
        for (std::size_t j = 0; j < i && !duplicate; ++j) duplicate = definition.series[j].id == s.id;
        if (duplicate) return Fail(message, wxS("Chart series IDs must be unique."));
        // Only a Count aggregate may leave the value expression empty.
        if (s.aggregate != ChartAggregate::Count && s.valueExpression.empty())
            return Fail(message, wxS("Chart series value expression is empty."));
    }

    if (FixedRangeInvalid(definition.valueAxis))
        return Fail(message, wxS("Chart axis minimum must be lower than maximum."));
    if (FixedRangeInvalid(definition.secondaryValueAxis))
        return Fail(message, wxS("Chart secondary axis minimum must be lower than maximum."));

    for (const ChartTargetLine& line : definition.targetLines) {
        // isfinite refuses NaN and both infinities.
        if (!std::isfinite(line.value)) return Fail(message, wxS("Chart target line value is invalid."));
    }

    // A group id is required only in CurrentGroup scope.
    if (definition.scope == ChartScope::CurrentGroup && definition.groupId.empty())
        return Fail(message, wxS("Group chart has no group selected."));

    return true;
}

}  // namespace reportchart
