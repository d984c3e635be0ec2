#include "output.h"

#include "system.h"

#include <cstdio>

namespace blctl {
namespace out {
namespace {

bool g_json = false;
bool g_failed = false;

void Write(std::FILE* stream, const std::string& text) {
  bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (std::fflush(stream) != 0 || !written) {
    if (stream == stdout) {
      g_failed = true;
    }
  }
}

std::string Dump(const Json& object) {
  // Every string was made UTF-8 before it went in; a byte that is not would be replaced, never
  // passed on or thrown over.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

void UseJson(bool json) { g_json = json; }
bool JsonWanted() { return g_json; }

void Line(const std::string& text) { Write(stdout, text + "\n"); }
void Text(const std::string& text) { Write(stdout, text); }
void Object(const Json& object) { Write(stdout, Dump(object) + "\n"); }
void ErrorObject(const Json& object) { Write(stderr, Dump(object) + "\n"); }
void Error(const std::string& text) { Write(stderr, text); }

bool Failed() { return g_failed; }

std::string Utf8(const std::string& ansi) { return sys::AnsiToUtf8(ansi); }

}  // namespace out
}  // namespace blctl
