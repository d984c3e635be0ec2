// The host build's string module and code page: the stand-in's, reset after every test.
#include "support/text_environment.h"

#include "text_control.h"

void StringModuleCloser::Close(HINSTANCE /*module*/) {}

StringModule::StringModule() : module_(reinterpret_cast<HINSTANCE>(0x7A0000)) {
  using namespace test_strings;
  platform_test::RegisterString(Handle(), kEmpty, "");
  platform_test::RegisterString(Handle(), kLength10, TextOfLength(10));
  platform_test::RegisterString(Handle(), kLength254, TextOfLength(254));
  platform_test::RegisterString(Handle(), kLength255, TextOfLength(255));
  platform_test::RegisterString(Handle(), kLength600, TextOfLength(600));
}

bool UseCodePage932() {
  platform_test::SetAnsiCodePage(932);
  return true;
}
