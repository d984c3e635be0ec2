#include "case_folders.h"

#include <cctype>

namespace run_cases {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

bool Taken(const std::vector<std::string>& names, const std::string& name) {
  std::string upper = Upper(name);
  for (const std::string& other : names) {
    if (Upper(other) == upper) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool NamesDevice(const std::string& fileName) {
  std::string stem = Upper(fileName.substr(0, fileName.find('.')));
  while (!stem.empty() && stem.back() == ' ') {
    stem.pop_back();
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (stem == device) {
      return true;
    }
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

std::string FolderName(const std::string& sectionName) {
  std::string folder;
  for (char c : sectionName) {
    folder += Plain(c) ? c : '_';
  }
  // Room for the device prefix below, so that no name grows past the cap.
  if (folder.size() > kFolderNameLength - 1) {
    folder.resize(kFolderNameLength - 1);
  }
  for (size_t end = folder.size(); end > 0 && folder[end - 1] == '.'; --end) {
    folder[end - 1] = '_';  // also "." and "..", which name folders that exist
  }
  if (folder.empty() || NamesDevice(folder)) {
    folder = "_" + folder;
  }
  return folder;
}

std::vector<std::string> CaseFolderNames(const std::vector<std::string>& sectionNames) {
  std::vector<std::string> wanted;
  for (const std::string& name : sectionNames) {
    wanted.push_back(FolderName(name));
  }
  std::vector<std::string> given;
  for (const std::string& name : wanted) {
    std::string folder = name;
    // A name another section wants is skipped too: that section keeps its own.
    for (int n = 2; Taken(given, folder) || (folder != name && Taken(wanted, folder)); ++n) {
      folder = name + "-" + std::to_string(n);
    }
    given.push_back(folder);
  }
  return given;
}

}  // namespace run_cases
