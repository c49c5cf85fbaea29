// fault-inject.dll: loaded into the program before it runs (tests/faults/win32/driver.cpp does
// that); counts the program's calls per stage and fails the ones the driver names.
//
// On attach it replaces the executable's import slots of every call in the table (calls.h) with
// a wrapper of the same signature and calling convention, and hands out the wrappers for what
// the program resolves through GetProcAddress. The driver's requests and the counts live in the
// mapping of shared.h; without that mapping the DLL does nothing.
#include <windows.h>
#include <objbase.h>
#include <oleacc.h>
#include <oleauto.h>
#include <uxtheme.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "tests/faults/win32/shared.h"

// The wrappers' types come from the declarations; their dllimport and the like do not matter.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace faults {
namespace {

Shared* g_shared = nullptr;
LONG g_calls[kCallCount];       // calls of the process so far
LONG g_since_first[kCallCount];  // ... since the first fault fired

template <class T, class... Rest>
T First(T first, Rest...) {
  return first;
}

LONG* Counter(volatile std::int32_t* value) {
  return reinterpret_cast<LONG*>(const_cast<std::int32_t*>(value));
}

// Counts the call; true when this one is to fail.
bool Count(Call call, bool can_fail) {
  Shared* s = g_shared;
  if (!s) return false;
  int stage = s->stage;
  if (stage < 0 || stage >= kStageCount) stage = kClosing;
  if (call == kCall_GetFileAttributesW && !s->marker_tested) {
    for (int i = 0; i < kCallCount; ++i) s->before_marker_test[i] = g_calls[i];
    s->marker_tested = 1;
  }
  InterlockedIncrement(Counter(&s->counts[stage][call]));
  LONG nth = InterlockedIncrement(&g_calls[call]);
  LONG at = InterlockedIncrement(Counter(&s->sequence_length)) - 1;
  if (at < kSequenceLength) s->sequence[at] = std::int16_t(call);
  if (!s->fired[0]) {
    if (!can_fail || s->faults[0].call != call || s->faults[0].nth != nth) return false;
    s->fired[0] = stage + 1;
    s->to_box_open = 1;
    return true;
  }
  LONG since = InterlockedIncrement(&g_since_first[call]);
  if (s->to_box_open) InterlockedIncrement(Counter(&s->to_box[call]));
  if (!can_fail || s->fired[1] || s->faults[1].call != call || s->faults[1].nth != since)
    return false;
  s->fired[1] = stage + 1;
  return true;
}

void SetFailureError(DWORD error) {
  if (error == kErrno)
    errno = ENOMEM;
  else if (error != kKeepError)
    SetLastError(error);
}

// What each call returns when it fails, and the last error it leaves.
template <Call>
struct Failure;
#define FAULT_FAILURE(group, dll, name, failure, error)               \
  template <>                                                          \
  struct Failure<kCall_##name> {                                       \
    static constexpr bool kFails = true;                               \
    static constexpr DWORD kError = error;                             \
    template <class... Args>                                           \
    static auto Value([[maybe_unused]] Args... args) { return failure; } \
  };
#define FAULT_NO_FAILURE(group, dll, name)  \
  template <>                               \
  struct Failure<kCall_##name> {            \
    static constexpr bool kFails = false;   \
    static constexpr DWORD kError = kKeepError; \
    template <class... Args>                \
    static int Value(Args...) { return 0; } \
  };
FAULT_CALLS(FAULT_FAILURE, FAULT_NO_FAILURE)
#undef FAULT_FAILURE
#undef FAULT_NO_FAILURE

// Which calls of a function the table's row is about: all, but for GetSystemMetrics the icon
// sizes (its other indices, the screen's size, cannot fail). The others are passed on, uncounted.
template <Call>
struct Counted {
  template <class... A>
  static bool When(A...) {
    return true;
  }
};
template <>
struct Counted<kCall_GetSystemMetrics> {
  static bool When(int index) {
    return index == SM_CXICON || index == SM_CYICON || index == SM_CXSMICON ||
           index == SM_CYSMICON;
  }
};

// Stage after an EndPaint: the first paint done, then the second; the driver's kClosing stays.
void PaintEnded() {
  Shared* s = g_shared;
  if (!s) return;
  LONG paints = InterlockedIncrement(Counter(&s->paints));
  std::int32_t to = paints >= 2 ? kRunning : kToSecondPaint;
  for (;;) {
    LONG now = s->stage;
    if (now >= to) return;
    if (InterlockedCompareExchange(Counter(&s->stage), to, now) == now) return;
  }
}

void BoxCalled() {
  if (Shared* s = g_shared) {
    s->to_box_open = 0;
    InterlockedIncrement(Counter(&s->boxes));
  }
}

void BoxAnswered() {
  if (Shared* s = g_shared) InterlockedIncrement(Counter(&s->boxes_shown));
}

// The wrapper of a call: counts it, fails it when asked, else calls the real one. A few calls
// also move the stage or note the error box.
#define FAULT_HOOK(CONVENTION)                                                        \
  template <Call kId, class R, class... A>                                            \
  struct Hook<kId, R(CONVENTION*)(A...)> {                                            \
    static inline R(CONVENTION* real)(A...) = nullptr;                                \
    static R CONVENTION Call(A... a) {                                                \
      if (!Counted<kId>::When(a...)) return real(a...);                               \
      if constexpr (Failure<kId>::kFails) {                                           \
        if (Count(kId, true)) {                                                       \
          if constexpr (kId == kCall_MessageBoxW) BoxCalled();                        \
          SetFailureError(Failure<kId>::kError);                                      \
          return R(Failure<kId>::Value(a...));                                        \
        }                                                                             \
      } else {                                                                        \
        Count(kId, false);                                                            \
      }                                                                               \
      if constexpr (kId == kCall_MessageBoxW) {                                       \
        BoxCalled();                                                                  \
        R answer = real(a...);                                                        \
        if (answer) BoxAnswered();                                                    \
        return answer;                                                                \
      } else if constexpr (kId == kCall_EndPaint) {                                   \
        R result = real(a...);                                                        \
        PaintEnded();                                                                 \
        return result;                                                                \
      } else if constexpr (kId == kCall_GetProcAddress) {                             \
        return R(Resolved(reinterpret_cast<void*>(real(a...)), a...));                \
      } else {                                                                        \
        return real(a...);                                                            \
      }                                                                               \
    }                                                                                 \
  };

template <Call kId, class F>
struct Hook;

void* Resolved(void* found, HMODULE, const char* name);

FAULT_HOOK()
#if defined(__i386__)
FAULT_HOOK(__stdcall)
#endif
#undef FAULT_HOOK

struct Entry {
  void* wrapper;
  void (*set_real)(void*);
};

template <Call kId, class F>
void SetReal(void* real) {
  if (!Hook<kId, F>::real) Hook<kId, F>::real = reinterpret_cast<F>(real);
}

const Entry kEntries[kCallCount] = {
#define FAULT_ENTRY(group, dll, name, ...)                                          \
  {reinterpret_cast<void*>(&Hook<kCall_##name, decltype(&::name)>::Call), \
   &SetReal<kCall_##name, decltype(&::name)>},
    FAULT_CALLS(FAULT_ENTRY, FAULT_ENTRY)
#undef FAULT_ENTRY
};

int FindCall(const char* dll, const char* name) {
  for (int i = 0; i < kCallCount; ++i)
    if (std::strcmp(kCalls[i].name, name) == 0 && (!dll || _stricmp(kCalls[i].dll, dll) == 0))
      return i;
  return -1;
}

// What GetProcAddress found, or the wrapper in its place for a call of the table.
void* Resolved(void* found, HMODULE, const char* name) {
  if (!found || reinterpret_cast<ULONG_PTR>(name) >> 16 == 0) return found;  // an ordinal
  int call = FindCall(nullptr, name);
  if (call < 0) return found;
  kEntries[call].set_real(found);
  return kEntries[call].wrapper;
}

void NoteUnknown(Shared* s, const char* dll, const char* name) {
  if (s->unknown_count >= kMaxUnknownImports) return;
  char* into = s->unknown[s->unknown_count++];
  std::snprintf(into, kNameLength, "%s!%s", dll, name);
}

// Replaces the executable's import slots of the table's calls with their wrappers.
void PatchImports(Shared* s) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       desc->Name; ++desc) {
    const char* dll = reinterpret_cast<const char*>(base + desc->Name);
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const char* name = reinterpret_cast<const char*>(by_name->Name);
      int call = FindCall(dll, name);
      if (call < 0) {
        NoteUnknown(s, dll, name);
        continue;
      }
      kEntries[call].set_real(reinterpret_cast<void*>(slots->u1.Function));
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old))
        continue;
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(kEntries[call].wrapper);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      ++s->patched;
    }
  }
}

void Attach() {
  wchar_t name[64];
  std::swprintf(name, 64, L"%ls%lu", kSharedNamePrefix, GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!mapping) return;
  auto* s = static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
  if (!s) return;
  if (s->version != kSharedVersion || s->call_count != kCallCount) {
    s->attached = -1;
    return;
  }
  PatchImports(s);
  g_shared = s;
  s->attached = 1;
}

}  // namespace
}  // namespace faults

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) faults::Attach();
  return TRUE;
}
