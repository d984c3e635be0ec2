// The tools' paths, folders and file writers (tools/shared/paths.h, file_writer.h) against the
// system's file calls: each writer returns the error of the call that failed, folders are made
// new or made sure of, and a folder is removed only while it carries its mark.
#include <file_writer.h>
#include <paths.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace tool_shared;

std::string Contents(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ToolFiles : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    folder_ = std::wstring(temp, length) + L"tool-files-" + std::to_wstring(GetCurrentProcessId());
    RemoveFolderTree(folder_);
    ASSERT_EQ(CreateNewFolder(folder_), 0u);
  }
  void TearDown() override { RemoveFolderTree(folder_); }

  std::wstring In(const wchar_t* name) const { return folder_ + L"\\" + name; }

  std::wstring folder_;
};

TEST_F(ToolFiles, AWholeFileIsWrittenReplacedOrRefusedWithTheFailingCallsError) {
  EXPECT_EQ(WriteWholeFile(In(L"a.txt"), "first"), 0u);
  EXPECT_EQ(WriteWholeFile(In(L"a.txt"), "second\n"), 0u);
  EXPECT_EQ(Contents(In(L"a.txt")), "second\n");
  EXPECT_EQ(WriteWholeFile(In(L"a.txt"), "third", ExistingFile::kRefuse), ERROR_FILE_EXISTS);
  EXPECT_EQ(Contents(In(L"a.txt")), "second\n");
  EXPECT_EQ(WriteWholeFile(In(L"new.txt"), "", ExistingFile::kRefuse), 0u);
  EXPECT_EQ(WriteWholeFile(In(L"no such folder\\a.txt"), "x"), ERROR_PATH_NOT_FOUND);
  // The error is the writer's own, whatever the thread's last error is afterwards.
  DWORD status = WriteWholeFile(In(L"no such folder\\b.txt"), "x");
  SetLastError(0);
  EXPECT_EQ(status, ERROR_PATH_NOT_FOUND);
}

TEST_F(ToolFiles, AFileWrittenAndMovedIsThereWholeOrNotAtAll) {
  std::wstring failed;
  EXPECT_EQ(WriteFileAndMove(In(L"record"), "one\n", &failed), 0u);
  EXPECT_EQ(WriteFileAndMove(In(L"record"), "two\n", &failed), 0u);
  EXPECT_EQ(Contents(In(L"record")), "two\n");
  EXPECT_FALSE(PathExists(In(L"record.new")));
  // The temporary file cannot be made: it is the file named.
  EXPECT_EQ(WriteFileAndMove(In(L"missing\\record"), "x", &failed), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(failed, In(L"missing\\record.new"));
  // The move cannot replace a folder: the record is named, and the temporary file is gone.
  ASSERT_EQ(CreateNewFolder(In(L"taken")), 0u);
  failed.clear();
  EXPECT_NE(WriteFileAndMove(In(L"taken"), "x", &failed), 0u);
  EXPECT_EQ(failed, In(L"taken"));
  EXPECT_FALSE(PathExists(In(L"taken.new")));
}

TEST_F(ToolFiles, LinesAppendedUnderALockFollowEachOther) {
  const std::string lock = "Local\\ToolFilesTest." + std::to_string(GetCurrentProcessId());
  EXPECT_EQ(AppendUnderLock(In(L"log"), lock, 2000, "a 1\n"), 0u);
  EXPECT_EQ(AppendUnderLock(In(L"log"), lock, 2000, "b 2\n"), 0u);
  EXPECT_EQ(Contents(In(L"log")), "a 1\nb 2\n");
  EXPECT_EQ(AppendUnderLock(In(L"missing\\log"), lock, 2000, "x"), ERROR_PATH_NOT_FOUND);
}

TEST_F(ToolFiles, FoldersMadeNewOrMadeSureOf) {
  EXPECT_EQ(CreateNewFolder(In(L"f")), 0u);
  EXPECT_EQ(CreateNewFolder(In(L"f")), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(EnsureFolder(In(L"f")), 0u);
  EXPECT_EQ(EnsureFolder(In(L"g")), 0u);
  ASSERT_EQ(WriteWholeFile(In(L"file"), "x"), 0u);
  EXPECT_EQ(EnsureFolder(In(L"file")), ERROR_ALREADY_EXISTS);  // a file is no folder
  EXPECT_EQ(EnsureFolder(In(L"missing\\h")), ERROR_PATH_NOT_FOUND);
}

TEST_F(ToolFiles, AFolderIsRemovedOnlyWhileItCarriesItsMark) {
  const wchar_t kMark[] = L"the mark";
  ASSERT_EQ(CreateNewFolder(In(L"marked")), 0u);
  ASSERT_EQ(WriteWholeFile(In(L"marked\\the mark"), "run 1\r\n"), 0u);
  ASSERT_EQ(CreateNewFolder(In(L"marked\\inner")), 0u);
  ASSERT_EQ(WriteWholeFile(In(L"marked\\inner\\file.txt"), "x"), 0u);
  ASSERT_EQ(CreateNewFolder(In(L"plain")), 0u);

  EXPECT_EQ(RemoveMarkedFolder(In(L"marked"), kMark, "run 2\r\n"), FolderRemoval::kNotMarked);
  EXPECT_TRUE(PathExists(In(L"marked\\inner\\file.txt")));
  EXPECT_EQ(RemoveMarkedFolder(In(L"plain"), kMark, "run 1\r\n"), FolderRemoval::kNotMarked);
  EXPECT_TRUE(PathExists(In(L"plain")));
  EXPECT_EQ(RemoveMarkedFolder(In(L"file"), kMark, "run 1\r\n"), FolderRemoval::kGone);
  ASSERT_EQ(WriteWholeFile(In(L"file"), "x"), 0u);
  EXPECT_EQ(RemoveMarkedFolder(In(L"file"), kMark, "run 1\r\n"), FolderRemoval::kNotMarked);
  EXPECT_EQ(RemoveMarkedFolder(In(L"marked"), kMark, "run 1\r\n"), FolderRemoval::kRemoved);
  EXPECT_FALSE(PathExists(In(L"marked")));
}

TEST_F(ToolFiles, TheProgramsOwnPathAndItsParts) {
  DWORD error = 1;
  std::wstring own = OwnPath(&error);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(error, 1u);  // untouched when the path was read
  EXPECT_EQ(own, ModulePath(nullptr));
  EXPECT_EQ(FileNameOf(own), L"tool_files_tests.exe");
  EXPECT_EQ(FolderOf(own) + L"\\" + FileNameOf(own), own);
  EXPECT_EQ(FullPath(FolderOf(own) + L"\\.\\x\\..\\" + FileNameOf(own)), own);
  EXPECT_EQ(FileNameOf(std::string("a/b\\c")), "c");
  EXPECT_EQ(FolderOf(std::string("plain")), "plain");
  // A module that is not loaded has no path, and its error says why.
  EXPECT_TRUE(ModulePath(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x10)), &error).empty());
  EXPECT_NE(error, 0u);
}

}  // namespace
