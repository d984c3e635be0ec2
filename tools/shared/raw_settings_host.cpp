#include "raw_settings_calls.h"

namespace tool_shared {

// The stand-in has the ANSI calls only, and holds plain bytes: both views read through them.
RawValue ReadRawValue(SettingsView, const char* section, const char* name, REGSAM access) {
  return ReadThrough<AnsiCalls>(section, name, access);
}

}  // namespace tool_shared
