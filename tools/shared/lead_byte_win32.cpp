#include "untrusted_text.h"

#include <windows.h>

namespace tool_shared {

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace tool_shared
