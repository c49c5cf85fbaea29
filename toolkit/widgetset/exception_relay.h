// Carries an exception out of a callback that the system calls, to where our code goes on.
#pragma once

#include <exception>

namespace ws {

// Exceptions must not cross the system's frames (a window procedure, a signal handler): Guard
// catches what a callback throws and keeps it; RethrowPending raises it again once control is
// back in the toolkit's own code. Until then the toolkit is called no more: a second failure
// would only hide the first.
class ExceptionRelay {
 public:
  // Runs body unless an exception is kept already; false when body did not run to its end
  // (it threw, and its exception is kept, or it was not run).
  template <class Body>
  bool Guard(Body&& body) noexcept {
    if (pending_) return false;
    try {
      body();
      return true;
    } catch (...) {
      pending_ = std::current_exception();
      return false;
    }
  }
  bool Pending() const { return bool(pending_); }
  // Raises the kept exception, once; does nothing when none is kept.
  void RethrowPending() {
    if (!pending_) return;
    std::exception_ptr error = pending_;
    pending_ = nullptr;
    std::rethrow_exception(error);
  }

 private:
  std::exception_ptr pending_;
};

}  // namespace ws
