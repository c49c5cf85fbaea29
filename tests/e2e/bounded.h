// Calls of the Wine drivers into the program under test, each under a deadline: a program that
// stops answering fails the call that waited on it, by name, and never holds a driver for good.
#pragma once

#include <windows.h>

#include <cwchar>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tests/e2e/harness.h"

namespace e2e {

// FENNRAKE_TIME_SCALE, a whole number of at least 1 (1 when unset): how many times longer than
// on an idle machine of eight cores a wait may take here. Every deadline and limit is multiplied
// by it.
inline DWORD TimeScale() {
  static const DWORD scale = [] {
    wchar_t text[16] = L"";
    DWORD n = GetEnvironmentVariableW(L"FENNRAKE_TIME_SCALE", text, 16);
    long value = n > 0 && n < 16 ? std::wcstol(text, nullptr, 10) : 1;
    return DWORD(value < 1 ? 1 : value > 100 ? 100 : value);
  }();
  return scale;
}
inline DWORD Scaled(DWORD ms) { return ms * TimeScale(); }
std::string SecondsText(DWORD ms);  // "5", "2.5": for failure messages

// The deadlines, before scaling, of the two kinds of call into the program.
constexpr DWORD kMessageDeadlineMs = 5000;  // a window message sent to it
// A screen reader's question: WM_GETOBJECT through oleacc, or a call of its IAccessible object
// (a COM call into its process; an emulated program takes some hundred times longer for each).
constexpr DWORD kAccessibleDeadlineMs = 15000;

// A call into the program that did not return within its deadline: the program did not answer.
class Unanswered : public Failure {
 public:
  Unanswered(const std::string& call, DWORD deadline_ms);
};

// What the first Unanswered since the last take said, and clears it; empty when there was none.
// So a call that a driver let fail quietly (in a destructor, say) still fails its case.
std::string TakeUnanswered();

// Sends `message` to `hwnd`, a window of the program, and waits for its answer up to the message
// deadline; `call` names it in the failure. Throws Unanswered when the time is up; false when the
// message could not be sent at all (the window is gone), with the answer in *answer otherwise.
bool SendBounded(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, const std::string& call,
                 DWORD_PTR* answer = nullptr);

// The longest each kind of call has taken so far, for a driver's closing lines.
std::string SlowestCalls();

namespace bounded_detail {
// One call, shared by the caller and the worker, either of which may be the last to hold it.
struct Task {
  Task();
  virtual ~Task();
  virtual void Run() = 0;
  HANDLE done;  // set by the worker once Run returned or threw
  std::exception_ptr error;
};
// Runs the task on the worker and waits for it until `deadline_ms` passes, letting this thread's
// messages in meanwhile; false when the time was up first.
bool Run(const std::shared_ptr<Task>& task, DWORD deadline_ms);
void NoteTime(const char* kind, const std::string& call, DWORD ms, DWORD deadline_ms);
}  // namespace bounded_detail

// Runs `fn` on a worker thread in COM's multi-threaded apartment, where the proxies it gets can
// be called again from any later call, and waits for it up to `deadline_ms` (scaled). What fn
// returns or throws comes back here; past the deadline throws Unanswered naming `call`. A call
// stuck in the program cannot be cancelled: its worker is left to it (it ends once the program is
// ended) and a new one takes the next call. So `fn` holds what it uses by value: it may outlive
// the caller.
template <class Fn>
auto Bounded(const std::string& call, DWORD deadline_ms, Fn fn) -> decltype(fn()) {
  struct Call : bounded_detail::Task {
    explicit Call(Fn f) : fn(std::move(f)) {}
    void Run() override { result.emplace(fn()); }
    Fn fn;
    std::optional<decltype(fn())> result;
  };
  auto task = std::make_shared<Call>(std::move(fn));
  const DWORD start = GetTickCount(), deadline = Scaled(deadline_ms);
  if (!bounded_detail::Run(task, deadline)) throw Unanswered(call, deadline);
  bounded_detail::NoteTime("accessibility", call, GetTickCount() - start, deadline);
  if (task->error) std::rethrow_exception(task->error);
  return std::move(*task->result);
}

}  // namespace e2e
