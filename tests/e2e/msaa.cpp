// MSAA client side of the e2e driver.
#include "tests/e2e/msaa.h"

#include <cstdio>

#include "tests/e2e/bounded.h"
#include "tests/e2e/harness.h"

namespace e2e {

namespace {

VARIANT ChildId(long child) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = child;
  return v;
}

// Only failure codes throw. S_FALSE passes, so callers to whom it means "nothing there" test for
// it afterwards.
void Check(HRESULT hr, const char* call, long child) {
  if (FAILED(hr))
    throw Failure(std::string(call) + " of child " + std::to_string(child) + " failed: " +
                  HresultText(hr));
}

// The type of a VARIANT a call handed out, and its number when of VT_I4; cleared, which for an
// object is a call into the program: made on the worker, where the call was.
ClientObject::Child Kept(VARIANT* v) {
  // Type and number are copied before VariantClear, which resets the VARIANT to VT_EMPTY.
  ClientObject::Child kept{v->vt, v->vt == VT_I4 ? v->lVal : 0};
  VariantClear(v);
  return kept;
}

// The one hook's watch: WinEvent callbacks carry no context of their own.
WinEventWatch* g_watch = nullptr;

}  // namespace

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

// Runs `fn` on the object under the deadline. The lambda holds copies of the pointer and of `fn`,
// not `this`. A call that gets no answer marks this client, so the destructor makes no further
// call into the program.
template <class Fn>
auto ClientObject::Ask(const std::string& call, Fn fn) {
  try {
    return Bounded(call, kAccessibleDeadlineMs, [object = object_, fn] { return fn(object); });
  } catch (const Unanswered&) {
    unanswered_ = true;
    throw;
  }
}

// There is no object to ask yet, so the callback ignores its argument and hands the new pointer
// back for object_.
ClientObject::ClientObject(HWND hwnd) {
  auto [hr, object] = Ask("AccessibleObjectFromWindow (WM_GETOBJECT)", [hwnd](IAccessible*) {
    IAccessible* found = nullptr;
    HRESULT hr = AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&found));
    return std::make_pair(hr, found);
  });
  object_ = object;
  if (FAILED(hr) || !object_)
    throw Failure("AccessibleObjectFromWindow(OBJID_CLIENT) failed: " + HresultText(hr));
}

ClientObject ClientObject::FromEvent(HWND hwnd, LONG object, LONG child, long* child_id) {
  struct Found {
    HRESULT hr;
    IAccessible* object;
    VARTYPE type;
    long id;
  };
  // The client takes the pointer before the checks below, so a throw from them still releases the
  // object through the destructor. `*child_id` is written only on success.
  ClientObject client;
  Found found = client.Ask("AccessibleObjectFromEvent (WM_GETOBJECT)", [=](IAccessible*) {
    Found f{E_FAIL, nullptr, VT_EMPTY, 0};
    VARIANT id;
    VariantInit(&id);
    f.hr = AccessibleObjectFromEvent(hwnd, DWORD(object), DWORD(child), &f.object, &id);
    ClientObject::Child kept = Kept(&id);
    f.type = kept.type;
    f.id = kept.id;
    return f;
  });
  client.object_ = found.object;
  if (FAILED(found.hr) || !client.object_)
    throw Failure("AccessibleObjectFromEvent failed: " + HresultText(found.hr));
  // Children are addressed by number throughout this class, so a child handed out as an object is
  // refused.
  if (found.type != VT_I4)
    throw Failure("AccessibleObjectFromEvent gave a child of type " + std::to_string(found.type));
  *child_id = found.id;
  return client;
}

// Release is itself a call into the program, so it goes through Ask with the same deadline, and is
// skipped once a call has gone unanswered. The Failure is swallowed because an exception leaving a
// destructor would end the driver.
ClientObject::~ClientObject() {
  if (!object_ || unanswered_) return;
  try {
    Ask("IAccessible::Release", [](IAccessible* object) { return object->Release(); });
  } catch (const Failure&) {
    // Noted for the case (TakeUnanswered).
  }
}

long ClientObject::ChildCount() {
  auto [hr, count] = Ask("IAccessible::get_accChildCount", [](IAccessible* object) {
    long count = -1;
    // make_pair takes `count` by reference and copies it inside, after the call has filled it,
    // whatever order the arguments are evaluated in.
    return std::make_pair(object->get_accChildCount(&count), count);
  });
  Check(hr, "get_accChildCount", CHILDID_SELF);
  return count;
}

std::vector<ClientObject::Child> ClientObject::Children() {
  const long count = ChildCount();
  auto [hr, children] = Ask("AccessibleChildren", [count](IAccessible* object) {
    // A count of 3 gives 4 slots, so a program that hands out more children than it counts shows
    // up as a list longer than ChildCount(). A negative count is treated as 0.
    std::vector<VARIANT> got(std::size_t(count < 0 ? 0 : count) + 1);  // room for one too many
    LONG n = 0;
    HRESULT hr = AccessibleChildren(object, 0, LONG(got.size()), got.data(), &n);
    std::vector<Child> children;
    // With one slot more than the count, S_FALSE (fewer children than asked for) is the normal
    // result; SUCCEEDED and Check both accept it. Each VARIANT is reduced to type and number here,
    // so no object leaves the worker.
    for (LONG i = 0; SUCCEEDED(hr) && i < n; ++i) children.push_back(Kept(&got[i]));
    return std::make_pair(hr, children);
  });
  Check(hr, "AccessibleChildren", CHILDID_SELF);
  return children;
}

// Shared by Role and State, which differ only in the getter passed as a member pointer. An answer
// that is not VT_I4 throws, even when the call succeeded.
LONG ClientObject::Number(const char* name, Getter get, long child) {
  auto [hr, value] = Ask(std::string("IAccessible::") + name, [get, child](IAccessible* object) {
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = (object->*get)(ChildId(child), &value);
    return std::make_pair(hr, Kept(&value));
  });
  Check(hr, name, child);
  if (value.type != VT_I4)
    throw Failure(std::string(name) + " gave a VARIANT of type " + std::to_string(value.type));
  return value.id;
}

LONG ClientObject::Role(long child) {
  return Number("get_accRole", &IAccessible::get_accRole, child);
}

LONG ClientObject::State(long child) {
  return Number("get_accState", &IAccessible::get_accState, child);
}

namespace {
// The text of a BSTR the call handed out, which it frees; nullopt for none.
std::optional<std::wstring> Take(BSTR text) {
  if (!text) return std::nullopt;
  // The length comes from the BSTR itself, so embedded nulls survive, and an empty string stays
  // distinct from none. The copy must precede the free.
  std::wstring taken(text, SysStringLen(text));
  SysFreeString(text);
  return taken;
}
}  // namespace

std::optional<std::wstring> ClientObject::Name(long child) {
  auto [hr, name] = Ask("IAccessible::get_accName", [child](IAccessible* object) {
    BSTR name = nullptr;
    HRESULT hr = object->get_accName(ChildId(child), &name);
    return std::make_pair(hr, Take(name));
  });
  Check(hr, "get_accName", child);
  // No name is either S_FALSE or a null string with S_OK; both come back as nullopt.
  return hr == S_FALSE ? std::nullopt : name;
}

std::optional<std::wstring> ClientObject::Description(long child) {
  auto [hr, text] = Ask("IAccessible::get_accDescription", [child](IAccessible* object) {
    BSTR text = nullptr;
    HRESULT hr = object->get_accDescription(ChildId(child), &text);
    return std::make_pair(hr, Take(text));
  });
  // This is a failure code, so it must be picked out before Check, which would throw. Here it
  // counts as having no description.
  if (hr == DISP_E_MEMBERNOTFOUND) return std::nullopt;
  Check(hr, "get_accDescription", child);
  return hr == S_FALSE ? std::nullopt : text;
}

RECT ClientObject::Location(long child) {
  auto [hr, rect] = Ask("IAccessible::accLocation", [child](IAccessible* object) {
    long left = 0, top = 0, width = 0, height = 0;
    HRESULT hr = object->accLocation(&left, &top, &width, &height, ChildId(child));
    // accLocation gives a corner and a size in screen coordinates; RECT wants edges, so left 10
    // with width 30 becomes right 40.
    return std::make_pair(hr, RECT{left, top, left + width, top + height});
  });
  Check(hr, "accLocation", child);
  return rect;
}

// The HRESULT is returned unchecked, so a caller can look at a refusal as well as a success; only
// a call that Ask cannot complete throws. A null text becomes an empty string.
HRESULT ClientObject::DefaultAction(long child, std::wstring* action) {
  auto [hr, text] = Ask("IAccessible::get_accDefaultAction", [child](IAccessible* object) {
    BSTR text = nullptr;
    HRESULT hr = object->get_accDefaultAction(ChildId(child), &text);
    return std::make_pair(hr, Take(text));
  });
  *action = text.value_or(L"");
  return hr;
}

HRESULT ClientObject::DoDefaultAction(long child) {
  return Ask("IAccessible::accDoDefaultAction",
             [child](IAccessible* object) { return object->accDoDefaultAction(ChildId(child)); });
}

// VT_EMPTY means the point is outside the object and gives nullopt, while CHILDID_SELF (0) means
// the object itself was hit. A caller must therefore test for a value, not for nonzero.
std::optional<long> ClientObject::HitTest(POINT screen) {
  auto [hr, hit] = Ask("IAccessible::accHitTest", [screen](IAccessible* object) {
    VARIANT hit;
    VariantInit(&hit);
    HRESULT hr = object->accHitTest(screen.x, screen.y, &hit);
    return std::make_pair(hr, Kept(&hit));
  });
  Check(hr, "accHitTest", CHILDID_SELF);
  if (hit.type == VT_EMPTY) return std::nullopt;
  if (hit.type != VT_I4)
    throw Failure("accHitTest gave a VARIANT of type " + std::to_string(hit.type));
  return hit.id;
}

// Only one watch may exist at a time, since g_watch holds just one. Passing `event` as both ends
// of the range limits the hook to that event, in all threads of `pid`. Out-of-context callbacks
// arrive on the thread that set the hook, while it pumps messages, so WaitFor must run on this
// thread.
WinEventWatch::WinEventWatch(DWORD pid, DWORD event) {
  g_watch = this;
  hook_ = SetWinEventHook(event, event, nullptr, Hook, pid, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook_) throw Failure("SetWinEventHook failed: " + LastErrorText());
}

WinEventWatch::~WinEventWatch() {
  // Unhooking has to happen on the thread that set the hook, so the watch is destroyed where it
  // was made.
  if (hook_) UnhookWinEvent(hook_);
  g_watch = nullptr;
}

void CALLBACK WinEventWatch::Hook(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD,
                                  DWORD) {
  if (g_watch) g_watch->seen_.push_back({hwnd, object, child});
}

// Searches everything recorded since construction or the last Clear, so an event that came before
// this call counts, and a match is not used up. A null `hwnd` accepts any window. The queue and
// the list are looked at once even with a timeout of 0.
bool WinEventWatch::WaitFor(LONG object, LONG child, DWORD timeout_ms, HWND hwnd) {
  timeout_ms = Scaled(timeout_ms);
  for (DWORD start = GetTickCount();;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    for (const Seen& s : seen_)
      if (s.object == object && s.child == child && (!hwnd || s.hwnd == hwnd)) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start >= timeout_ms) return false;
    // Wakes for a new message or after 20 ms, so the deadline is checked even when nothing
    // arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Events still waiting in the thread's queue are not dropped; the next WaitFor records them.
void WinEventWatch::Clear() { seen_.clear(); }

// Each pair is object/child with a leading space, such as " -4/2" for child 2 of OBJID_CLIENT,
// ready to append to a failure message.
std::string WinEventWatch::SeenFor(HWND hwnd) const {
  std::string text;
  for (const Seen& s : seen_)
    if (s.hwnd == hwnd) text += " " + std::to_string(s.object) + "/" + std::to_string(s.child);
  return text.empty() ? " none" : text;
}

}  // namespace e2e
