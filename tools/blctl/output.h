// How blctl prints: lines of text or JSON objects on standard output, usage errors, notes and
// time-outs on standard error (as JSON with --json too). Lines of text are in the ANSI code page.
// JSON goes out as UTF-8 whatever it carries: text from the system or the registry is converted
// from the ANSI code page first, and every string is written by the tools' one writer of JSON
// strings (tools/shared/json_text.h), which escapes DEL and the C1 controls too.
// What a call's result says is outcome.h's.
#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>

namespace blctl {

// Keys in the order they were put, so that every object of a call reads the same.
using Json = nlohmann::ordered_json;

namespace out {

void UseJson(bool json);
bool JsonWanted();

// One line (a newline is added), or text as it is, on standard output, flushed at once.
void Line(const std::string& text);
void Text(const std::string& text);
// One JSON object as one line on standard output, or on standard error.
void Object(const Json& object);
void ErrorObject(const Json& object);
// Text on standard error as it is, flushed (the time-out message, the progress line).
void Error(const std::string& text);

// Whether some write to standard output failed (closed, or the device full).
bool Failed();

// A string for JSON from text in the ANSI code page.
std::string Utf8(const std::string& ansi);

}  // namespace out

}  // namespace blctl
