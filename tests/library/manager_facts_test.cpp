// The manager's facts as the library states them once (launch_switches.h, manager_waits.h), held
// to the public header's constants and to what the header and the pages tell their readers.
#include "blapi.h"
#include "launch_switches.h"
#include "manager_waits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace {

// A file of the source tree as one line: each line end, with the blanks and the comment star
// that begin the next line, one space. The build gives the tree's root (a Windows path under
// Wine).
std::string SourceFile(const std::string& path) {
  std::ifstream file(std::string(BLAPI_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(file.good()) << path;
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return std::regex_replace(text, std::regex(R"([ \t]*\r?\n[ \t]*(\*(?!/) ?)?)"), " ");
}

const char* const kLaunchFlagNames[] = {"LAUNCH_FLAG_R",  "LAUNCH_FLAG_D",  "LAUNCH_FLAG_V",
                                        "LAUNCH_FLAG_L1", "LAUNCH_FLAG_L2", "LAUNCH_FLAG_C"};

// The header's definition of a launch flag: its value and the switch its comment names.
struct HeaderFlag {
  DWORD value = 0;
  std::string text;
};

HeaderFlag HeaderFlagNamed(const std::string& header, const std::string& name) {
  std::smatch match;
  std::regex definition("#define " + name +
                        R"re( \(\(DWORD\)0x([0-9A-Fa-f]+)\) */\* "([^"]*)" \*/)re");
  HeaderFlag flag;
  if (std::regex_search(header, match, definition)) {
    flag.value = static_cast<DWORD>(std::strtoul(match[1].str().c_str(), nullptr, 16));
    flag.text = match[2];
  }
  return flag;
}

std::string FlagName(DWORD flag, const std::string& header) {
  for (const char* name : kLaunchFlagNames) {
    if (HeaderFlagNamed(header, name).value == flag) {
      return name;
    }
  }
  return "no flag";
}

// Each flag of the header is one row with the switch its comment names, and each override is the
// rule the header states.
TEST(LaunchSwitchTable, HoldsEachFlagOfTheHeaderWithItsSwitchAndRule) {
  const std::string header = SourceFile("include/blapi.h");
  std::set<DWORD> rowFlags;
  for (const LaunchSwitch& row : kLaunchSwitches) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(rowFlags.insert(FlagOf(row)).second) << "one row per flag";
    const std::string name = FlagName(FlagOf(row), header);
    EXPECT_EQ(HeaderFlagNamed(header, name).text, row.text);
    if (OverridingFlagOf(row) != 0) {
      EXPECT_NE(header.find(name + " counts only when " + FlagName(OverridingFlagOf(row), header) +
                            " is clear"),
                std::string::npos);
    }
  }
  for (const char* name : kLaunchFlagNames) {
    EXPECT_EQ(rowFlags.count(HeaderFlagNamed(header, name).value), 1u) << name;
  }
  EXPECT_EQ(rowFlags.size(), std::size(kLaunchFlagNames));
}

// The header's value of each flag, which a client compiles in, is the table's.
TEST(LaunchSwitchTable, FlagsAreTheHeadersConstants) {
  const DWORD constants[] = {LAUNCH_FLAG_R,  LAUNCH_FLAG_D,  LAUNCH_FLAG_V,
                             LAUNCH_FLAG_L1, LAUNCH_FLAG_L2, LAUNCH_FLAG_C};
  const std::string header = SourceFile("include/blapi.h");
  for (std::size_t i = 0; i < std::size(constants); ++i) {
    EXPECT_EQ(HeaderFlagNamed(header, kLaunchFlagNames[i]).value, constants[i])
        << kLaunchFlagNames[i];
  }
}

// "about 6 s" and "about 120 s", as the header and the pages give the waits, are the seconds of
// the polls the library makes.
TEST(ManagerWaits, HeaderAndPagesGiveTheirSeconds) {
  const std::string stop = "about " + std::to_string(manager_waits::kExitSeconds) + " s";
  const std::string start = "about " + std::to_string(manager_waits::kStartSeconds) + " s";
  for (const char* page :
       {"include/blapi.h", "README.md", "docs/testing-clients.md", "docs/troubleshooting.md"}) {
    const std::string text = SourceFile(page);
    EXPECT_NE(text.find(stop), std::string::npos) << page << ": " << stop;
    EXPECT_NE(text.find(start), std::string::npos) << page << ": " << start;
  }
  EXPECT_NE(SourceFile("docs/development.md")
                .find("about " + std::to_string(manager_waits::kExitSeconds) + " and " +
                      std::to_string(manager_waits::kStartSeconds) + " seconds"),
            std::string::npos);
}

// The longest block of each wait, one poll more than its count: "about 6.1 s at most to stop,
// 120.1 s to start".
TEST(ManagerWaits, HeaderGivesTheLongestBlock) {
  auto tenths = [](int polls) {
    unsigned long ms = static_cast<unsigned long>(polls + 1) * manager_waits::kPollIntervalMs;
    return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
  };
  EXPECT_NE(SourceFile("include/blapi.h")
                .find("about " + tenths(manager_waits::kExitPolls) + " at most to stop, " +
                      tenths(manager_waits::kStartPolls) + " to start"),
            std::string::npos);
}

}  // namespace
