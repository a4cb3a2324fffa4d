#pragma once
// The fixed band order of a report's sections and which sections are twins.

#include <cstdint>

class Quorvel;
class QuorvelSection;

// Same kind and details flag, and the same group id (group headers and
// footers) or the same name ignoring case (every other kind).
bool SectionsMatch(const QuorvelSection* a, const QuorvelSection* b);

// Sort key of a section among the report's bands; groupCount is the number
// of the report's groups.
std::int32_t SectionOrderKey(const QuorvelSection* section, const Quorvel* report, std::int32_t groupCount);
