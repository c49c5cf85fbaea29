// MSAA client side of the e2e driver.
#include "tests/e2e/msaa.h"

#include <cstdio>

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

void Check(HRESULT hr, const char* call, long child) {
  if (FAILED(hr))
    throw Failure(std::string(call) + " of child " + std::to_string(child) + " failed: " +
                  HresultText(hr));
}

// The one hook's watch: WinEvent callbacks carry no context of their own.
WinEventWatch* g_watch = nullptr;

}  // namespace

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

ClientObject::ClientObject(HWND hwnd) {
  static const bool apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (!apartment) throw Failure("CoInitializeEx failed");
  HRESULT hr = AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object_));
  if (FAILED(hr) || !object_)
    throw Failure("AccessibleObjectFromWindow(OBJID_CLIENT) failed: " + HresultText(hr));
}

ClientObject ClientObject::FromEvent(HWND hwnd, LONG object, LONG child, long* child_id) {
  ClientObject found;
  VARIANT id;
  VariantInit(&id);
  HRESULT hr = AccessibleObjectFromEvent(hwnd, DWORD(object), DWORD(child), &found.object_, &id);
  if (FAILED(hr) || !found.object_)
    throw Failure("AccessibleObjectFromEvent failed: " + HresultText(hr));
  if (id.vt != VT_I4) throw Failure("AccessibleObjectFromEvent gave a child of type " +
                                    std::to_string(id.vt));
  *child_id = id.lVal;
  return found;
}

ClientObject::~ClientObject() {
  if (object_) object_->Release();
}

long ClientObject::ChildCount() {
  long count = -1;
  Check(object_->get_accChildCount(&count), "get_accChildCount", CHILDID_SELF);
  return count;
}

std::vector<VARIANT> ClientObject::Children() {
  std::vector<VARIANT> children(std::size_t(ChildCount()) + 1);  // room for one too many
  LONG got = 0;
  Check(AccessibleChildren(object_, 0, LONG(children.size()), children.data(), &got),
        "AccessibleChildren", CHILDID_SELF);
  children.resize(std::size_t(got));
  return children;
}

LONG ClientObject::Role(long child) {
  VARIANT role;
  VariantInit(&role);
  Check(object_->get_accRole(ChildId(child), &role), "get_accRole", child);
  if (role.vt != VT_I4)
    throw Failure("get_accRole gave a VARIANT of type " + std::to_string(role.vt));
  return role.lVal;
}

LONG ClientObject::State(long child) {
  VARIANT state;
  VariantInit(&state);
  Check(object_->get_accState(ChildId(child), &state), "get_accState", child);
  if (state.vt != VT_I4)
    throw Failure("get_accState gave a VARIANT of type " + std::to_string(state.vt));
  return state.lVal;
}

std::optional<std::wstring> ClientObject::Name(long child) {
  BSTR name = nullptr;
  HRESULT hr = object_->get_accName(ChildId(child), &name);
  Check(hr, "get_accName", child);
  if (hr == S_FALSE || !name) return std::nullopt;
  std::wstring text(name, SysStringLen(name));
  SysFreeString(name);
  return text;
}

std::optional<std::wstring> ClientObject::Description(long child) {
  BSTR text = nullptr;
  HRESULT hr = object_->get_accDescription(ChildId(child), &text);
  if (hr == DISP_E_MEMBERNOTFOUND) return std::nullopt;
  Check(hr, "get_accDescription", child);
  if (hr == S_FALSE || !text) return std::nullopt;
  std::wstring description(text, SysStringLen(text));
  SysFreeString(text);
  return description;
}

RECT ClientObject::Location(long child) {
  long left = 0, top = 0, width = 0, height = 0;
  Check(object_->accLocation(&left, &top, &width, &height, ChildId(child)), "accLocation", child);
  return RECT{left, top, left + width, top + height};
}

HRESULT ClientObject::DefaultAction(long child, std::wstring* action) {
  BSTR text = nullptr;
  HRESULT hr = object_->get_accDefaultAction(ChildId(child), &text);
  action->clear();
  if (text) {
    action->assign(text, SysStringLen(text));
    SysFreeString(text);
  }
  return hr;
}

HRESULT ClientObject::DoDefaultAction(long child) {
  return object_->accDoDefaultAction(ChildId(child));
}

std::optional<long> ClientObject::HitTest(POINT screen) {
  VARIANT hit;
  VariantInit(&hit);
  Check(object_->accHitTest(screen.x, screen.y, &hit), "accHitTest", CHILDID_SELF);
  if (hit.vt == VT_EMPTY) return std::nullopt;
  if (hit.vt != VT_I4) {
    VariantClear(&hit);
    throw Failure("accHitTest gave a VARIANT of type " + std::to_string(hit.vt));
  }
  return hit.lVal;
}

WinEventWatch::WinEventWatch(DWORD pid, DWORD event) {
  g_watch = this;
  hook_ = SetWinEventHook(event, event, nullptr, Hook, pid, 0, WINEVENT_OUTOFCONTEXT);
  if (!hook_) throw Failure("SetWinEventHook failed: " + LastErrorText());
}

WinEventWatch::~WinEventWatch() {
  if (hook_) UnhookWinEvent(hook_);
  g_watch = nullptr;
}

void CALLBACK WinEventWatch::Hook(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD,
                                  DWORD) {
  if (g_watch) g_watch->seen_.push_back({hwnd, object, child});
}

bool WinEventWatch::WaitFor(LONG object, LONG child, DWORD timeout_ms, HWND hwnd) {
  for (DWORD start = GetTickCount();;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    for (const Seen& s : seen_)
      if (s.object == object && s.child == child && (!hwnd || s.hwnd == hwnd)) return true;
    if (GetTickCount() - start >= timeout_ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

void WinEventWatch::Clear() { seen_.clear(); }

std::string WinEventWatch::SeenFor(HWND hwnd) const {
  std::string text;
  for (const Seen& s : seen_)
    if (s.hwnd == hwnd) text += " " + std::to_string(s.object) + "/" + std::to_string(s.child);
  return text.empty() ? " none" : text;
}

}  // namespace e2e
