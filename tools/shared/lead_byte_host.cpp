#include "untrusted_text.h"

namespace tool_shared {

// The native build's text is plain bytes, as its stand-in's code page is by default.
bool IsAnsiLeadByte(unsigned char) { return false; }

}  // namespace tool_shared
