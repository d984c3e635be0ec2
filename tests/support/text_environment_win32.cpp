// The Windows build's string module (the windres-built test DLL) and code page (the process's).
#include "support/text_environment.h"

#include <gtest/gtest.h>

void StringModuleCloser::Close(HINSTANCE module) { FreeLibrary(module); }

StringModule::StringModule() : module_(LoadLibraryA("blapi_test_strings.dll")) {
  EXPECT_NE(Handle(), nullptr) << "blapi_test_strings.dll: error " << GetLastError();
}

bool UseCodePage932() { return GetACP() == 932; }
