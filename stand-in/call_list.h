// The one list of the calls the stand-in counts, each with whether it can be made to fail. The
// call enumeration, the fault points (the calls that can fail, in this order), each call's name
// and the counts all come from it; adding a call is one line here, and a fallible one is swept by
// the fault sweep without another edit.
//
// Cannot fail: RegCloseKey and CloseHandle, whose failure the library cannot act on (it closes
// and goes on), and FindWindowA, SendMessageA and Sleep, which do not fail. The text calls
// (CharNextA, LoadStringA, wsprintfA, lstrlenA) do not fail either and are not counted at all, so
// that the text buffer's instruction counts stay its own (text_control.h keeps LoadStringA's
// sizes).
#pragma once

// BLAPI_STAND_IN_CALLS(CAN_FAIL, CANNOT_FAIL) applies CAN_FAIL(name, area) or
// CANNOT_FAIL(name, area) to each call, in order; `name` is the call's own name, `area` the
// stand-in's part that serves it (an Area below).
#define BLAPI_STAND_IN_CALLS(CAN_FAIL, CANNOT_FAIL) \
  CAN_FAIL(GlobalAlloc, Memory)                     \
  CAN_FAIL(GlobalReAlloc, Memory)                   \
  CAN_FAIL(GlobalLock, Memory)                      \
  CAN_FAIL(RegOpenKeyExA, Registry)                 \
  CAN_FAIL(RegQueryValueExA, Registry)              \
  CAN_FAIL(RegCreateKeyExA, Registry)               \
  CAN_FAIL(RegSetValueExA, Registry)                \
  CAN_FAIL(RegDeleteKeyA, Registry)                 \
  CANNOT_FAIL(RegCloseKey, Registry)                \
  CAN_FAIL(CreateProcessA, Process)                 \
  CANNOT_FAIL(CloseHandle, Process)                 \
  CAN_FAIL(malloc, CLibrary)                        \
  CANNOT_FAIL(FindWindowA, Windows)                 \
  CANNOT_FAIL(SendMessageA, Windows)                \
  CANNOT_FAIL(Sleep, Windows)

namespace platform_test {

enum class Area { Memory, Registry, Process, CLibrary, Windows };

#define BLAPI_STAND_IN_ENTRY(name, area) name,
#define BLAPI_STAND_IN_NO_ENTRY(name, area)

// Every call of the list.
enum class Call { BLAPI_STAND_IN_CALLS(BLAPI_STAND_IN_ENTRY, BLAPI_STAND_IN_ENTRY) };
// The calls that can fail, in the list's order.
enum class FaultPoint { BLAPI_STAND_IN_CALLS(BLAPI_STAND_IN_ENTRY, BLAPI_STAND_IN_NO_ENTRY) };

#undef BLAPI_STAND_IN_ENTRY
#undef BLAPI_STAND_IN_NO_ENTRY

struct CallFacts {
  const char* name;
  Area area;
  bool canFail;
};

#define BLAPI_STAND_IN_FALLIBLE(name, area) {#name, Area::area, true},
#define BLAPI_STAND_IN_INFALLIBLE(name, area) {#name, Area::area, false},
// Indexed by Call.
constexpr CallFacts kCalls[] = {
    BLAPI_STAND_IN_CALLS(BLAPI_STAND_IN_FALLIBLE, BLAPI_STAND_IN_INFALLIBLE)};
#undef BLAPI_STAND_IN_FALLIBLE
#undef BLAPI_STAND_IN_INFALLIBLE

constexpr int kCallCount = static_cast<int>(sizeof kCalls / sizeof kCalls[0]);

constexpr int CountFaultPoints() {
  int count = 0;
  for (const CallFacts& call : kCalls) {
    count += call.canFail ? 1 : 0;
  }
  return count;
}
constexpr int kFaultPointCount = CountFaultPoints();

constexpr bool CanFail(Call call) { return kCalls[static_cast<int>(call)].canFail; }

// The call a fault point stands for: the list's entry that is the point's place among the calls
// that can fail.
constexpr Call CallOf(FaultPoint point) {
  int fallible = -1;
  int index = 0;
  for (; index < kCallCount; ++index) {
    if (kCalls[index].canFail && ++fallible == static_cast<int>(point)) {
      break;
    }
  }
  return static_cast<Call>(index);
}

// The call's name, as the list spells it and a report prints it ("GlobalAlloc", "malloc").
constexpr const char* NameOf(Call call) { return kCalls[static_cast<int>(call)].name; }
constexpr const char* NameOf(FaultPoint point) { return NameOf(CallOf(point)); }

constexpr Area AreaOf(Call call) { return kCalls[static_cast<int>(call)].area; }
constexpr Area AreaOf(FaultPoint point) { return AreaOf(CallOf(point)); }

}  // namespace platform_test
