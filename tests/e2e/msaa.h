// MSAA client side of the e2e driver: a window's client object as a screen reader asks for it,
// and the WinEvents a process raises.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// The client object of another process's window (AccessibleObjectFromWindow, OBJID_CLIENT),
// as a screen reader asks for it. Children are named by child id; CHILDID_SELF is the client.
// Every call goes into the program on the bounded worker (tests/e2e/bounded.h) and throws
// Unanswered when the program does not answer it in time; every call that fails throws Failure
// naming the call and the HRESULT.
class ClientObject {
 public:
  explicit ClientObject(HWND hwnd);
  // The object and child a WinEvent names (AccessibleObjectFromEvent), as a screen reader gets
  // it when the event comes; calls then name children of that object.
  static ClientObject FromEvent(HWND hwnd, LONG object, LONG child, long* child_id);
  ClientObject(ClientObject&& other) noexcept
      : object_(other.object_), unanswered_(other.unanswered_) {
    other.object_ = nullptr;
  }
  ~ClientObject();  // lets go of the object, unless a call the program never answered holds it
  ClientObject(const ClientObject&) = delete;
  ClientObject& operator=(const ClientObject&) = delete;

  // A child as AccessibleChildren hands it out: its id when of type VT_I4.
  struct Child {
    VARTYPE type;
    long id;
  };

  long ChildCount();
  std::vector<Child> Children();
  LONG Role(long child);
  LONG State(long child);
  std::optional<std::wstring> Name(long child);           // nullopt: none (S_FALSE)
  // nullopt: none (S_FALSE, or DISP_E_MEMBERNOTFOUND: the object has no such property)
  std::optional<std::wstring> Description(long child);
  RECT Location(long child);                               // screen pixels
  HRESULT DefaultAction(long child, std::wstring* action);  // the call's own result
  HRESULT DoDefaultAction(long child);
  // What lies at a screen point: a child id, CHILDID_SELF, or nullopt for nothing (VT_EMPTY).
  std::optional<long> HitTest(POINT screen);

 private:
  ClientObject() = default;
  // fn(object) on the worker, under the deadline of a reader's call; `call` names it.
  template <class Fn>
  auto Ask(const std::string& call, Fn fn);
  // A property that comes as a VARIANT of VT_I4 (role, state).
  using Getter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, VARIANT*);
  LONG Number(const char* name, Getter get, long child);
  IAccessible* object_ = nullptr;
  bool unanswered_ = false;  // a call timed out: the worker may still be in it
};

std::string HresultText(HRESULT hr);  // "0x80004005"

// WinEvents of one kind from one process, out of context, from construction on. They arrive
// through this thread's message queue: WaitFor lets them in.
class WinEventWatch {
 public:
  WinEventWatch(DWORD pid, DWORD event);
  ~WinEventWatch();
  WinEventWatch(const WinEventWatch&) = delete;
  WinEventWatch& operator=(const WinEventWatch&) = delete;

  // Pumps messages until an event for (object, child) is in or timeout_ms passes; with a window
  // given, only an event of that window counts.
  bool WaitFor(LONG object, LONG child, DWORD timeout_ms, HWND hwnd = nullptr);
  void Clear();
  // The objects named by what came for hwnd so far, "object/child" each: for failure messages.
  std::string SeenFor(HWND hwnd) const;

 private:
  static void CALLBACK Hook(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD,
                            DWORD);
  HWINEVENTHOOK hook_ = nullptr;
  struct Seen {
    HWND hwnd;
    LONG object, child;
  };
  std::vector<Seen> seen_;
};

}  // namespace e2e
