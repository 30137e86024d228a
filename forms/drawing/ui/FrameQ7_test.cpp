#include "FrameQ7.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace forms {
namespace {

TEST(FrameQ7Test, HeaderDeclaresTheFrameKinds) {
  EXPECT_FALSE((std::is_same_v<FrameQ7Object, FrameQ7PlugIn>));
}

}  // namespace
}  // namespace forms
