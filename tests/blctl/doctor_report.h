// blctl doctor's JSON object as the tests read it (one check by name, the commands of its hints,
// whether the desktop lines stand before the window check), and the stored forms of a listener
// flag that doctor calls a problem, shared by the native and the Windows tests of its hints.
#pragma once

#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace doctor_report {

// The first check of that name, or null.
inline nlohmann::json CheckNamed(const nlohmann::json& report, const std::string& name) {
  if (report.is_object()) {
    for (const nlohmann::json& check : report["checks"]) {
      if (check["check"] == name) {
        return check;
      }
    }
  }
  return nlohmann::json();
}

// The command lines among a check's hints.
inline std::vector<std::string> Commands(const nlohmann::json& check) {
  std::vector<std::string> commands;
  if (check.is_object()) {
    for (const nlohmann::json& command : check["commands"]) {
      commands.push_back(command);
    }
  }
  return commands;
}

// The session, window station and trial window lines come in that order, right before the
// window check.
inline void ExpectDesktopLinesBeforeWindows(const nlohmann::json& report) {
  std::vector<std::string> order;
  for (const nlohmann::json& check : report["checks"]) {
    order.push_back(check["check"]);
  }
  auto at = [&](const char* name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  EXPECT_LT(at("session"), at("window station"));
  EXPECT_LT(at("window station"), at("trial window"));
  EXPECT_EQ(at("trial window") + 1, at("manager windows"));
}

// A listener flag stored in a way that doctor calls a problem. What the library reads from each
// differs: the text's number (1, 0, 7, 1, 0), its default (a text too long for its read, a value
// of another type, a number of more than 4 bytes), the bytes there are (a number of 2 bytes).
struct StoredFlag {
  const char* name;
  DWORD type;
  std::string data;
};

inline std::vector<StoredFlag> ProblemFlags() {
  using test_registry::Raw;
  return {
      {"text 1", REG_SZ, Raw("1\0")},
      {"text 0", REG_SZ, Raw("0\0")},
      {"text 7", REG_SZ, Raw("7\0")},
      {"text with blanks and a tail", REG_SZ, Raw(" +1abc\0")},
      {"empty text", REG_SZ, Raw("\0")},
      {"text too long for the read", REG_SZ, Raw("00000000000000000001\0")},
      {"binary of 2 bytes", REG_BINARY, Raw("\x01\x00")},
      {"number of 2 bytes", REG_DWORD, Raw("\x01\x00")},
      {"number of 8 bytes", REG_DWORD, Raw("\x01\0\0\0\0\0\0\0")},
      {"number 7", REG_DWORD, test_registry::NumberBytes(7)},
  };
}

}  // namespace doctor_report
