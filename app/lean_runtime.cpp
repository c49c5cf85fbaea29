// What the static C++ runtime would bring along for failures that a GUI program handles its
// own way. The Windows executable links these instead of the runtime's.
//
// The default terminate handler prints the exception's type through its demangler; a GUI
// program has no console to print to, so it ends plainly instead, and the demangler and the
// printf machinery it needs (some 80 KB) stay out.
//
// The library's own throws (a string or vector asked to grow past its limit, a position past
// the end) would construct the standard logic and length errors, whose reference-counted
// message strings pull in a second, older implementation of std::string (some 40 KB). Here a
// size beyond reach is what it means to the program, a lack of memory, and a broken
// precondition is an Exception with the library's words.
#include <cstdlib>
#include <new>

#include "toolkit/base/error.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// The runtime sets up its exception state (thread-local storage, a lock, memory) at the first
// throw, and ends the process when it cannot. That first throw would come when something has
// failed, when memory is short as a rule: on the way to the error box. One thrown and caught
// while the module initialises does it when nothing else is needed yet.
namespace {
struct ExceptionStateSetUp {
  ExceptionStateSetUp() {
    try {
      throw 0;
    } catch (int) {
    }
  }
} exception_state_set_up;
}  // namespace

namespace std {
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char*) { throw std::bad_alloc(); }
void __throw_logic_error(const char* what) { throw Exception(what); }
void __throw_out_of_range_fmt(const char* format, ...) { throw Exception(format); }
}  // namespace std
