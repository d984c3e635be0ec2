// The waits' limits on the virtual clock: how often they look, how often they sleep, and what
// they return when the window changes just before, at, or after the last look.
#include "manager/manager_link.h"

#include "blapi.h"
#include "windows_control.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using platform_test::Call;
using platform_test::CallCount;

constexpr DWORD kNever = std::numeric_limits<DWORD>::max();

LRESULT Silent(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct WaitCase {
  const char* name;
  DWORD changeAt;  // virtual time at which the window vanishes (exit) or appears (start)
  int result;
  unsigned sleeps;
  unsigned lookups;
};

std::ostream& operator<<(std::ostream& out, const WaitCase& c) { return out << c.name; }

void ExpectWait(const WaitCase& c, int result) {
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(CallCount(Call::Sleep), c.sleeps);
  EXPECT_EQ(CallCount(Call::FindWindowA), c.lookups);
  EXPECT_EQ(platform_test::Now(), c.sleeps * 100);
  EXPECT_EQ(CallCount(Call::SendMessageA), 0u);
}

std::string CaseName(const testing::TestParamInfo<WaitCase>& info) { return info.param.name; }

class ExitWait : public testing::TestWithParam<WaitCase> {};

TEST_P(ExitWait, LooksEvery100MsUpTo60TimesAfterTheFirst) {
  const WaitCase& c = GetParam();
  HWND window = platform_test::CreateTopLevelWindow(MANAGER_WINDOW_CLASS, Silent);
  platform_test::DestroyTopLevelWindowAt(window, c.changeAt);

  ExpectWait(c, ManagerLink().WaitForManagerExit());
}

INSTANTIATE_TEST_SUITE_P(Limits, ExitWait,
                         testing::Values(WaitCase{"AlreadyGone", 0, 1, 0, 1},
                                         WaitCase{"GoneAtFirstSleep", 100, 1, 1, 2},
                                         WaitCase{"GoneDuringFirstSleep", 1, 1, 1, 2},
                                         WaitCase{"GoneBySixtiethLook", 6000, 1, 60, 61},
                                         WaitCase{"GoneDuringSixtyFirstSleep", 6001, 0, 61, 61},
                                         WaitCase{"GoneAtEndOfSixtyFirstSleep", 6100, 0, 61, 61},
                                         WaitCase{"NeverGone", kNever, 0, 61, 61}),
                         CaseName);

class StartWait : public testing::TestWithParam<WaitCase> {};

TEST_P(StartWait, LooksEvery100MsUpTo1200TimesAfterTheFirst) {
  const WaitCase& c = GetParam();
  if (c.changeAt != kNever) {
    platform_test::CreateTopLevelWindowAt(c.changeAt, MANAGER_WINDOW_CLASS, Silent);
  }

  ExpectWait(c, ManagerLink().WaitForManagerStart());
}

INSTANTIATE_TEST_SUITE_P(Limits, StartWait,
                         testing::Values(WaitCase{"AlreadyThere", 0, 1, 0, 1},
                                         WaitCase{"AppearsAtFirstSleep", 100, 1, 1, 2},
                                         WaitCase{"AppearsBy1200thLook", 120000, 1, 1200, 1201},
                                         WaitCase{"AppearsDuringLastSleep", 120050, 0, 1201, 1201},
                                         WaitCase{"NeverAppears", kNever, 0, 1201, 1201}),
                         CaseName);

// Only the manager's class counts: another top-level window does not end the start wait, and the
// class name is matched without regard to case, as Windows matches class names.
TEST(StartWait, IgnoresOtherWindowClasses) {
  platform_test::CreateTopLevelWindow("Vanterock2", Silent);
  platform_test::CreateTopLevelWindow("Other", Silent, "Vanterock");
  EXPECT_EQ(ManagerLink().WaitForManagerStart(), 0);

  platform_test::CreateTopLevelWindow("VANTEROCK", Silent);
  EXPECT_EQ(ManagerLink().WaitForManagerStart(), 1);
}

}  // namespace
