// The module whose string resources a TextBuffer without a module of its own loads: the DLL's
// own, which its entry code sets at the first process attach; null before that.
#pragma once

#include <windows.h>

void SetDefaultResourceModule(HINSTANCE module);
HINSTANCE DefaultResourceModule();
