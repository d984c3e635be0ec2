// The results as JUnit XML, the report format CI systems read: one test case per case, with its
// time and, on failure, the message and the program's output. Whatever bytes a program printed,
// the file is well-formed XML in UTF-8.
#pragma once

#include "ansi_text.h"
#include "case_file.h"
#include "case_run.h"

#include <string>
#include <vector>

namespace run_cases {

struct ReportedCase {
  std::string name;
  CaseResult result;
};

// The document for the cases of `suiteName`: those that ran, then those of `notRun`, chosen but
// not run since the run stopped before them, each as a skipped test case.
// Its texts are read with `decoder`, the system's ANSI code page when none is given.
std::string JunitDocument(const std::string& suiteName, const std::vector<ReportedCase>& cases,
                          const std::vector<std::string>& notRun, const AnsiDecoder& decoder);
inline std::string JunitDocument(const std::string& suiteName,
                                 const std::vector<ReportedCase>& cases,
                                 const std::vector<std::string>& notRun) {
  return JunitDocument(suiteName, cases, notRun, SystemAnsiDecoder());
}

// `text` (bytes in the system's ANSI code page) as XML character data or attribute text in
// UTF-8: markup characters as entities, and each character that XML 1.0 cannot hold or that
// would reach a reader as a control (control characters other than tab and line feed, DEL and the
// C1 controls U+0080-U+009F, a byte that is no character of the code page) written as the visible
// text \xNN.
std::string XmlText(const std::string& text, const AnsiDecoder& decoder);

}  // namespace run_cases
