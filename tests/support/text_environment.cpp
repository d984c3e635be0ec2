/*
 * Builds texts whose bytes follow from their position modulo 26: 28 bytes end in "ab".
 */
#include "support/text_environment.h"

namespace test_strings {

std::string TextOfLength(std::size_t length) {
  std::string text;
  for (std::size_t at = 0; at < length; ++at) {
    text += static_cast<char>('a' + at % 26);
  }
  return text;
}

}  // namespace test_strings
