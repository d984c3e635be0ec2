// Test control of the host stand-in's text services: the ANSI code page that CharNextA steps by,
// the string tables LoadStringA reads, and the LoadStringA calls made. Native builds only; nothing
// in the library includes this.
#pragma once

#include <windows.h>
#include "stand_in_control.h"

#include <string>
#include <vector>

namespace platform_test {

// The ANSI code page: 1252 (single-byte, the default) or 932, whose lead bytes are 0x81 to 0x9F
// and 0xE0 to 0xFC. Any other value is taken as single-byte.
void SetAnsiCodePage(UINT codePage);

// Gives `module` the string `text` (bytes as LoadStringA copies them) under `id`.
void RegisterString(HINSTANCE module, UINT id, const std::string& text);

// The size argument of each LoadStringA call since the last Reset, in order.
std::vector<int> LoadStringSizes();

}  // namespace platform_test
