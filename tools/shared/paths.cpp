#include "paths.h"

namespace tool_shared {
namespace {

template <typename Text>
Text FileNameIn(const Text& path, const typename Text::value_type* slashes) {
  size_t slash = path.find_last_of(slashes);
  return slash == Text::npos ? path : path.substr(slash + 1);
}

template <typename Text>
Text FolderIn(const Text& path, const typename Text::value_type* slashes) {
  size_t slash = path.find_last_of(slashes);
  return slash == Text::npos ? path : path.substr(0, slash);
}

}  // namespace

std::wstring FileNameOf(const std::wstring& path) { return FileNameIn(path, L"\\/"); }

std::string FileNameOf(const std::string& path) { return FileNameIn(path, "\\/"); }

std::wstring FolderOf(const std::wstring& path) { return FolderIn(path, L"\\/"); }

std::string FolderOf(const std::string& path) { return FolderIn(path, "\\/"); }

}  // namespace tool_shared
