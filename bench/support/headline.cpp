#include "support/headline.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// Tabs and line ends would break the file's lines; none of the texts has one, and any that came
// would become a blank.
std::string Field(const std::string& text) {
  std::string field = text;
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return field;
}

}  // namespace

void AddHeadline(const Headline& headline) {
  const char* path = std::getenv("BLAPI_BENCH_SUMMARY");
  if (path == nullptr || *path == '\0') {
    return;
  }
  // Binary, so that the line ends in "\n" alone, as the shell that prints the table reads it.
  std::FILE* file = std::fopen(path, "ab");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot add to the summary %s\n", path);
    return;
  }
  std::fprintf(file, "%s\t%s\t%s\t%s\t%s\n", Field(headline.figure).c_str(),
               Field(headline.value).c_str(), Field(headline.target).c_str(),
               Field(headline.met).c_str(), Field(headline.note).c_str());
  std::fclose(file);
}

std::string Times(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3fx", ratio);
  return text;
}

const char* Verdict(bool met) { return met ? "met" : "not met"; }

}  // namespace bench
