// Timings taken inside a benchmarked program: the linker sends chosen calls through timers
// (-Wl,--wrap=SYMBOL: calls to SYMBOL go to __wrap_SYMBOL, and __real_SYMBOL is the original),
// so the program's own sources stay as they are. bench/CMakeLists.txt finds the symbols in the
// TIMED_CALL, TIMED_IMPORT and WRAP lines of the sources it is given.
#pragma once

#include <windows.h>

namespace stamps {

// Times the enclosing call: its start (ms since the process was created), wall and CPU ms.
class Span {
 public:
  explicit Span(const char* name);
  ~Span();
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  const char* name_;
  int depth_;
  double start_, cpu_;
};

// A moment: when it came (ms since the process was created) and the CPU ms by then.
void Point(const char* name);

}  // namespace stamps

#define WRAP(mangled) asm("__wrap_" mangled)
#define REAL(mangled) asm("__real_" mangled)

// A function called from another file, by its (mangled) link name.
#define TIMED_CALL(mangled, label, ret, params, args) \
  ret Real_##label params REAL(mangled);             \
  ret Wrap_##label params WRAP(mangled);             \
  ret Wrap_##label params {                          \
    stamps::Span span(#label);                       \
    return Real_##label args;                        \
  }

// A DLL import: code calls through the pointer __imp_NAME, rerouted to __wrap___imp_NAME.
#define TIMED_IMPORT(ret, name, params, args)                \
  extern "C" ret(WINAPI* __real___imp_##name) params;        \
  static ret WINAPI Timed_##name params {                    \
    stamps::Span span(#name);                                \
    return __real___imp_##name args;                         \
  }                                                          \
  extern "C" ret(WINAPI* __wrap___imp_##name) params;        \
  ret(WINAPI* __wrap___imp_##name) params = Timed_##name;
