// The system calls a test made through the library, where the build can count them: on the host
// the stand-in counts every window look-up, send, sleep, registry call, global-memory call and
// process creation; on Windows nothing is counted, and a test can only see what the calls left.
#pragma once

#include <string>

class SystemCallCounter {
 public:
  // Starts counting now.
  SystemCallCounter();

  // The calls made since, by function, as "FindWindowA 1, RegOpenKeyExA 2"; empty when none was
  // made, and always empty where nothing is counted.
  std::string CallsMade() const;

  // Whether this build counts the calls.
  static bool Counts();

 private:
  static constexpr int kCounted = 8;
  unsigned start_[kCounted];
};
