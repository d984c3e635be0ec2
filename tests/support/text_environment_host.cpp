// The host build's string module and code page: the stand-in's, reset after every test.
#include "support/text_environment.h"

#include "text_control.h"

StringModule::StringModule() : module_(reinterpret_cast<HINSTANCE>(0x7A0000)) {
  using namespace test_strings;
  platform_test::RegisterString(module_, kEmpty, "");
  platform_test::RegisterString(module_, kLength10, TextOfLength(10));
  platform_test::RegisterString(module_, kLength254, TextOfLength(254));
  platform_test::RegisterString(module_, kLength255, TextOfLength(255));
  platform_test::RegisterString(module_, kLength600, TextOfLength(600));
}

StringModule::~StringModule() = default;

bool UseCodePage932() {
  platform_test::SetAnsiCodePage(932);
  return true;
}
