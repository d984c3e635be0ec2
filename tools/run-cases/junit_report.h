// The results as JUnit XML, the report format CI systems read: one test case per case, with its
// time and, on failure, the message and the program's output. Whatever bytes a program printed,
// the file is well-formed XML in UTF-8.
#pragma once

#include "case_file.h"
#include "case_run.h"

#include <string>
#include <vector>

namespace run_cases {

struct ReportedCase {
  std::string name;
  CaseResult result;
};

// The document for the cases of `suiteName`.
std::string JunitDocument(const std::string& suiteName, const std::vector<ReportedCase>& cases);

// `text` (bytes in the system's ANSI code page) as XML character data or attribute text in
// UTF-8: markup characters as entities, and each character that XML 1.0 cannot hold (control
// characters other than tab and line feed, a byte that is no character of the code page) written
// as the visible text \xNN.
std::string XmlText(const std::string& text);

}  // namespace run_cases
