#include "system_error_text.h"

namespace tool_shared {

// The stand-in the native build runs on has no message texts.
std::string SystemWords(DWORD) { return "message texts are not available on this build"; }

}  // namespace tool_shared
