// Fuzzes sequences of TextBuffer operations on three buffers against the reference model of
// text_buffer_model.h, with the host's memory calls failing where the input plans it.
//
// After every operation each buffer's capacity, whether it holds a block, and every byte of its
// block that the model knows are compared, with the stand-in's own record of the block (its size
// and a single lock), and the number of live blocks; every result (codes, indexes, characters,
// returned addresses, new buffers with their blocks) is compared too. AddressSanitizer reports any
// byte read or written outside a block or a text given.
//
// Input: a sequence of operations, each an operation byte and its operands (buffer numbers,
// sizes, indexes, characters, texts). A text operand is null, a short text from the input, or the
// text of one of the buffers from an offset in it (so also the buffer's own text).
#include "text/text_buffer.h"

#include "fuzz/fuzz_input.h"
#include "fuzz/text_buffer_model.h"
#include "memory_control.h"
#include "support/text_buffer_inspector.h"
#include "text_control.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Inspect = TextBufferInspector;
using platform_test::FaultPoint;

// Operations pick slots below this number, so real_ and model_ both have this size and share one
// index.
constexpr int kBuffers = 3;
// Bounds the work of one input; the loop in LLVMFuzzerTestOneInput stops earlier when the input
// runs out.
constexpr int kMostOperations = 64;
// Appending a buffer to itself doubles its text: texts stay below this, so that a run stays fast.
constexpr std::size_t kLongestText = 1024;

// Aborting makes the fuzzer keep the input as a crash. It does not return, so code after a failed
// check may rely on the check having held. Inside Run it is distinct from platform_test::Fail,
// which plans failures of memory calls.
[[noreturn]] void Fail(int operation, const char* what) {
  std::fprintf(stderr, "TextBuffer operation %d: %s\n", operation, what);
  std::abort();
}

// A text operand as the library gets it, and as the model sees it.
struct TextOperand {
  // Null for a null operand, otherwise an address in `storage` or in a live buffer's text. In the
  // latter case it holds only until that buffer is changed or replaced.
  const char* pointer = nullptr;
  // A copy of the bytes taken when the operand is read, so the model still has them after the real
  // operation has overwritten its own text.
  model::Text text;
  int owner = -1;  // the buffer whose text it is, or -1
  // Owns a heap copy of exactly the text and its zero. Moving the operand leaves the heap block
  // where it is, so `pointer` stays valid.
  std::unique_ptr<char[]> storage;
};

// Keeps the real buffers and their models side by side. Step applies one operation to both with
// the same operands, and CheckAll then compares them, so a change made to only one side shows up
// as a failure in that same step.
class Run {
 public:
  // The real buffers start from a null text, not from the default constructor, which case 0 models
  // as reserving 256 bytes. They must match default-constructed model buffers, because the first
  // CheckAll compares all three slots, touched or not.
  explicit Run(FuzzInput& input) : input_(input) {
    for (auto& buffer : real_) {
      buffer = std::make_unique<TextBuffer>(static_cast<const char*>(nullptr));
    }
  }

  // The low six bits of the first byte choose the operation and the top two the buffer: 0xC5 gives
  // operation 5 on slot 3 % 3 = 0. Operands are read before the real call, and skipped operations
  // and unassigned codes still end in CheckAll.
  void Step(int number) {
    operation_ = number;
    unsigned code = input_.Byte();
    int slot = static_cast<int>(code >> 6) % kBuffers;  // the top bits pick the buffer
    TextBuffer& real = *real_[slot];
    model::Buffer& expected = model_[slot];
    switch (code & 63) {
      case 0: {  // the constructors; the new buffer replaces the old one once it is built
        unsigned form = input_.Below(4);
        std::unique_ptr<TextBuffer> built;
        model::Buffer modelled;
        if (form == 0) {
          built = std::make_unique<TextBuffer>();
          modelled.Reserve(system_, 256);
        } else if (form == 1) {
          // Target -1 matches no owner, so the text is not marked as lying in the target's own
          // block, even when it comes from the buffer about to be replaced.
          TextOperand text = ReadText(-1);
          built = std::make_unique<TextBuffer>(text.pointer);
          modelled.Assign(system_, text.text);
        } else if (form == 2) {
          // The source may be the slot being replaced; its old buffer is still alive while the
          // copy is built.
          int source = OtherSlot();
          built = std::make_unique<TextBuffer>(*real_[source]);
          modelled = model::CopyOf(system_, model_[source].TextOf());
        } else {
          int size = ReadSize();
          built = std::make_unique<TextBuffer>(size);
          modelled.Allocate(system_, size);
        }
        // Destroys the old buffer only now, since the new one may have been built from its text.
        // The old block must be gone before CheckAll counts the live ones.
        real_[slot] = std::move(built);
        model_[slot] = modelled;
        break;
      }
      case 1: {
        int size = ReadSize();
        Expect(real.Reserve(size) == expected.Reserve(system_, size), "Reserve's result");
        break;
      }
      case 2: {  // only on a buffer without a block: Allocate does not free an earlier one
        int size = ReadSize();
        // The size is already read, so the input is consumed alike whether or not the call is
        // made.
        if (!expected.HasBlock()) {
          Expect(real.Allocate(size) == expected.Allocate(system_, size), "Allocate's result");
        }
        break;
      }
      case 3: {
        TextOperand text = ReadText(slot);
        Expect(real.Assign(text.pointer) == expected.Assign(system_, text.text), "Assign's result");
        break;
      }
      case 4:
      case 5: {
        int source = OtherSlot();
        // Copied first because the source can be the target itself, whose model is about to
        // change.
        std::string text = model_[source].TextOf();
        // The cast selects the overload for a const buffer; both overloads must give the one
        // result the model predicts.
        int result = (code & 63) == 4
                         ? real.AssignFrom(static_cast<const TextBuffer&>(*real_[source]))
                         : real.AssignFrom(*real_[source]);
        Expect(result == expected.AssignFrom(system_, text), "AssignFrom's result");
        break;
      }
      case 6: {
        int mode = static_cast<int>(input_.Below(3));
        real.Release(mode);
        expected.Release(mode);
        break;
      }
      case 7: {
        int size = ReadSize();
        Expect(real.Resize(size) == expected.Resize(system_, size), "Resize's result");
        break;
      }
      case 8: {
        TextOperand text = ReadText(slot);
        // The operand has been consumed by now, so skipping the call leaves both sides unchanged
        // and the input in step.
        if (TooLong(expected, text.text.bytes)) {
          break;
        }
        Expect(real.Append(text.pointer) == expected.Append(system_, text.text), "Append's result");
        break;
      }
      case 9: {
        TextOperand first = ReadText(slot);
        TextOperand second = ReadText(slot);
        // Only the two operands count towards the limit, not the target's present text. Both may
        // point into the target's own text.
        if (TooLong(first.text.bytes, second.text.bytes)) {
          break;
        }
        int result = real.AssignConcat(first.pointer, second.pointer);
        Expect(result == expected.AssignConcat(system_, first.text, second.text),
               "AssignConcat's result");
        break;
      }
      case 10:
      case 11: {
        int index = ReadIndex();
        char want = expected.GetAt(system_, index);
        Expect(((code & 63) == 10 ? real.GetAt(index) : real.CharAt(index)) == want, "GetAt");
        break;
      }
      case 12: {
        int index = ReadIndex();
        char ch = static_cast<char>(input_.Byte());
        // Zero is expected for any index, also one out of range; whether a character was stored is
        // left to CheckAll.
        Expect(real.SetAt(index, ch) == 0, "SetAt's result");
        expected.SetAt(system_, index, ch);
        break;
      }
      case 13: {
        int start = ReadIndex();
        int count = ReadIndex();
        CheckPart(real.Middle(start, count), model::Middle(system_, expected, start, count));
        break;
      }
      case 14: {  // a write through GetBuffer, ended by ReleaseBuffer
        int size = ReadSize();
        std::string text = input_.ShortText(255);
        int length = ReadIndex();
        char* area = real.GetBuffer(size);
        bool granted = expected.GetBuffer(system_, size);
        // The model decides whether the request succeeds: the address must then be the buffer's
        // own data, otherwise null.
        Expect(area == (granted ? Inspect::Data(real) : nullptr), "GetBuffer's address");
        // With size 0 there is no room even for the terminator, and size - 1 would be negative.
        // With size 10 a text of 20 bytes is cut to 9, which with its zero fills exactly the 10
        // bytes asked for.
        if (area != nullptr && size > 0) {
          text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1)));
          std::memcpy(area, text.c_str(), text.size() + 1);
          expected.WriteText(0, text);
        }
        // Called even when GetBuffer gave null, and with a length unrelated to the text just
        // written, so negative and oversized lengths are tried too.
        real.ReleaseBuffer(length);
        expected.ReleaseBuffer(system_, length);
        break;
      }
      case 15: {
        int length = ReadIndex();
        real.ReleaseBuffer(length);
        expected.ReleaseBuffer(system_, length);
        break;
      }
      case 16: {
        int length = input_.Below(2) == 0 ? ReadIndex() : ReadSize();
        char* address = real.SetBufferLength(length);
        bool granted = expected.SetBufferLength(system_, length);
        Expect(address == (granted ? Inspect::Data(real) : nullptr), "SetBufferLength's address");
        break;
      }
      case 17: {
        int count = ReadIndex();
        CheckPart(real.LeftPart(count), model::LeftPart(system_, expected, count));
        break;
      }
      case 18: {
        int count = ReadIndex();
        CheckPart(real.RightPart(count), model::RightPart(system_, expected, count));
        break;
      }
      case 19: {
        char ch = static_cast<char>(input_.Byte());
        // Comparing addresses checks that the call returns the buffer itself and not a copy.
        Expect(&real.AssignChar(ch) == &real, "AssignChar's buffer");
        model::Text text;
        // A zero character stands for the empty text, not for a string of one zero byte.
        text.bytes = ch == 0 ? "" : std::string(1, ch);
        expected.Assign(system_, text);
        break;
      }
      case 20: {
        int source = OtherSlot();
        Expect(&real.AssignBuffer(*real_[source]) == &real, "AssignBuffer's buffer");
        // The model leaves the target alone when the source is the same buffer or when neither
        // holds a block. AssignFrom in cases 4 and 5 is passed to the model without this
        // condition.
        if (source != slot && (expected.HasBlock() || model_[source].HasBlock())) {
          expected.AssignFrom(system_, model_[source].TextOf());
        }
        break;
      }
      case 21: {
        TextOperand text = ReadText(slot);
        Expect(&real.AssignText(text.pointer) == &real, "AssignText's buffer");
        expected.AssignText(system_, text.text);
        break;
      }
      case 22: {
        char ch = static_cast<char>(input_.Byte());
        Expect(&real.AppendChar(ch) == &real, "AppendChar's buffer");
        model::Text text;
        text.bytes = ch == 0 ? "" : std::string(1, ch);
        expected.Append(system_, text);
        break;
      }
      case 23: {
        TextOperand text = ReadText(slot);
        if (TooLong(expected, text.text.bytes)) {
          break;
        }
        Expect(&real.AppendText(text.pointer) == &real, "AppendText's buffer");
        expected.Append(system_, text.text);
        break;
      }
      case 24: {
        int source = OtherSlot();
        model::Text text;
        // A snapshot, so that appending a buffer to itself adds the text it had before the call.
        text.bytes = model_[source].TextOf();
        if (TooLong(expected, text.bytes)) {
          break;
        }
        Expect(&real.AppendBuffer(*real_[source]) == &real, "AppendBuffer's buffer");
        expected.Append(system_, text);
        break;
      }
      case 25: {
        int other = OtherSlot();
        // The exact value must agree, not just its sign.
        Expect(real.CompareBuffer(*real_[other]) ==
                   model::Compare(expected.TextOf(), model_[other].TextOf(), false),
               "CompareBuffer");
        break;
      }
      case 26:
      case 27: {
        TextOperand text = ReadText(slot);
        bool fold = (code & 63) == 27;
        int result = fold ? real.CompareNoCase(text.pointer) : real.Compare(text.pointer);
        Expect(result == model::Compare(expected.TextOf(), text.text.bytes, fold), "Compare");
        break;
      }
      case 28:
      case 29: {
        TextOperand set = ReadText(slot);
        std::string text = expected.TextOf();
        bool in = (code & 63) == 28;
        std::size_t run = 0;
        // A null set gives an empty run for LeadingRunIn and the whole text for LeadingRunNotIn.
        if (set.text.null) {
          run = in ? 0 : text.size();
        } else {
          // The position of the first character that ends the run is the run's length: "aab" with
          // set "a" gives 2 for the run in the set and 0 for the run outside it. When nothing ends
          // the run, it is the whole text.
          run = in ? text.find_first_not_of(set.text.bytes) : text.find_first_of(set.text.bytes);
          run = run == std::string::npos ? text.size() : run;
        }
        model::Buffer part = model::LeftPart(system_, expected, static_cast<int>(run));
        if (in) {
          CheckPart(real.LeadingRunIn(set.pointer), part);
        } else {
          CheckPart(real.LeadingRunNotIn(set.pointer), part);
        }
        break;
      }
      case 30:
      case 31: {
        bool upper = (code & 63) == 30;
        char* address = upper ? real.ToUpper() : real.ToLower();
        Expect(address == Inspect::Data(real), "the case conversion's address");
        expected.MapText(upper ? Upper : Lower);
        break;
      }
      case 32:
        Expect(real.Reverse() == Inspect::Data(real), "Reverse's address");
        expected.ReverseText();
        break;
      case 33:
        real.TrimEnd();
        expected.TrimEndWhere(
            [](unsigned char c, const std::string&) { return model::IsWhiteSpace(c); }, "");
        break;
      case 34: {
        char ch = static_cast<char>(input_.Byte());
        real.TrimEndChar(ch);
        if (ch != 0) {  // a zero matches nothing
          expected.TrimEndWhere(
              [](unsigned char c, const std::string& set) {
                // The predicate gets its character unsigned, while char may be signed: without the
                // cast, 0xE9 would be compared as 233 against -23 and not match.
                return c == static_cast<unsigned char>(set[0]);
              },
              std::string(1, ch));
        }
        break;
      }
      case 35: {
        TextOperand set = ReadText(slot);
        real.TrimEndSet(set.pointer);
        // A null set has empty bytes here, so no character matches and nothing is trimmed.
        expected.TrimEndWhere(
            [](unsigned char c, const std::string& members) {
              return members.find(static_cast<char>(c)) != std::string::npos;
            },
            set.text.bytes);
        break;
      }
      case 36: {
        TextOperand set = ReadText(slot);
        std::string text = expected.TextOf();
        real.TrimStartSet(set.pointer);
        // A null or empty set skips nothing; a text made up wholly of set characters is skipped to
        // its end. For "xxa" with set "x" the result is 2.
        std::size_t skipped = set.text.bytes.empty() ? 0 : text.find_first_not_of(set.text.bytes);
        expected.TrimStartRun(
            static_cast<int>(skipped == std::string::npos ? text.size() : skipped));
        break;
      }
      case 37: {
        char ch = static_cast<char>(input_.Byte());
        std::string text = expected.TextOf();
        real.TrimStartChar(ch);
        std::size_t skipped = 0;
        while (ch != 0 && skipped < text.size() && text[skipped] == ch) {
          ++skipped;
        }
        expected.TrimStartRun(static_cast<int>(skipped));
        break;
      }
      case 38: {
        std::string text = expected.TextOf();
        real.TrimStart();
        std::size_t skipped = 0;
        while (skipped < text.size() &&
               model::IsWhiteSpace(static_cast<unsigned char>(text[skipped]))) {
          ++skipped;
        }
        expected.TrimStartRun(static_cast<int>(skipped));
        break;
      }
      case 39:
        CheckPart(real.SplitFirstWord(), model::SplitFirstWord(system_, expected));
        break;
      case 40: {
        TextOperand text = ReadText(slot);
        std::string own = expected.TextOf();
        int want = -1;
        // An empty text on either side means not found. Without this test std::string::find would
        // report an empty text at index 0.
        if (!text.text.bytes.empty() && !own.empty()) {
          std::size_t found = own.find(text.text.bytes);
          want = found == std::string::npos ? -1 : static_cast<int>(found);
        }
        Expect(real.Find(text.pointer) == want, "Find");
        break;
      }
      case 41:
      case 42:
      case 43: {
        char ch = static_cast<char>(input_.Byte());
        std::string own = expected.TextOf();
        // Searching for zero finds the terminator, so "abc" gives 3, but an empty text gives -1.
        int first = own.empty() ? -1 : ch == 0 ? static_cast<int>(own.size()) : Found(own.find(ch));
        // Unlike the forward search, looking for zero in an empty text gives 0 here.
        int last = ch == 0 ? static_cast<int>(own.size()) : Found(own.rfind(ch));
        if ((code & 63) == 41) {
          Expect(real.FindChar(ch) == first, "FindChar");
        } else if ((code & 63) == 42) {
          Expect(real.IndexOfChar(ch) == first, "IndexOfChar");
        } else {
          Expect(real.FindLast(ch) == last, "FindLast");
        }
        break;
      }
      case 44:
      case 45: {
        int other = OtherSlot();
        std::string own = expected.TextOf();
        std::string sought = model_[other].TextOf();
        int want = own.empty() || sought.empty() ? -1 : Found(own.find(sought));
        int result =
            (code & 63) == 44 ? real.FindBuffer(*real_[other]) : real.IndexOfBuffer(*real_[other]);
        Expect(result == want, "FindBuffer");
        break;
      }
      case 46: {
        TextOperand set = ReadText(slot);
        std::string own = expected.TextOf();
        int want = set.text.bytes.empty() ? -1 : Found(own.find_first_of(set.text.bytes));
        Expect(real.FindAny(set.pointer) == want, "FindAny");
        break;
      }
      case 47:
        real.Empty();
        // Empty is held to the same outcome as Release with mode 0.
        expected.Release(0);
        break;
      case 48:
        real.Nop();
        break;
      case 49: {  // plans a failure of the memory calls from here on
        unsigned kind = input_.Below(3);
        unsigned nth = 1 + input_.Below(4);
        bool fromThenOn = input_.Below(2) == 1;
        // The same number serves as the FaultPoint and as the index into system_.plans, so the
        // enumerators' values must keep matching that array.
        auto call = static_cast<FaultPoint>(kind);
        // The real calls and the model get the same plan, which makes both fail at the same call.
        // It is not undone at the end of the step, so it can strike in a later operation.
        platform_test::Fail(call, nth, fromThenOn);
        system_.plans[kind] = model::Plan{nth, fromThenOn};
        break;
      }
      case 50:
        ClearFailures();
        break;
      case 51: {
        unsigned codePage = input_.Below(2) == 0 ? 1252 : 932;
        // 932 is a double-byte code page and 1252 a single-byte one. The platform and the model
        // must switch together, or their results could part.
        platform_test::SetAnsiCodePage(codePage);
        system_.codePage = codePage;
        break;
      }
      default:
        break;
    }
    // Also runs after operations that were skipped or did nothing.
    CheckAll();
  }

  // Failures are cleared first, so that destroying the buffers runs without planned faults. With
  // all buffers gone, a remaining block is a leak. The code page is put back because the next
  // input runs in the same process.
  void Finish() {
    ClearFailures();
    for (auto& buffer : real_) {
      buffer.reset();
    }
    if (platform_test::LiveBlocks() != 0) {
      Fail(operation_, "a block is left behind after the buffers are destroyed");
    }
    platform_test::SetAnsiCodePage(1252);
  }

 private:
  // Changes only the ASCII letters, 'a' (97) to 'A' (65); other bytes stay as they are under
  // either code page.
  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
  static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

  // A total of exactly 1024 still passes: a text of 512 may be appended to itself once, and the
  // next doubling, to 2048, is skipped.
  static bool TooLong(const std::string& first, const std::string& second) {
    return first.size() + second.size() > kLongestText;
  }
  static bool TooLong(const model::Buffer& buffer, const std::string& added) {
    return TooLong(buffer.TextOf(), added);
  }

  static int Found(std::size_t at) { return at == std::string::npos ? -1 : static_cast<int>(at); }

  void Expect(bool holds, const char* what) const {
    if (!holds) {
      Fail(operation_, what);
    }
  }

  void ClearFailures() {
    for (FaultPoint call :
         {FaultPoint::GlobalAlloc, FaultPoint::GlobalReAlloc, FaultPoint::GlobalLock}) {
      // A count of 0 cancels the plan for that call; the model's plans are reset along with it to
      // keep both sides alike.
      platform_test::Fail(call, 0);
    }
    for (auto& plan : system_.plans) {
      plan = model::Plan{};
    }
  }

  // May return the slot being operated on, which is how operations of a buffer with itself arise.
  int OtherSlot() { return static_cast<int>(input_.Below(kBuffers)); }

  // Sizes: small ones around the block sizes, and ones the system or Reserve refuses.
  int ReadSize() {
    // Once the input has run out, Below gives 0 and the size is -1.
    switch (input_.Below(8)) {
      case 0:
        return -1;
      case 1:
        return 0;
      case 2:
        return input_.Byte();
      case 3:
        // Gives 128 to 383, on both sides of 256, the size the default constructor is modelled
        // with.
        return 256 + input_.Byte() - 128;
      case 4:
        return static_cast<int>(input_.Bits(2) % 4096);
      case 5:
        return 0x40000000 + input_.Byte();
      case 6:
        // Counts down from the largest int, since adding to it would overflow.
        return 0x7FFFFFFF - input_.Byte();
      default:
        return -2 - input_.Byte();
    }
  }

  // Indexes, counts and lengths: mostly inside short texts, and the ends of the int range.
  int ReadIndex() {
    switch (input_.Below(6)) {
      case 0:
        return -1;
      case 1:
      case 2:
        // Two of the six choices lead here, which favours 0 to 63.
        return input_.Below(64);
      case 3:
        return -static_cast<int>(input_.Byte()) - 2;
      case 4:
        // The smallest int is written as a subtraction because 0x80000000 does not fit a signed
        // 32-bit int.
        return input_.Below(2) == 0 ? 0x7FFFFFFF : -0x7FFFFFFF - 1;
      default:
        return static_cast<int>(input_.Bits(2));
    }
  }

  // A text operand for an operation on buffer `target`.
  TextOperand ReadText(int target) {
    TextOperand operand;
    unsigned choice = input_.Byte();
    switch (choice % 4) {
      case 0:
        operand.text.null = true;
        break;
      case 1:
      case 2: {
        operand.text.bytes = input_.ShortText(48);
        // Allocated at the exact size, so that a read just past the terminating zero leaves the
        // block and AddressSanitizer can see it.
        operand.storage.reset(new char[operand.text.bytes.size() + 1]);
        std::memcpy(operand.storage.get(), operand.text.bytes.c_str(),
                    operand.text.bytes.size() + 1);
        operand.pointer = operand.storage.get();
        break;
      }
      default: {
        int owner = static_cast<int>(choice >> 2) % kBuffers;
        std::string text = model_[owner].TextOf();
        // The added 1 lets the offset reach the terminator, which gives an empty text. Below draws
        // on one byte, so in longer texts the offset goes no further than 255.
        int offset = static_cast<int>(input_.Below(static_cast<unsigned>(text.size()) + 1));
        operand.owner = owner;
        // The offset comes from the model's text, so it is in range only because the last CheckAll
        // found the real text equal to it.
        operand.pointer = real_[owner]->CStr() + offset;
        operand.text.bytes = text.substr(static_cast<std::size_t>(offset));
        operand.text.offset = offset;
        // Set only when the text lies in the block of the buffer being changed, where the
        // operation may move or overwrite its own operand.
        operand.text.inOwnBlock = owner == target && model_[owner].HasBlock();
        break;
      }
    }
    return operand;
  }

  // The order matters: capacity and the presence of a block are settled before the handle is used,
  // and the handle and address are known to be non-null before the block is read.
  void CheckBuffer(const TextBuffer& real, const model::Buffer& expected, const char* which) const {
    int capacity = Inspect::Capacity(real);
    if (capacity != expected.Capacity()) {
      std::fprintf(stderr, "%s: capacity %d, the model's %d\n", which, capacity,
                   expected.Capacity());
      Fail(operation_, "the capacity differs from the model's");
    }
    if (!expected.HasBlock()) {
      Expect(Inspect::HasNoBlock(real), "a buffer the model has without a block holds one");
      // Without a block there are no bytes to compare, and the length checks below are skipped as
      // well.
      return;
    }
    HGLOBAL memory = Inspect::Memory(real);
    Expect(memory != nullptr && Inspect::Data(real) != nullptr,
           "a block without handle or address");
    Expect(platform_test::BlockSize(memory) == static_cast<SIZE_T>(capacity),
           "the block's size is not the capacity");
    Expect(platform_test::BlockLockCount(memory) == 1, "the block is not locked exactly once");
    const char* data = Inspect::Data(real);
    const std::vector<int>& bytes = expected.Bytes();
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      // Bytes the model cannot predict are passed over. The cast keeps bytes above 127 from
      // turning negative where char is signed.
      if (bytes[at] != model::kUnknown && static_cast<unsigned char>(data[at]) != bytes[at]) {
        std::fprintf(stderr,
                     "%s: byte %zu is 0x%02X, the model's 0x%02X; text \"%s\", model \"%s\"\n",
                     which, at, static_cast<unsigned char>(data[at]), bytes[at], real.CStr(),
                     expected.TextOf().c_str());
        Fail(operation_, "the block differs from the model's");
      }
    }
    int length = expected.Length();
    // Three ways of asking for the length must agree with the model and with each other.
    Expect(real.GetLength() == length && real.Length() == length && real.TextLength() == length,
           "the length");
    Expect(real.IsEmpty() == (length == 0 ? 1 : 0), "IsEmpty");
  }

  // Takes the new buffer by value, so it is destroyed within the calling statement and its block
  // is gone before CheckAll counts the live ones.
  void CheckPart(TextBuffer part, const model::Buffer& expected) {
    CheckBuffer(part, expected, "the new buffer");
    Expect(part.GetResourceInstance() == nullptr, "a new buffer's module is not 0");
  }

  // Looks at all three slots, not just the one operated on, to catch an operation that disturbs
  // another buffer.
  void CheckAll() const {
    unsigned blocks = 0;
    for (int i = 0; i < kBuffers; ++i) {
      CheckBuffer(*real_[i], model_[i], "a buffer");
      blocks += model_[i].HasBlock() ? 1 : 0;
    }
    // This text is shared between buffers, so a stray write to it would affect more than the one
    // that made it.
    Expect(TextBuffer::sharedEmptyText[0] == '\0', "the shared empty text is not empty");
    // Matching totals rule out both a leaked block and one freed while a buffer still counts on
    // it.
    Expect(platform_test::LiveBlocks() == blocks, "live blocks differ from the buffers' blocks");
  }

  FuzzInput& input_;
  std::unique_ptr<TextBuffer> real_[kBuffers];
  model::Buffer model_[kBuffers];
  // The model's counterpart of the platform's state: its failure plans and code page, changed
  // wherever the platform's are.
  model::System system_;
  int operation_ = 0;
};

}  // namespace

// The reset keeps state from an earlier input out of this one. Each step takes at least one byte,
// so the loop ends; a step that runs out of input midway finishes on zeros.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform_test::Reset();
  FuzzInput input(data, size);
  Run run(input);
  for (int operation = 0; operation < kMostOperations && !input.AtEnd(); ++operation) {
    run.Step(operation);
  }
  run.Finish();
  return 0;
}
