// A stored value's forms (stored_value.h): made from a number or a text, and described as a case
// file writes it. Plain C++, apart from the registry's calls, so that it is tested on every build.
#include "stored_value.h"

#include <number_text.h>

namespace run_cases {

StoredValue StoredValue::Number(DWORD number) {
  StoredValue value;
  value.present = true;
  value.type = REG_DWORD;
  value.bytes.assign(reinterpret_cast<const char*>(&number), sizeof number);
  return value;
}

StoredValue StoredValue::Text(const std::string& text) {
  StoredValue value;
  value.present = true;
  value.type = REG_SZ;
  value.bytes = text + '\0';
  return value;
}

std::string StoredValue::Describe() const {
  if (!present) {
    return "none";
  }
  if (type == REG_DWORD && bytes.size() == sizeof(DWORD)) {
    DWORD number = 0;
    bytes.copy(reinterpret_cast<char*>(&number), sizeof number);
    return std::to_string(number);
  }
  bool oneTerminator = !bytes.empty() && bytes.find('\0') == bytes.size() - 1;
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && oneTerminator) {
    return (type == REG_SZ ? "text:" : "expand:") + bytes.substr(0, bytes.size() - 1);
  }
  // Any other value in the case file's own form, its first bytes at most.
  const size_t kShownBytes = 64;
  std::string text = "hex:" + std::to_string(type) + ":" +
                     tool_shared::HexBytes(bytes.substr(0, kShownBytes), ",");
  if (bytes.size() > kShownBytes) {
    text += ",... (" + std::to_string(bytes.size()) + " bytes)";
  }
  return text;
}

}  // namespace run_cases
