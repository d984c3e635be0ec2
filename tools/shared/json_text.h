// The one writer of JSON strings in the tools: blctl's JSON output and the case runner's journal
// put every string they write through it, so that a JSON string holds the same escapes whichever
// tool wrote it.
#pragma once

#include <string>

namespace tool_shared {

// `utf8` as the contents of a JSON string, without the quotes around it:
// - '"' and '\' with a backslash before them;
// - every control character as an escape: U+0008, U+0009, U+000A, U+000C and U+000D as \b, \t,
//   \n, \f and \r, the other C0 controls (U+0000-U+001F), DEL (U+007F) and the C1 controls
//   (U+0080-U+009F) as \u00xx (lower-case digits), so that a terminal that shows the raw
//   document obeys nothing in it (0x7F, and U+009B, the C1 CSI that starts a terminal sequence);
// - every other character as it is, in UTF-8: other non-ASCII text is not escaped;
// - a byte that begins no well-formed UTF-8 character (a lone continuation byte, a sequence cut
//   short, an overlong form, a surrogate, past U+10FFFF) as U+FFFD, the replacement character.
std::string JsonStringText(const std::string& utf8);

}  // namespace tool_shared
