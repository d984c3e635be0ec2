// The one printer of text the tools did not write: stored values, paths, program names, file
// names, the system's messages. What it returns can stand inside a line of a terminal's text and
// never begins a line, ends one or sends a terminal sequence, whatever the text holds.
#pragma once

#include <string>

namespace tool_shared {

// One byte as a visible escape: \xNN, two upper-case hexadecimal digits.
std::string ByteEscape(unsigned char byte);

// Whether a byte begins a double-byte character of a code page.
using LeadBytePredicate = bool (*)(unsigned char byte);

// Whether a byte begins a double-byte character of this process's ANSI code page (none on the
// native build, whose text is plain bytes).
bool IsAnsiLeadByte(unsigned char byte);

// The text as it may be printed, in the code page that `isLeadByte` describes:
// - a control character (0x00-0x1F, 0x7F) as \r, \n, \t or \xNN;
// - a double-byte character (a lead byte and its trail, 0x40 or above) kept whole, so that a
//   trail byte that reads as '\' or as a C1 byte on its own is neither escaped nor split; a lead
//   byte without its trail as \xNN, so that it cannot swallow the next byte printed;
// - a single byte 0x80-0x9F as \xNN: these are C1 controls (0x9B is CSI, the start of a terminal
//   sequence) to a terminal that reads 8-bit text, and Wine hands a program's bytes to a Unix
//   terminal unchanged; in code page 1252 they are printable (the euro sign, curly quotes), so
//   such a character is shown as its escape rather than risk it;
// - and never the bytes C2 80 to C2 9F in a row, the UTF-8 form of those controls that a UTF-8
//   terminal obeys: a character that would follow a C2 with a byte 0x80-0x9F is shown as
//   escapes instead (a double-byte character of that form included; safety before looks).
// Everything else, the backslash included, stays as it is: the text is shown, not encoded.
std::string UntrustedText(const std::string& text, LeadBytePredicate isLeadByte);

// The same in this process's ANSI code page.
std::string UntrustedText(const std::string& text);

}  // namespace tool_shared
