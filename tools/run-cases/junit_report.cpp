#include "junit_report.h"

#include <windows.h>

#include <untrusted_text.h>

#include <cstdio>

namespace run_cases {
namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// A byte that XML cannot carry, shown as the tools show any byte they escape.
using tool_shared::ByteEscape;

void AppendUtf8(unsigned long code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// One character of the code page: its bytes (one, or two for a lead byte and its trail) as UTF-16,
// or nothing when they are no character.
std::wstring Decode(const char* bytes, int count) {
  wchar_t wide[4];
  int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, count, wide, 4);
  return length > 0 ? std::wstring(wide, static_cast<size_t>(length)) : std::wstring();
}

bool AllowedInXml(unsigned long code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void AppendCharacter(unsigned long code, std::string* out) {
  switch (code) {
    case '&':
      *out += "&amp;";
      break;
    case '<':
      *out += "&lt;";
      break;
    case '>':
      *out += "&gt;";
      break;
    case '"':
      *out += "&quot;";
      break;
    case '\'':
      *out += "&apos;";
      break;
    case '\n':
      *out += "&#10;";  // kept as a line end in attributes too, where a plain one reads as a blank
      break;
    case '\t':
      *out += "&#9;";
      break;
    default:
      AppendUtf8(code, out);
  }
}

}  // namespace

std::string XmlText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (AllowedInXml(byte) && byte != '\r') {
        AppendCharacter(byte, &out);
      } else {
        out += ByteEscape(byte);
      }
      ++i;
      continue;
    }
    int count = IsDBCSLeadByte(byte) && i + 1 < text.size() ? 2 : 1;
    std::wstring wide = Decode(text.data() + i, count);
    bool written = false;
    if (wide.size() == 1 && AllowedInXml(wide[0]) && (wide[0] < 0xD800 || wide[0] > 0xDFFF)) {
      AppendCharacter(wide[0], &out);
      written = true;
    }
    if (!written) {
      for (int j = 0; j < count; ++j) {
        out += ByteEscape(static_cast<unsigned char>(text[i + j]));
      }
    }
    i += static_cast<size_t>(count);
  }
  return out;
}

std::string JunitDocument(const std::string& suiteName, const std::vector<ReportedCase>& cases) {
  int failures = 0;
  double total = 0;
  for (const ReportedCase& entry : cases) {
    failures += entry.result.passed ? 0 : 1;
    total += entry.result.seconds;
  }
  std::string counts = " tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
                       std::to_string(failures) + "\" errors=\"0\" time=\"" + Seconds(total) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"run-cases\"" + counts + ">\n";
  xml += "  <testsuite name=\"" + XmlText(suiteName) + "\"" + counts + " skipped=\"0\">\n";
  for (const ReportedCase& entry : cases) {
    xml += "    <testcase classname=\"" + XmlText(suiteName) + "\" name=\"" + XmlText(entry.name) +
           "\" time=\"" + Seconds(entry.result.seconds) + "\">\n";
    if (!entry.result.passed) {
      xml += "      <failure message=\"" + XmlText(entry.result.message) + "\">" +
             XmlText(entry.result.message + "\n\noutput:\n" + entry.result.output +
                     "\nmanager log:\n" + entry.result.log) +
             "</failure>\n";
    }
    xml += "      <system-out>" + XmlText(entry.result.output) + "</system-out>\n";
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace run_cases
