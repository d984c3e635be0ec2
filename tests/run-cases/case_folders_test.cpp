// The folder each case of a file gets, named after its section: always one the system can make
// (no device's name, no trailing dot, a bounded length) and one of its own for every section.
// Plain functions of the case runner, tested on every build.
#include "case_folders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using run_cases::CaseFolderNames;
using run_cases::FolderName;
using run_cases::kFolderNameLength;
using run_cases::NamesDevice;

TEST(CaseFolders, DeviceNamesWithOrWithoutAnExtension) {
  for (const char* name : {"CON", "con", "Prn", "AUX", "nul", "NUL.txt", "com1", "COM9.log", "LPT1",
                           "lpt9.tar.gz", "COM0", "conin$", "CONOUT$", "nul .txt"}) {
    EXPECT_TRUE(NamesDevice(name)) << name;
  }
  for (const char* name : {"", "CONS", "icon", "COM", "COM10", "LPT", "nul_", "_CON", "con-2",
                           "a.con", "COMA", "cases.ini"}) {
    EXPECT_FALSE(NamesDevice(name)) << name;
  }
}

TEST(CaseFolders, EveryNameBecomesOneTheSystemCanMake) {
  struct Named {
    std::string section;
    std::string folder;
  };
  const Named kNames[] = {
      {"plain-name_1.2", "plain-name_1.2"},
      {"a b/c\\d:e*f?g\"h<i>j|k", "a_b_c_d_e_f_g_h_i_j_k"},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"Com1", "_Com1"},
      {"lpt9.log", "_lpt9.log"},
      {"trailing dots...", "trailing_dots___"},
      {".", "_"},
      {"..", "__"},
      {"", "_"},
      {".hidden", ".hidden"},
      {std::string(300, 'x'), std::string(kFolderNameLength - 1, 'x')},
      {std::string(4096, 'y'), std::string(kFolderNameLength - 1, 'y')},
      // Cut at a dot: the dot that ends the cut name goes too.
      {std::string(kFolderNameLength - 2, 'z') + ".tail",
       std::string(kFolderNameLength - 2, 'z') + "_"},
      {"CON." + std::string(100, 'c'), "_CON." + std::string(kFolderNameLength - 5, 'c')},
      {"\xE4\xF6\xFC", "___"},
  };
  for (const Named& named : kNames) {
    std::string folder = FolderName(named.section);
    EXPECT_EQ(folder, named.folder) << named.section;
    EXPECT_LE(folder.size(), kFolderNameLength) << named.section;
    EXPECT_FALSE(NamesDevice(folder)) << named.section;
    EXPECT_NE(folder.back(), '.') << named.section;
  }
}

TEST(CaseFolders, SectionsThatWouldShareAFolderGetOnesOfTheirOwn) {
  struct File {
    std::vector<std::string> sections;
    std::vector<std::string> folders;
  };
  const File kFiles[] = {
      {{"a b", "a_b", "a+b"}, {"a_b", "a_b-2", "a_b-3"}},
      // The file system does not tell case apart.
      {{"A b", "a_b"}, {"A_b", "a_b-2"}},
      // A name that another section has already is skipped; that section keeps its own.
      {{"a b", "a_b", "a_b-2"}, {"a_b", "a_b-3", "a_b-2"}},
      {{"a_b-2", "a b", "a_b"}, {"a_b-2", "a_b", "a_b-3"}},
      {{"con", "_con"}, {"_con", "_con-2"}},
      {{std::string(200, 'x') + "1", std::string(200, 'x') + "2"},
       {std::string(kFolderNameLength - 1, 'x'), std::string(kFolderNameLength - 1, 'x') + "-2"}},
      {{"one", "two"}, {"one", "two"}},
  };
  for (const File& file : kFiles) {
    EXPECT_EQ(CaseFolderNames(file.sections), file.folders) << file.sections[0];
  }
}

}  // namespace
