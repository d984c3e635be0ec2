#include "junit_report.h"

#include "ansi_text.h"

#include <windows.h>

#include <untrusted_text.h>

#include <cstdio>

namespace run_cases {
namespace {

// The failures of a case one a line, as the kit prints them under its FAIL line.
// The programs' outputs: the one program's as it is (after "output:" in a failure's text), each
// of several runs' after "output of NAME:".
std::string OutputsText(const CaseResult& result, bool titled) {
  std::string text;
  for (const ProgramOutput& output : result.outputs) {
    if (!output.name.empty()) {
      text += (text.empty() ? "" : "\n") + std::string("output of ") + output.name + ":\n";
    } else if (titled) {
      text += "output:\n";
    }
    text += output.text;
  }
  return text;
}

std::string FailuresAsLines(const CaseResult& result) {
  std::string lines;
  for (const std::string& failure : result.failures) {
    lines += (lines.empty() ? "" : "\n") + failure;
  }
  return result.failures.empty() ? result.message : lines;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// A byte that XML cannot carry, shown as the tools show any byte they escape.
using tool_shared::ByteEscape;

// XML 1.0 admits DEL and the C1 controls (U+007F-U+009F), but a reader that shows the text may
// obey them as a terminal does: they are escaped with the other controls.
bool AllowedInXml(unsigned long code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code < 0x7F) ||
         (code > 0x9F && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
         (code >= 0x10000 && code <= 0x10FFFF);
}

// Escapes both kinds of quote, so the same text fits in an attribute and between tags.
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
    // A plain tab in an attribute would be read back as a blank.
    case '\t':
      *out += "&#9;";
      break;
    default:
      AppendUtf8(code, out);
  }
}

}  // namespace

std::string XmlText(const std::string& text, const AnsiDecoder& decoder) {
  std::string out;
  ForEachCharacter(text, decoder, [&out](unsigned long code, bool isByte) {
    if (!isByte && AllowedInXml(code) && code != '\r') {
      AppendCharacter(code, &out);
    } else if (code < 0x100) {
      out += ByteEscape(static_cast<unsigned char>(code));
    } else {
      // A character of the code page that XML cannot hold (U+FFFE, U+FFFF): its code, visibly.
      char shown[24];
      std::snprintf(shown, sizeof shown, "\\u%04lX", code);
      out += shown;
    }
  });
  return out;
}

std::string JunitDocument(const std::string& suiteName, const std::vector<ReportedCase>& cases,
                          const std::vector<std::string>& notRun, const AnsiDecoder& decoder) {
  int failures = 0;
  double total = 0;
  for (const ReportedCase& entry : cases) {
    failures += entry.result.passed ? 0 : 1;
    total += entry.result.seconds;
  }
  std::string counts = " tests=\"" + std::to_string(cases.size() + notRun.size()) +
                       "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\" time=\"" +
                       Seconds(total) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"run-cases\"" + counts + ">\n";
  xml += "  <testsuite name=\"" + XmlText(suiteName, decoder) + "\"" + counts + " skipped=\"" +
         std::to_string(notRun.size()) + "\">\n";
  for (const ReportedCase& entry : cases) {
    xml += "    <testcase classname=\"" + XmlText(suiteName, decoder) + "\" name=\"" +
           XmlText(entry.name, decoder) + "\" time=\"" + Seconds(entry.result.seconds) + "\">\n";
    if (!entry.result.journalPath.empty()) {
      xml += "      <properties>\n        <property name=\"journal\" value=\"" +
             XmlText(entry.result.journalPath, decoder) + "\"/>\n      </properties>\n";
    }
    if (!entry.result.passed) {
      xml += "      <failure message=\"" + XmlText(entry.result.message, decoder) + "\">" +
             XmlText(FailuresAsLines(entry.result) + "\n\n" + OutputsText(entry.result, true) +
                         "\nmanager log:\n" + entry.result.log,
                     decoder) +
             "</failure>\n";
    }
    xml += "      <system-out>" + XmlText(OutputsText(entry.result, false), decoder) +
           "</system-out>\n";
    xml += "    </testcase>\n";
  }
  for (const std::string& name : notRun) {
    xml += "    <testcase classname=\"" + XmlText(suiteName, decoder) + "\" name=\"" +
           XmlText(name, decoder) +
           "\" time=\"0.000\">\n      <skipped message=\"not run: the run stopped before it\"/>\n" +
           "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace run_cases
