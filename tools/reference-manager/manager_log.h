// The reference manager's log: one line per event, appended to the file that BLAPI_REFMGR_LOG
// names, so that a test in another process can see what the manager received and answered.
//
// Every line is "<event> pid=<process id> qpc=<QueryPerformanceCounter> <fields>", with fields
// of the form name=value; a field whose value may hold blanks is written name=[value], and it is
// always the last field of its line. Text from outside (the command line, a variable's name and
// value) goes in through LoggedText or LoggedName, so that it can neither end its line nor forge
// another. README.md lists the events.
#pragma once

#include <windows.h>

#include <number_text.h>

#include <string>

class ManagerLog {
 public:
  explicit ManagerLog(std::string path) : path_(std::move(path)) {}

  bool IsOn() const { return !path_.empty(); }

  // Appends one line, stamped now.
  void Write(const char* event, const std::string& fields) const;
  // Appends one line with a stamp taken earlier, at the moment the event happened.
  void Write(const char* event, LONGLONG stamp, const std::string& fields) const;

 private:
  std::string path_;
};

LONGLONG PerformanceCounterNow();
LONGLONG PerformanceFrequency();

// Text from outside as a bracketed value holds it: through the tools' one printer of outside text
// (tools/shared/untrusted_text.h), each control character as \r, \n, \t or \xNN and each byte
// 0x80-0x9F outside a double-byte character as \xNN; a backslash stays as it is.
std::string LoggedText(const std::string& text);
// The same for a plain field's value, which ends at a blank: a blank as \x20 too.
std::string LoggedName(const std::string& text);

// Field values as the log writes them.
using tool_shared::Hex;  // 0x0000ABCD, as every tool writes one
std::string Decimal(unsigned long long value);
