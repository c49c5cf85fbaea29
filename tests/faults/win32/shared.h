// What the fault driver and the injected DLL share: a named mapping per process of the program,
// made by the driver before it loads the DLL. The same layout on i686 and x86_64 (the x86_64
// driver also runs the i686 program): fixed-size fields only.
#pragma once

#include <cstdint>

#include "tests/faults/win32/calls.h"

namespace faults {

// The mapping's name: this with the program's process id in decimal appended.
constexpr wchar_t kSharedNamePrefix[] = L"Local\\fennrake-faults-";
constexpr std::uint32_t kSharedVersion = 4;

// Where the program is, for counting: the injector moves on at each EndPaint, the driver sets
// kClosing before it closes the window.
enum Stage : std::int32_t {
  kToFirstPaint,   // start-up, up to the end of the first paint
  kToSecondPaint,  // after it, up to the end of the second
  kRunning,        // after the second paint
  kClosing,        // from the close on
  kStageCount
};

inline const char* StageName(int stage) {
  static const char* const kNames[kStageCount] = {"to first paint", "to second paint",
                                                  "after second paint", "during close"};
  return stage >= 0 && stage < kStageCount ? kNames[stage] : "?";
}

struct Fault {
  std::int32_t call = -1;  // a Call, or -1: none
  // Fails call number `nth` (from 1) of the process, or for the second fault, counted from the
  // moment the first fault fired.
  std::int32_t nth = 0;
};

constexpr int kMaxUnknownImports = 48;
constexpr int kSequenceLength = 16384;
constexpr int kNameLength = 40;

struct Shared {
  std::uint32_t version;
  std::uint32_t call_count;  // kCallCount of the driver, checked by the DLL
  // Set by the driver.
  Fault faults[2];
  volatile std::int32_t stage;
  // Set by the DLL.
  volatile std::int32_t attached;  // its table is in place
  volatile std::int32_t patched;   // import slots replaced
  volatile std::int32_t paints;    // EndPaint calls
  // Stage + 1 at which each fault fired; 0: it has not.
  volatile std::int32_t fired[2];
  // Calls per stage and call.
  volatile std::int32_t counts[kStageCount][kCallCount];
  // Calls made from the first fault on, up to and including the first MessageBoxW after it: the
  // way from the fault to its box.
  volatile std::int32_t to_box[kCallCount];
  volatile std::int32_t to_box_open;
  // Calls of the process before its first GetFileAttributesW, the marker file's test: where
  // the marker cases part from the run without one.
  volatile std::int32_t marker_tested;
  volatile std::int32_t before_marker_test[kCallCount];
  volatile std::int32_t boxes;        // MessageBoxW calls
  volatile std::int32_t boxes_shown;  // ... that returned an answer
  // The first calls of the process in order, by Call.
  volatile std::int32_t sequence_length;
  std::int16_t sequence[kSequenceLength];
  // Functions the program imports that the table does not know, left alone.
  std::int32_t unknown_count;
  char unknown[kMaxUnknownImports][kNameLength];
};

}  // namespace faults
