#include "whole_file.h"

#include <cstdio>

namespace tool_shared {
namespace {

// The C run-time's file, closed at the end of the scope.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~OpenFile() {
    if (file_ != nullptr) {
      std::fclose(file_);
    }
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  std::FILE* Get() const { return file_; }

 private:
  std::FILE* file_;
};

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // fopen shares the file for reading and writing, as the case runner's readers need.
  OpenFile file(path);
  if (file.Get() == nullptr) {
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.Get())) > 0) {
    text.append(buffer, got);
  }
  if (std::ferror(file.Get()) != 0) {
    return std::nullopt;
  }
  return text;
}

}  // namespace tool_shared
