// Carries an exception out of a callback that the system calls, to where our code goes on.
#pragma once

#include <exception>

namespace ws {

// Exceptions must not cross the system's frames (a window procedure, a signal handler): Guard
// catches what a callback throws and keeps the first; RethrowPending raises it again once
// control is back in the toolkit's own code (the message loop, a message box).
class ExceptionRelay {
 public:
  // Runs body; false when it threw, and the exception is kept.
  template <class Body>
  bool Guard(Body&& body) noexcept {
    try {
      body();
      return true;
    } catch (...) {
      if (!pending_) pending_ = std::current_exception();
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
