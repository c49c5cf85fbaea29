// The static C++ runtime's default terminate handler prints the exception's type through its
// demangler; a GUI program has no console to print to, so it ends plainly instead, and the
// demangler and the printf machinery it needs (some 80 KB) stay out of the executable.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
