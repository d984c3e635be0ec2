#include "words.h"

#include <untrusted_text.h>

#include <cstring>

namespace blctl {

bool Is(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

std::string Shown(const std::string& text) { return tool_shared::UntrustedText(text); }

std::string QuotedShown(const std::string& text) { return "\"" + Shown(text) + "\""; }

std::string PidText(DWORD processId) { return "pid " + std::to_string(processId); }

std::string EndCommand(DWORD processId) { return "taskkill /PID " + std::to_string(processId); }

}  // namespace blctl
