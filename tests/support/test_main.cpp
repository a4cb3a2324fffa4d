// Entry point of the test binaries that need no display.
#include <clocale>
#include <gtest/gtest.h>

#include "support/test_locale.h"

int main(int argc, char** argv) {
  testsupport::UseTestLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
