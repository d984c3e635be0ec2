// The Windows build's string module (the windres-built test DLL) and code page (the process's).
#include "support/text_environment.h"

#include <gtest/gtest.h>

StringModule::StringModule() : module_(LoadLibraryA("blapi_test_strings.dll")) {
  EXPECT_NE(module_, nullptr) << "blapi_test_strings.dll: error " << GetLastError();
}

StringModule::~StringModule() {
  if (module_ != nullptr) {
    FreeLibrary(module_);
  }
}

bool UseCodePage932() { return GetACP() == 932; }
