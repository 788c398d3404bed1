/*
 * Checks that platform::init_gui can open the test display, printing its error if it cannot.
 */
#include <gtest/gtest.h>

#include "platform/gui.h"

namespace {

TEST(Display, TheTestDisplayIsReachable) {
  auto opened = platform::init_gui();
  EXPECT_TRUE(opened.ok()) << opened.error();
}

}  // namespace
