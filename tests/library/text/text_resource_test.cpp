// TextBuffer's string resources: the module of the test strings (support/text_environment.h),
// and the library's own module as the default.
#include "api/library_state.h"
#include "text/text_buffer.h"

#include "support/case_name.h"
#include "support/text_buffer_inspector.h"
#include "support/text_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Inspect = TextBufferInspector;
using test_strings::TextOfLength;

struct LoadCase {
  const char* name;
  UINT id;
  bool withBlock;  // a default buffer (256-byte block), or one without a block
  int result;
  std::size_t length;  // of the text afterwards: the string's
  int capacity;
};

class ResourceLoad : public testing::TestWithParam<LoadCase> {
 protected:
  StringModule module_;
};

TEST_P(ResourceLoad, GivesTheStringInABlockOfTheExpectedSize) {
  const LoadCase& c = GetParam();
  ASSERT_NE(module_.Handle(), nullptr);
  TextBuffer buffer;
  if (!c.withBlock) {
    buffer.Release(1);
  } else {
    buffer.Assign("previous text");
    Inspect::FillSpare(buffer, 'x');
  }
  buffer.SetResourceInstance(module_.Handle());
  EXPECT_EQ(buffer.LoadFromResource(c.id), c.result);
  EXPECT_EQ(buffer.CStr(), TextOfLength(c.length));
  EXPECT_EQ(Inspect::Capacity(buffer), c.capacity);
  EXPECT_EQ(buffer.GetResourceInstance(), module_.Handle());
  if (c.result == 0 && c.withBlock) {
    EXPECT_EQ(Inspect::Block(buffer), std::string(256, '\0'));  // wiped, not only emptied
  }
}

// The sizes follow from the attempts: a string of up to 254 bytes is taken from the first, 256-byte
// area and assigned; a longer one is loaded again into the block with 512, 768, ... bytes, and the
// block then shrinks to the string's length plus 64.
INSTANTIATE_TEST_SUITE_P(
    TextBuffer, ResourceLoad,
    testing::Values(LoadCase{"TenIntoDefault", test_strings::kLength10, true, 1, 10, 256},
                    LoadCase{"TenWithoutBlock", test_strings::kLength10, false, 1, 10, 266},
                    LoadCase{"254IntoDefault", test_strings::kLength254, true, 1, 254, 256},
                    LoadCase{"254WithoutBlock", test_strings::kLength254, false, 1, 254, 510},
                    LoadCase{"255IntoDefault", test_strings::kLength255, true, 1, 255, 319},
                    LoadCase{"255WithoutBlock", test_strings::kLength255, false, 1, 255, 319},
                    LoadCase{"600IntoDefault", test_strings::kLength600, true, 1, 600, 664},
                    LoadCase{"600WithoutBlock", test_strings::kLength600, false, 1, 600, 664},
                    LoadCase{"EmptyString", test_strings::kEmpty, true, 0, 0, 256},
                    LoadCase{"MissingString", test_strings::kMissing, true, 0, 0, 256},
                    LoadCase{"MissingStringWithoutBlock", test_strings::kMissing, false, 0, 0, 0}),
    CaseName());

// In one test, because the module handle, once recorded, stays for the life of the process.
TEST(ResourceModule, LibraryModuleRecordedAtLoadIsTheDefault) {
  StringModule module;
  ASSERT_NE(module.Handle(), nullptr);
  ASSERT_EQ(LibraryModule(), nullptr) << "recorded before this test";

  // Without a module of its own and none recorded, nothing is loaded and nothing changes.
  TextBuffer before("unchanged");
  EXPECT_EQ(before.LoadFromResource(test_strings::kLength10), 0);
  EXPECT_STREQ(before.CStr(), "unchanged");
  EXPECT_EQ(before.GetResourceInstance(), nullptr);

  ASSERT_TRUE(DllMain(module.Handle(), DLL_PROCESS_ATTACH, nullptr));
  TextBuffer buffer;
  EXPECT_EQ(buffer.LoadFromResource(test_strings::kLength10), 1);
  EXPECT_EQ(buffer.CStr(), TextOfLength(10));
  EXPECT_EQ(buffer.GetResourceInstance(), module.Handle());
  // A copy starts again without a module of its own.
  TextBuffer copy(buffer);
  EXPECT_EQ(copy.GetResourceInstance(), nullptr);
  EXPECT_TRUE(DllMain(module.Handle(), DLL_PROCESS_DETACH, nullptr));
}

}  // namespace
