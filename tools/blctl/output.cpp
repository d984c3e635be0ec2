#include "output.h"

#include "system.h"

#include <json_text.h>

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

// `value` as one line of JSON, its strings (keys too) written by the tools' one writer of JSON
// strings (tools/shared/json_text.h), which escapes DEL and the C1 controls as well as the C0
// ones and keeps other non-ASCII text as UTF-8; numbers, booleans and null as the JSON library
// writes them. Every string was made UTF-8 before it went in; a byte that is not is replaced,
// never passed on or thrown over.
void AppendJson(const Json& value, std::string* out) {
  if (value.is_object()) {
    *out += '{';
    bool first = true;
    for (const auto& member : value.items()) {
      *out += first ? "\"" : ",\"";
      *out += tool_shared::JsonStringText(member.key()) + "\":";
      AppendJson(member.value(), out);
      first = false;
    }
    *out += '}';
  } else if (value.is_array()) {
    *out += '[';
    bool first = true;
    for (const Json& element : value) {
      if (!first) {
        *out += ',';
      }
      AppendJson(element, out);
      first = false;
    }
    *out += ']';
  } else if (value.is_string()) {
    *out += '"' + tool_shared::JsonStringText(value.get_ref<const std::string&>()) + '"';
  } else {
    *out += value.dump();
  }
}

std::string Dump(const Json& object) {
  std::string text;
  AppendJson(object, &text);
  return text;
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
