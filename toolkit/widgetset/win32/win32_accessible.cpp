// The Win32 client as an MSAA object (IAccessible) whose children are the toolkit's items.
//
// Children are simple elements named by child id 1..n, topmost first (the item on top is 1), so
// that a reader that takes the first child holding a point finds what the hit test finds; the
// client itself is CHILDID_SELF. What the window says is the client's description: the client
// has the window's focus when it comes to the front, so a reader that speaks the window and its
// focus speaks it too; and as the client takes the focus it raises EVENT_SYSTEM_ALERT, with the
// alert state set, for readers that announce alerts. A default action is posted to the window,
// so it runs from the message loop like a click, after the caller (another process, as a rule)
// has its answer.
#include <oleacc.h>

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "toolkit/widgetset/win32/win32_state.h"
// After the state, which takes back the names the system headers turned into macros.
#include "toolkit/widgetset/accessible_items.h"

namespace ws {

namespace {

AccessibilityLibraries& Libraries() {
  AccessibilityLibraries& a = State().accessibility;
  if (a.load_tried) return a;
  a.load_tried = true;
  a.ole32 = LoadSystemLibrary(L"ole32.dll");
  a.oleaut32 = LoadSystemLibrary(L"oleaut32.dll");
  a.oleacc = LoadSystemLibrary(L"oleacc.dll");
  if (a.ole32) Resolve(a.ole32, "CoInitializeEx", a.co_initialize_ex);
  if (a.oleaut32) Resolve(a.oleaut32, "SysAllocStringLen", a.sys_alloc_string_len);
  if (a.oleacc) {
    Resolve(a.oleacc, "LresultFromObject", a.lresult_from_object);
    Resolve(a.oleacc, "CreateStdAccessibleObject", a.create_std_accessible_object);
  }
  if (!a.co_initialize_ex || !a.sys_alloc_string_len || !a.lresult_from_object ||
      !a.create_std_accessible_object) {
    for (HMODULE m : {a.oleacc, a.oleaut32, a.ole32})
      if (m) FreeLibrary(m);
    a = AccessibilityLibraries{};
    a.load_tried = true;
  }
  return a;
}

LONG RoleOf(AccessibleRole role) {
  return role == AccessibleRole::kPushButton ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_GRAPHIC;
}

// The look as MSAA states; never focusable.
LONG StateOf(ButtonLook look) {
  switch (look) {
    case ButtonLook::kHot: return STATE_SYSTEM_HOTTRACKED;
    case ButtonLook::kPressed: return STATE_SYSTEM_PRESSED;
    case ButtonLook::kNormal: break;
  }
  return 0;  // normal
}

void SetLong(VARIANT* v, LONG value) {
  v->vt = VT_I4;
  v->lVal = value;
}

// Between an item's index and its child id.
LONG ChildIdOf(std::size_t item, std::size_t count) { return LONG(TopmostFirst(item, count) + 1); }
std::size_t ItemOfChildId(LONG child, std::size_t count) {
  return TopmostFirst(std::size_t(child) - 1, count);
}

class ClientAccessible final : public IAccessible {
 public:
  explicit ClientAccessible(Window* w) : window_(w) {}
  void Disconnect() { window_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }

  // IDispatch: callers use the IAccessible methods themselves; there is no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!window_) return CO_E_OBJNOTCONNECTED;
    return State().accessibility.create_std_accessible_object(
        window_->hwnd, OBJID_WINDOW, __uuidof(IDispatch), reinterpret_cast<void**>(parent));
  }

  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!window_) return CO_E_OBJNOTCONNECTED;
    *count = long(window_->accessible_items.size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    return item ? S_FALSE : E_INVALIDARG;  // items are simple elements, not objects
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    if (!item) {  // the client is named as its window
      int length = GetWindowTextLengthW(window_->hwnd);
      if (length <= 0) return S_FALSE;
      if (FAILED(Bstr(nullptr, UINT(length), name))) return E_OUTOFMEMORY;
      GetWindowTextW(window_->hwnd, *name, length + 1);
      return S_OK;
    }
    return Utf8Bstr(item->name, name);
  }

  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return None(child, value);
  }
  // The client's is what the window says; items have none.
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    if (item) return DISP_E_MEMBERNOTFOUND;
    return Utf8Bstr(window_->accessible_description, text);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    role->vt = VT_EMPTY;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    SetLong(role, item ? RoleOf(item->role) : ROLE_SYSTEM_CLIENT);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    state->vt = VT_EMPTY;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    if (item) {
      SetLong(state, StateOf(item->look));
    } else {  // the client takes the window's keyboard focus, and alerts with what it says
      SetLong(state, STATE_SYSTEM_FOCUSABLE |
                         (GetFocus() == window_->hwnd ? STATE_SYSTEM_FOCUSED : 0) |
                         (window_->accessible_description.empty() ? 0 : STATE_SYSTEM_ALERT_HIGH));
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return None(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    if (!topic) return E_POINTER;
    *topic = 0;
    return None(child, file);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return None(child, keys);
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    focus->vt = VT_EMPTY;
    if (!window_) return CO_E_OBJNOTCONNECTED;
    if (GetFocus() != window_->hwnd) return S_FALSE;
    SetLong(focus, CHILDID_SELF);  // items never take the focus
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    selection->vt = VT_EMPTY;
    return window_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
  }

  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    if (!item || !item->has_action) return DISP_E_MEMBERNOTFOUND;
    static const wchar_t kPress[] = L"Press";
    return Bstr(kPress, UINT(sizeof kPress / sizeof kPress[0] - 1), action);
  }

  HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT child) override {
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    return FAILED(hr) ? hr : DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    RECT r{};
    if (item) {
      r = RECT{item->bounds.left, item->bounds.top, item->bounds.right, item->bounds.bottom};
    } else {
      GetClientRect(window_->hwnd, &r);
    }
    POINT origin{0, 0};
    ClientToScreen(window_->hwnd, &origin);
    *left = r.left + origin.x;
    *top = r.top + origin.y;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }

  // First and last child of the client; next and previous among the items.
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    end->vt = VT_EMPTY;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(start, &item);
    if (FAILED(hr)) return hr;
    long count = long(window_->accessible_items.size()), to = 0;
    if (!item) {
      if (direction == NAVDIR_FIRSTCHILD) to = 1;
      else if (direction == NAVDIR_LASTCHILD) to = count;
      else return S_FALSE;  // siblings of the client are the window's business
    } else if (direction == NAVDIR_NEXT) {
      to = start.lVal + 1;
    } else if (direction == NAVDIR_PREVIOUS) {
      to = start.lVal - 1;
    } else if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
      return E_INVALIDARG;
    }
    if (to < 1 || to > count) return S_FALSE;
    SetLong(end, to);
    return S_OK;
  }

  // The topmost item under a screen point, else the client; nothing outside the client.
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    hit->vt = VT_EMPTY;
    if (!window_) return CO_E_OBJNOTCONNECTED;
    POINT p{x, y};
    ScreenToClient(window_->hwnd, &p);
    RECT client{};
    GetClientRect(window_->hwnd, &client);
    if (!PtInRect(&client, p)) return S_FALSE;
    const auto& items = window_->accessible_items;
    std::optional<std::size_t> item = TopmostItemAt(items, p.x, p.y);
    SetLong(hit, item ? ChildIdOf(*item, items.size()) : CHILDID_SELF);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    if (FAILED(hr)) return hr;
    if (!item || !item->has_action) return DISP_E_MEMBERNOTFOUND;
    WPARAM index = ItemOfChildId(child.lVal, window_->accessible_items.size());
    return PostMessageW(window_->hwnd, kAccessibleActionMessage, index, 0) ? S_OK : E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~ClientAccessible() = default;

  // The item a child id names; *item stays null for CHILDID_SELF.
  HRESULT Find(const VARIANT& child, const AccessibleItem** item) const {
    if (!window_ || !window_->hwnd) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    if (child.lVal == CHILDID_SELF) return S_OK;
    const auto& items = window_->accessible_items;
    if (child.lVal < 1 || std::size_t(child.lVal) > items.size()) return E_INVALIDARG;
    *item = &items[ItemOfChildId(child.lVal, items.size())];
    return S_OK;
  }

  // A text property nobody here has.
  HRESULT None(const VARIANT& child, BSTR* out) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    const AccessibleItem* item = nullptr;
    HRESULT hr = Find(child, &item);
    return FAILED(hr) ? hr : DISP_E_MEMBERNOTFOUND;
  }

  // A string the caller frees; text null: length characters to fill in.
  static HRESULT Bstr(const wchar_t* text, UINT length, BSTR* out) {
    *out = State().accessibility.sys_alloc_string_len(text, length);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // S_FALSE, and no string, for empty text. Nothing may be thrown into the caller's COM stub:
  // a conversion that fails is a failed call.
  static HRESULT Utf8Bstr(const std::string& utf8, BSTR* out) {
    if (utf8.empty()) return S_FALSE;
    try {
      WideString text = Widen(utf8);
      return Bstr(text.data(), UINT(text.size()), out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

  LONG refs_ = 1;
  Window* window_;
};

}  // namespace

bool AnswerGetObject(Window& w, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (DWORD(lp) != DWORD(OBJID_CLIENT)) return false;
  AccessibilityLibraries& a = Libraries();
  if (!a.lresult_from_object) return false;  // the system's own client object answers
  // The reference crosses to the caller through COM, which wants the thread in an apartment;
  // it stays there for the life of the process, as the DLLs stay loaded.
  if (!a.apartment_entered) {
    HRESULT hr = a.co_initialize_ex(nullptr, COINIT_APARTMENTTHREADED);
    a.apartment_entered = SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
  }
  if (!w.accessible) w.accessible = static_cast<IAccessible*>(new ClientAccessible(&w));
  *result = a.lresult_from_object(__uuidof(IAccessible), wp, w.accessible);
  return true;
}

void FreeAccessible(Window& w) {
  if (!w.accessible) return;
  auto* object = static_cast<ClientAccessible*>(w.accessible);
  object->Disconnect();
  object->Release();
  w.accessible = nullptr;
}

// Tells MSAA clients what changed: a new set of items, or an item's state, name or place.
void SetAccessibleItems(Window* w, std::vector<AccessibleItem> items) {
  if (!w) return;
  std::vector<AccessibleItem> before = std::move(w->accessible_items);
  w->accessible_items = std::move(items);
  if (!w->hwnd) return;
  AccessibleItemChanges changes = CompareAccessibleItems(before, w->accessible_items);
  if (changes.new_set) {
    NotifyWinEvent(EVENT_OBJECT_REORDER, w->hwnd, OBJID_CLIENT, CHILDID_SELF);
    return;
  }
  for (const AccessibleItemChanges::Change& c : changes.changed) {
    LONG child = ChildIdOf(c.item, w->accessible_items.size());
    if (c.look) NotifyWinEvent(EVENT_OBJECT_STATECHANGE, w->hwnd, OBJID_CLIENT, child);
    if (c.name) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, w->hwnd, OBJID_CLIENT, child);
    if (c.bounds) NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, w->hwnd, OBJID_CLIENT, child);
  }
}

void ClientFocused(Window& w) {
  if (!w.accessible_description.empty())
    NotifyWinEvent(EVENT_SYSTEM_ALERT, w.hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void SetAccessibleDescription(Window* w, const std::string& text) {
  if (!w) return;
  w->accessible_description = text;
  if (w->hwnd) NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, w->hwnd, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace ws
