#pragma once

namespace testsupport {

// A UTF-8 character type with a numeric part that is deliberately not "C":
// code under test must not depend on either.
void UseTestLocale();

}  // namespace testsupport
