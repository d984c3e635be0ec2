// The fault sweep over the text buffer: every operation of the class and its constructors, on a
// buffer without a block, with a short text and with a nearly full block, each allocation,
// reallocation and lock failed in turn as the sweep does (sweep.h). Each operation is judged by
// its failure table, with the class's own documented choices: a block that cannot be locked after
// a reallocation is given back (the buffer is then without a block, never with a null text), and
// GetBuffer and SetBufferLength answer null when they could not reserve what was asked.
#include "text/text_buffer.h"

#include "host/fault_sweep/sweep.h"
#include "memory_control.h"
#include "support/text_buffer_inspector.h"
#include "support/text_environment.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <memory>

namespace fault_sweep {
namespace {

using Inspect = TextBufferInspector;

enum class Start { kNoBlock, kShort, kFull };

const char* NameOf(Start start) {
  switch (start) {
    case Start::kNoBlock:
      return "NoBlock";
    case Start::kShort:
      return "Short";
    default:
      return "Full";
  }
}

const std::string kLong300(300, 'L');
// 250 bytes: with its terminator, 5 bytes short of filling a default block.
const std::string kFullText = "first second " + std::string(237, 'x');

void Prepare(TextBuffer& buffer, Start start) {
  switch (start) {
    case Start::kNoBlock:
      buffer.Release(1);
      break;
    case Start::kShort:
      buffer.Assign("ab cd");
      break;
    case Start::kFull:
      buffer.Assign(kFullText.c_str());
      break;
  }
}

struct BufferState {
  std::string text;
  int capacity = 0;
  HGLOBAL memory = nullptr;
  bool blockZero = false;  // every byte of the block is zero

  bool HasBlock() const { return memory != nullptr; }
  // The same text in the same block.
  bool operator==(const BufferState& other) const {
    return text == other.text && capacity == other.capacity && memory == other.memory;
  }
  // The same text and size, in any block: for buffers of different runs.
  bool Like(const BufferState& other) const {
    return text == other.text && capacity == other.capacity && HasBlock() == other.HasBlock();
  }
};

BufferState Observe(const TextBuffer& buffer) {
  BufferState state;
  state.text = buffer.CStr();
  state.capacity = Inspect::Capacity(buffer);
  state.memory = Inspect::Memory(buffer);
  if (state.HasBlock() && Inspect::Data(buffer) != nullptr) {
    std::string block = Inspect::Block(buffer);
    state.blockZero = block.find_first_not_of('\0') == std::string::npos;
  }
  return state;
}

std::string Shown(const BufferState& state) {
  std::string text = state.text.size() > 24 ? state.text.substr(0, 12) + "...(" +
                                                  std::to_string(state.text.size()) + " bytes)"
                                            : state.text;
  return "'" + text + "' " +
         (state.HasBlock() ? "in " + std::to_string(state.capacity) + " bytes"
                           : std::string("without a block"));
}

// A buffer holds one locked block of its capacity with its text ending inside it, or no block
// with the shared empty text, which holds nothing but its zero. Its text is never null.
std::string Invariants(const TextBuffer& buffer, const char* which) {
  int capacity = Inspect::Capacity(buffer);
  HGLOBAL memory = Inspect::Memory(buffer);
  const char* data = Inspect::Data(buffer);
  std::string problems;
  if (TextBuffer::sharedEmptyText[0] != '\0') {
    Note(problems, "the shared empty text was written");
  }
  if (memory == nullptr) {
    if (capacity != 0 || data != TextBuffer::sharedEmptyText) {
      Note(problems, std::string(which) + " without a block is not in the empty state");
    }
    return problems;
  }
  if (data == nullptr) {
    Note(problems, std::string(which) + " has a block but a null text");
    return problems;
  }
  if (capacity <= 0 || platform_test::BlockSize(memory) != static_cast<SIZE_T>(capacity)) {
    Note(problems, std::string(which) + " has a capacity other than its block's size");
    return problems;
  }
  if (platform_test::BlockLockCount(memory) != 1) {
    Note(problems, std::string(which) + "'s block is not locked once");
  }
  if (std::memchr(data, '\0', static_cast<std::size_t>(capacity)) == nullptr) {
    Note(problems, std::string(which) + "'s text does not end inside its block");
  }
  return problems;
}

enum class Address { kNone, kText, kNull, kOther };

struct TextEnding {
  long long result = 0;
  Address address = Address::kNone;
  BufferState buffer;
  bool hasPart = false;
  BufferState part;  // the new buffer an extraction or a constructor made
  std::string invariants;
};

struct Fixtures {
  TextBuffer& longSource;
  TextBuffer& shortSource;
};

using Act = std::function<void(TextBuffer& buffer, Fixtures& fixtures, TextEnding& ending)>;

// How an operation may end when one of its calls fails.
enum class Judge {
  kNone,          // makes no fallible call
  kCoded,         // reports -501 or -502; the buffer as before, or without a block after a lock
  kOperator,      // reports nothing; the buffer as before, or without a block after a lock
  kStorage,       // a refused reservation answers null and changes nothing; a refused shrink
                  // keeps the block and does the rest; a lock failure leaves no block
  kExtraction,    // the source as before; the new buffer as without the failure, or empty
  kSplit,         // SplitFirstWord: split as without the failure, or not split at all
  kFormat,        // the text as without the failure, or cut at the end of the block
  kResource,      // 1 with the string, or 0 with an empty text
  kConstruction,  // the new buffer as without the failure, or empty without a block
};

struct TextOperation {
  std::string name;
  Judge judge;
  Act act;
  int reserves = 0;       // an address it answers gives room for this many bytes
  bool oneStart = false;  // the starting state does not matter: run from one only
};

Act Coded(std::function<int(TextBuffer&, Fixtures&)> call) {
  return [call](TextBuffer& b, Fixtures& f, TextEnding& e) { e.result = call(b, f); };
}

Act Value(std::function<long long(TextBuffer&, Fixtures&)> call) {
  return [call](TextBuffer& b, Fixtures& f, TextEnding& e) { e.result = call(b, f); };
}

Act Plain(std::function<void(TextBuffer&, Fixtures&)> call) {
  return [call](TextBuffer& b, Fixtures& f, TextEnding&) { call(b, f); };
}

Act Pointer(std::function<const char*(TextBuffer&, Fixtures&)> call) {
  return [call](TextBuffer& b, Fixtures& f, TextEnding& e) {
    const char* address = call(b, f);
    e.address = address == nullptr    ? Address::kNull
                : address == b.CStr() ? Address::kText
                                      : Address::kOther;
  };
}

Act Itself(std::function<TextBuffer&(TextBuffer&, Fixtures&)> call) {
  return [call](TextBuffer& b, Fixtures& f, TextEnding& e) {
    e.address = &call(b, f) == &b ? Address::kText : Address::kOther;
  };
}

Act NewBuffer(std::function<TextBuffer(TextBuffer&, Fixtures&)> call) {
  return [call](TextBuffer& b, Fixtures& f, TextEnding& e) {
    TextBuffer part = call(b, f);
    e.hasPart = true;
    e.part = Observe(part);
    Note(e.invariants, Invariants(part, "the new buffer"));
  };
}

void Format(TextBuffer& buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  buffer.FormatV(format, arguments);
  va_end(arguments);
}

std::vector<TextOperation> Operations() {
  using T = TextBuffer;
  using F = Fixtures;
  const char* longText = kLong300.c_str();
  return {
      // Constructors; the destructor ends every run.
      {"ConstructDefault", Judge::kConstruction, NewBuffer([](T&, F&) { return T(); }), 0, true},
      {"ConstructFromText", Judge::kConstruction, NewBuffer([](T&, F&) { return T("abc"); }), 0,
       true},
      {"ConstructFromLongText", Judge::kConstruction,
       NewBuffer([longText](T&, F&) { return T(longText); }), 0, true},
      {"ConstructWithSize100", Judge::kConstruction, NewBuffer([](T&, F&) { return T(100); }), 0,
       true},
      {"ConstructWithSize1000", Judge::kConstruction, NewBuffer([](T&, F&) { return T(1000); }), 0,
       true},
      {"CopyConstruct", Judge::kConstruction,
       NewBuffer([](T& b, F&) { return T(static_cast<const T&>(b)); })},
      // Storage.
      {"Reserve10", Judge::kCoded, Coded([](T& b, F&) { return b.Reserve(10); })},
      {"Reserve300", Judge::kCoded, Coded([](T& b, F&) { return b.Reserve(300); })},
      {"Allocate10", Judge::kCoded, Coded([](T& b, F&) { return b.Allocate(10); })},
      {"Allocate1000", Judge::kCoded, Coded([](T& b, F&) { return b.Allocate(1000); })},
      {"Release0", Judge::kNone, Plain([](T& b, F&) { b.Release(0); })},
      {"Release1", Judge::kNone, Plain([](T& b, F&) { b.Release(1); })},
      {"Resize100", Judge::kCoded, Coded([](T& b, F&) { return b.Resize(100); })},
      {"Resize1000", Judge::kCoded, Coded([](T& b, F&) { return b.Resize(1000); })},
      {"GetBuffer512", Judge::kStorage, Pointer([](T& b, F&) { return b.GetBuffer(512); }), 512},
      {"GetBuffer16", Judge::kStorage, Pointer([](T& b, F&) { return b.GetBuffer(16); }), 16},
      {"ReleaseBufferAll", Judge::kStorage, Plain([](T& b, F&) { b.ReleaseBuffer(-1); })},
      {"ReleaseBufferCut2", Judge::kStorage, Plain([](T& b, F&) { b.ReleaseBuffer(2); })},
      {"SetBufferLength2", Judge::kStorage, Pointer([](T& b, F&) { return b.SetBufferLength(2); }),
       2},
      {"SetBufferLength300", Judge::kStorage,
       Pointer([](T& b, F&) { return b.SetBufferLength(300); }), 300},
      {"SetBufferLengthShrink", Judge::kStorage,
       Pointer([](T& b, F&) { return b.SetBufferLength(-1); })},
      {"Empty", Judge::kNone, Plain([](T& b, F&) { b.Empty(); })},
      {"Nop", Judge::kNone, Plain([](T& b, F&) { b.Nop(); })},
      // Characters, lengths and the resource module.
      {"GetLength", Judge::kNone, Value([](T& b, F&) { return b.GetLength(); })},
      {"Length", Judge::kNone, Value([](T& b, F&) { return b.Length(); })},
      {"TextLength", Judge::kNone, Value([](T& b, F&) { return b.TextLength(); })},
      {"IsEmpty", Judge::kNone, Value([](T& b, F&) { return b.IsEmpty(); })},
      {"GetAt", Judge::kNone, Value([](T& b, F&) { return b.GetAt(1); })},
      {"CharAt", Judge::kNone, Value([](T& b, F&) { return b.CharAt(1); })},
      {"SetAt", Judge::kNone, Value([](T& b, F&) { return b.SetAt(0, 'Z'); })},
      {"ResourceInstance", Judge::kNone, Value([](T& b, F&) {
         b.SetResourceInstance(b.GetResourceInstance());
         return 0;
       })},
      // Assignment and appending.
      {"AssignShort", Judge::kCoded, Coded([](T& b, F&) { return b.Assign("xyz"); })},
      {"AssignLong", Judge::kCoded, Coded([longText](T& b, F&) { return b.Assign(longText); })},
      {"AssignNull", Judge::kCoded, Coded([](T& b, F&) { return b.Assign(nullptr); })},
      {"AssignFromLong", Judge::kCoded,
       Coded([](T& b, F& f) { return b.AssignFrom(static_cast<const T&>(f.longSource)); })},
      {"AssignFromShort", Judge::kCoded,
       Coded([](T& b, F& f) { return b.AssignFrom(f.shortSource); })},
      {"AppendShort", Judge::kCoded, Coded([](T& b, F&) { return b.Append("xyz"); })},
      {"AppendLong", Judge::kCoded, Coded([longText](T& b, F&) { return b.Append(longText); })},
      {"AppendOwnTail", Judge::kCoded,
       Coded([](T& b, F&) { return b.Append(b.CStr() + (b.IsEmpty() ? 0 : 1)); })},
      {"AssignConcat", Judge::kCoded,
       Coded([longText](T& b, F&) { return b.AssignConcat(longText, "x"); })},
      {"AssignConcatOwn", Judge::kCoded,
       Coded([](T& b, F&) { return b.AssignConcat(b.CStr(), "tail"); })},
      {"AssignConcatNulls", Judge::kCoded,
       Coded([](T& b, F&) { return b.AssignConcat(nullptr, nullptr); })},
      {"AssignChar", Judge::kOperator, Itself([](T& b, F&) -> T& { return b.AssignChar('q'); })},
      {"AssignBuffer", Judge::kOperator,
       Itself([](T& b, F& f) -> T& { return b.AssignBuffer(f.longSource); })},
      {"AssignText", Judge::kOperator,
       Itself([longText](T& b, F&) -> T& { return b.AssignText(longText); })},
      {"AssignTextEmpty", Judge::kOperator,
       Itself([](T& b, F&) -> T& { return b.AssignText(""); })},
      {"AppendChar", Judge::kOperator, Itself([](T& b, F&) -> T& { return b.AppendChar('q'); })},
      {"AppendText", Judge::kOperator,
       Itself([longText](T& b, F&) -> T& { return b.AppendText(longText); })},
      {"AppendBuffer", Judge::kOperator,
       Itself([](T& b, F& f) -> T& { return b.AppendBuffer(f.longSource); })},
      {"AppendBufferItself", Judge::kOperator,
       Itself([](T& b, F&) -> T& { return b.AppendBuffer(b); })},
      {"CompareBuffer", Judge::kNone,
       Value([](T& b, F& f) { return b.CompareBuffer(f.shortSource); })},
      {"Compare", Judge::kNone, Value([](T& b, F&) { return b.Compare("ab"); })},
      {"CompareNoCase", Judge::kNone, Value([](T& b, F&) { return b.CompareNoCase("AB"); })},
      // Extraction, search, trimming, case.
      {"Middle", Judge::kExtraction, NewBuffer([](T& b, F&) { return b.Middle(1, 3); })},
      {"MiddleToEnd", Judge::kExtraction, NewBuffer([](T& b, F&) { return b.Middle(0, -1); })},
      {"LeftPart", Judge::kExtraction, NewBuffer([](T& b, F&) { return b.LeftPart(3); })},
      {"RightPart", Judge::kExtraction, NewBuffer([](T& b, F&) { return b.RightPart(3); })},
      {"LeadingRunIn", Judge::kExtraction,
       NewBuffer([](T& b, F&) { return b.LeadingRunIn("abcdefirst"); })},
      {"LeadingRunNotIn", Judge::kExtraction,
       NewBuffer([](T& b, F&) { return b.LeadingRunNotIn(" "); })},
      {"SplitFirstWord", Judge::kSplit, NewBuffer([](T& b, F&) { return b.SplitFirstWord(); })},
      {"ToUpper", Judge::kNone, Pointer([](T& b, F&) { return b.ToUpper(); })},
      {"ToLower", Judge::kNone, Pointer([](T& b, F&) { return b.ToLower(); })},
      {"Reverse", Judge::kNone, Pointer([](T& b, F&) { return b.Reverse(); })},
      {"TrimEnd", Judge::kNone, Plain([](T& b, F&) { b.TrimEnd(); })},
      {"TrimEndChar", Judge::kNone, Plain([](T& b, F&) { b.TrimEndChar('x'); })},
      {"TrimEndSet", Judge::kNone, Plain([](T& b, F&) { b.TrimEndSet("x "); })},
      {"TrimStartSet", Judge::kNone, Plain([](T& b, F&) { b.TrimStartSet("af"); })},
      {"TrimStartChar", Judge::kNone, Plain([](T& b, F&) { b.TrimStartChar('a'); })},
      {"TrimStart", Judge::kNone, Plain([](T& b, F&) { b.TrimStart(); })},
      {"Find", Judge::kNone, Value([](T& b, F&) { return b.Find("cd"); })},
      {"FindChar", Judge::kNone, Value([](T& b, F&) { return b.FindChar('c'); })},
      {"FindBuffer", Judge::kNone, Value([](T& b, F& f) { return b.FindBuffer(f.shortSource); })},
      {"IndexOfChar", Judge::kNone, Value([](T& b, F&) { return b.IndexOfChar('c'); })},
      {"IndexOfBuffer", Judge::kNone,
       Value([](T& b, F& f) { return b.IndexOfBuffer(f.shortSource); })},
      {"FindLast", Judge::kNone, Value([](T& b, F&) { return b.FindLast('c'); })},
      {"FindAny", Judge::kNone, Value([](T& b, F&) { return b.FindAny("dc"); })},
      // Formatting and string resources.
      {"FormatLong", Judge::kFormat,
       Plain([longText](T& b, F&) { Format(b, "%s-%d", longText, 7); })},
      {"FormatNumbers", Judge::kFormat, Plain([](T& b, F&) { Format(b, "%5.2f|%s", 3.25, "ab"); })},
      {"LoadShortString", Judge::kResource,
       Value([](T& b, F&) { return b.LoadFromResource(test_strings::kLength10); })},
      {"LoadLongString", Judge::kResource,
       Value([](T& b, F&) { return b.LoadFromResource(test_strings::kLength600); })},
      {"LoadMissingString", Judge::kResource,
       Value([](T& b, F&) { return b.LoadFromResource(test_strings::kMissing); })},
  };
}

long long FailureCode(const Injection& injection) {
  return injection.call == FaultPoint::GlobalLock ? TB_ERR_LOCK_FAILED : TB_ERR_ALLOC_FAILED;
}

// What is wrong with an ending under a failure, by the operation's failure table.
std::string JudgeFailure(const TextOperation& op, const BufferState& before,
                         const TextEnding& clean, const TextEnding& actual,
                         const Injection& injection) {
  const BufferState& now = actual.buffer;
  bool asBefore = now == before;
  bool lostToLock = injection.call == FaultPoint::GlobalLock && !now.HasBlock();
  bool shrinkRefused = now.text == clean.buffer.text &&
                       (now.capacity == clean.buffer.capacity || now.capacity == before.capacity);
  bool partAsClean = actual.part.Like(clean.part);
  bool partEmpty = !actual.part.HasBlock() && actual.part.text.empty();
  switch (op.judge) {
    case Judge::kNone:
      return "an operation without fallible calls met a failure";
    case Judge::kCoded:
      if (actual.result != FailureCode(injection)) {
        return "result " + std::to_string(actual.result) + ", expected " +
               std::to_string(FailureCode(injection));
      }
      return asBefore || lostToLock ? "" : "the buffer changed: " + Shown(now);
    case Judge::kOperator:
      return asBefore || lostToLock ? "" : "the buffer changed: " + Shown(now);
    case Judge::kStorage:
      if (actual.address == Address::kNull) {
        return asBefore || lostToLock ? "" : "answered null but changed the buffer: " + Shown(now);
      }
      return shrinkRefused || lostToLock ? "" : "the buffer ended as " + Shown(now);
    case Judge::kExtraction:
      if (!asBefore) {
        return "the source changed: " + Shown(now);
      }
      return partAsClean || partEmpty ? "" : "the new buffer is " + Shown(actual.part);
    case Judge::kSplit:
      if (asBefore && partEmpty) {
        return "";  // nothing split off, nothing lost
      }
      if ((shrinkRefused || lostToLock) && partAsClean) {
        return "";
      }
      return "ended as " + Shown(now) + " and " + Shown(actual.part);
    case Judge::kFormat: {
      bool prefix = clean.buffer.text.compare(0, now.text.size(), now.text) == 0;
      bool cutAtEnd = now.text == clean.buffer.text || !now.HasBlock() ||
                      static_cast<int>(now.text.size()) + 1 == now.capacity;
      return (prefix && cutAtEnd) || lostToLock ? "" : "the text ended as " + Shown(now);
    }
    case Judge::kResource:
      if (actual.result == 1 && now.text == clean.buffer.text) {
        return "";
      }
      if (actual.result == 0 && now.text.empty() && (!now.HasBlock() || now.blockZero)) {
        return "";
      }
      return "answered " + std::to_string(actual.result) + " with " + Shown(now);
    case Judge::kConstruction:
      return partAsClean || partEmpty ? "" : "the new buffer is " + Shown(actual.part);
  }
  return "";
}

// With `reallocationsRefused`, every GlobalReAlloc fails from the start of the operation on, so
// that the lock failures swept include the locks of blocks whose reallocation was refused.
SweepCase TextSweepCase(const TextOperation& op, Start start, bool reallocationsRefused) {
  auto clean = std::make_shared<TextEnding>();
  return {
      std::string(NameOf(start)) + (reallocationsRefused ? "/ReallocationsRefused/" : "/") +
          op.name,
      [op, start, reallocationsRefused, clean](FaultWindow& window, const Injection* injection) {
        StringModule module;
        TextBuffer longSource(kLong300.c_str());
        TextBuffer shortSource("xyz");
        Fixtures fixtures{longSource, shortSource};
        TextEnding ending;
        BufferState before;
        {
          TextBuffer buffer;
          Prepare(buffer, start);
          buffer.SetResourceInstance(module.Handle());
          before = Observe(buffer);

          window.Open();
          if (reallocationsRefused) {
            Arm({FaultPoint::GlobalReAlloc, 1, true, 0});
          }
          op.act(buffer, fixtures, ending);
          window.Close();

          ending.buffer = Observe(buffer);
          Note(ending.invariants, Invariants(buffer, "the buffer"));
        }
        std::string problems = ending.invariants;
        if (ending.address == Address::kOther) {
          Note(problems, "answered an address other than the text's");
        }
        if (op.reserves > 0 && ending.address == Address::kText &&
            ending.buffer.capacity < op.reserves) {
          Note(problems, "answered the text's address with room for only " +
                             std::to_string(ending.buffer.capacity) + " of " +
                             std::to_string(op.reserves) + " bytes");
        }
        if (injection == nullptr) {
          *clean = ending;
        } else {
          Note(problems, JudgeFailure(op, before, *clean, ending, *injection));
        }
        return problems;
      },
      reallocationsRefused ? std::vector<FaultPoint>{FaultPoint::GlobalReAlloc}
                           : std::vector<FaultPoint>{}};
}

TEST(FaultSweep, TextBuffer) {
  std::vector<SweepCase> cases;
  for (const TextOperation& op : Operations()) {
    for (Start start : {Start::kNoBlock, Start::kShort, Start::kFull}) {
      if (op.oneStart && start != Start::kShort) {
        continue;
      }
      cases.push_back(TextSweepCase(op, start, false));
      if (start != Start::kNoBlock) {
        cases.push_back(TextSweepCase(op, start, true));
      }
    }
  }
  SweepTotals totals = RunSweep(cases);
  PrintTotals("text buffer", totals);
  EXPECT_GT(totals.points, 0u);
}

}  // namespace
}  // namespace fault_sweep
