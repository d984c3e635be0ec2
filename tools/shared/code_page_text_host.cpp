#include "code_page_text.h"

namespace tool_shared {

// The native build's text is plain bytes, as its stand-in's code page is by default.
std::string AnsiNameFromUtf8(const std::string& utf8) { return utf8; }

}  // namespace tool_shared
