// The attempts LoadFromResource makes, seen as the area sizes LoadStringA is given.
#include "text/text_buffer.h"

#include "support/text_environment.h"
#include "text_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TextBufferResourceAttempts, LongerStringsAreLoadedAgainWith256MoreBytes) {
  struct Case {
    UINT id;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {test_strings::kEmpty, {256}},          {test_strings::kMissing, {256}},
      {test_strings::kLength10, {256}},       {test_strings::kLength254, {256}},
      {test_strings::kLength255, {256, 512}}, {test_strings::kLength600, {256, 512, 768}},
  };
  for (const Case& c : cases) {
    platform_test::Reset();
    StringModule module;
    TextBuffer buffer;
    buffer.SetResourceInstance(module.Handle());
    buffer.LoadFromResource(c.id);
    EXPECT_EQ(platform_test::LoadStringSizes(), c.sizes) << c.id;
  }
}

}  // namespace
