// Calls into the program under a deadline: the worker thread, its waits, the time scale.
#include "tests/e2e/bounded.h"

#include <objbase.h>

#include <atomic>
#include <cstdio>

namespace e2e {

std::string SecondsText(DWORD ms) {
  char text[16];
  std::snprintf(text, sizeof text, ms % 1000 ? "%.1f" : "%.0f", ms / 1000.0);
  return text;
}

namespace {

// The slowest call of a kind so far.
struct Slowest {
  const char* kind;
  std::string call;
  DWORD ms = 0, deadline_ms = 0;
};
Slowest g_slowest[] = {{"window message", {}}, {"accessibility", {}}};

// One thread that takes the calls one at a time, in the multi-threaded apartment. Shared with
// the thread: a driver that leaves it to a stuck call drops its reference and sets `left`.
struct Worker {
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::shared_ptr<bounded_detail::Task> task;
  std::atomic<bool> left{false};
  ~Worker() { CloseHandle(wake); }
};

DWORD WINAPI Serve(void* param) {
  std::shared_ptr<Worker> worker(*static_cast<std::shared_ptr<Worker>*>(param));
  delete static_cast<std::shared_ptr<Worker>*>(param);
  // Never left: the apartment, and the proxies in it, must outlive any one worker.
  HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  while (!worker->left) {
    WaitForSingleObject(worker->wake, INFINITE);
    std::shared_ptr<bounded_detail::Task> task = std::move(worker->task);
    if (!task) continue;
    try {
      if (FAILED(apartment))
        throw Failure("CoInitializeEx(COINIT_MULTITHREADED) failed on the worker");
      task->Run();
    } catch (...) {
      task->error = std::current_exception();
    }
    SetEvent(task->done);
  }
  return 0;
}

std::shared_ptr<Worker> g_worker;

std::shared_ptr<Worker> CurrentWorker() {
  if (!g_worker) {
    auto worker = std::make_shared<Worker>();
    auto* param = new std::shared_ptr<Worker>(worker);
    HANDLE thread = CreateThread(nullptr, 0, Serve, param, 0, nullptr);
    if (!thread) {
      delete param;
      throw Failure("cannot start the worker for calls into the program: " + LastErrorText());
    }
    CloseHandle(thread);
    g_worker = worker;
  }
  return g_worker;
}

std::string g_unanswered;

}  // namespace

Unanswered::Unanswered(const std::string& call, DWORD deadline_ms)
    : Failure("the program did not answer " + call + " within " + SecondsText(deadline_ms) + " s") {
  if (g_unanswered.empty()) g_unanswered = what();
}

std::string TakeUnanswered() { return std::exchange(g_unanswered, {}); }

bool SendBounded(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, const std::string& call,
                 DWORD_PTR* answer) {
  const DWORD deadline = Scaled(kMessageDeadlineMs), start = GetTickCount();
  DWORD_PTR result = 0;
  SetLastError(ERROR_SUCCESS);
  if (!SendMessageTimeoutW(hwnd, message, wparam, lparam, SMTO_NORMAL, deadline, &result)) {
    if (GetLastError() == ERROR_TIMEOUT) throw Unanswered(call, deadline);
    return false;
  }
  bounded_detail::NoteTime("window message", call, GetTickCount() - start, deadline);
  if (answer) *answer = result;
  return true;
}

std::string SlowestCalls() {
  std::string text;
  for (const Slowest& s : g_slowest)
    if (!s.call.empty())
      text += (text.empty() ? "" : "; ") + std::string(s.kind) + " " + SecondsText(s.ms) + " s (" +
              s.call + ") of " + SecondsText(s.deadline_ms) + " s";
  return text;
}

namespace bounded_detail {

Task::Task() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!done) throw Failure("CreateEventW failed: " + LastErrorText());
}

Task::~Task() { CloseHandle(done); }

bool Run(const std::shared_ptr<Task>& task, DWORD deadline_ms) {
  std::shared_ptr<Worker> worker = CurrentWorker();
  worker->task = task;
  SetEvent(worker->wake);
  // Messages sent to this thread's windows meanwhile are let in, as a reader's apartment does:
  // the program may send some while it answers.
  for (DWORD start = GetTickCount();;) {
    DWORD elapsed = GetTickCount() - start;
    DWORD woke = elapsed >= deadline_ms ? WAIT_TIMEOUT
                                        : MsgWaitForMultipleObjects(1, &task->done, FALSE,
                                                                    deadline_ms - elapsed,
                                                                    QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;
    if (woke == WAIT_OBJECT_0 + 1) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      continue;
    }
    // Left to its call, which it still holds; a new worker takes the next call.
    worker->left = true;
    g_worker.reset();
    return false;
  }
  return true;
}

void NoteTime(const char* kind, const std::string& call, DWORD ms, DWORD deadline_ms) {
  for (Slowest& s : g_slowest)
    if (std::string(s.kind) == kind && (s.call.empty() || ms > s.ms)) {
      s.call = call;
      s.ms = ms;
      s.deadline_ms = deadline_ms;
    }
}

}  // namespace bounded_detail
}  // namespace e2e
