#pragma once
// The parameters of a subreport that point at its parent: "{??name}" takes
// the parent parameter's current value, "{@@name}" the text of the parent's
// variable (its formula).

class Quorvel;

// Sets the current value of every linked parameter of the subreport from
// the parent; a later match overwrites an earlier one, an unlinked parameter
// keeps its value.
void BindSubreportParameters(const Quorvel& parent, Quorvel& subreport);
