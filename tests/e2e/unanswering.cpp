// A test program that stops answering, for the Wine drivers' own test (tests/e2e/deadlines.sh):
// a window of the program's frame, size and title, centred, with one thread, which at some point
// sleeps for good. Built three times, one way of stopping each (UNANSWERING_STOPS):
//   kWhole       wholly, at the first message another thread sends it (a driver's first
//                question, whatever it is: so the same call stops it on every run);
//   kGetObject   in WM_GETOBJECT, a screen reader's first question; it answers everything else;
//   kAccessible  in every call of the client object it hands out for WM_GETOBJECT.
// The last two raise EVENT_SYSTEM_ALERT for the client as the window comes to the front, so that
// a reader asks for the object the event names.
#include <windows.h>
#include <oleacc.h>

#include "bench/anchor_window.h"  // the program's frame and client, centred

namespace {

enum class Stops { kWhole, kGetObject, kAccessible };
constexpr Stops kStops = Stops::UNANSWERING_STOPS;

[[noreturn]] void StopAnswering() {
  for (;;) Sleep(INFINITE);
}

// A client object whose every question never gets its answer.
class Unanswering final : public IAccessible {
 public:
  // IUnknown: answered, so that the object can be handed out.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&refs_); }  // static

#define UNANSWERED(name, ...) \
  HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { StopAnswering(); }
  UNANSWERED(GetTypeInfoCount, UINT*)
  UNANSWERED(GetTypeInfo, UINT, LCID, ITypeInfo**)
  UNANSWERED(GetIDsOfNames, REFIID, LPOLESTR*, UINT, LCID, DISPID*)
  UNANSWERED(Invoke, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
  UNANSWERED(get_accParent, IDispatch**)
  UNANSWERED(get_accChildCount, long*)
  UNANSWERED(get_accChild, VARIANT, IDispatch**)
  UNANSWERED(get_accName, VARIANT, BSTR*)
  UNANSWERED(get_accValue, VARIANT, BSTR*)
  UNANSWERED(get_accDescription, VARIANT, BSTR*)
  UNANSWERED(get_accRole, VARIANT, VARIANT*)
  UNANSWERED(get_accState, VARIANT, VARIANT*)
  UNANSWERED(get_accHelp, VARIANT, BSTR*)
  UNANSWERED(get_accHelpTopic, BSTR*, VARIANT, long*)
  UNANSWERED(get_accKeyboardShortcut, VARIANT, BSTR*)
  UNANSWERED(get_accFocus, VARIANT*)
  UNANSWERED(get_accSelection, VARIANT*)
  UNANSWERED(get_accDefaultAction, VARIANT, BSTR*)
  UNANSWERED(accSelect, long, VARIANT)
  UNANSWERED(accLocation, long*, long*, long*, long*, VARIANT)
  UNANSWERED(accNavigate, long, VARIANT, VARIANT*)
  UNANSWERED(accHitTest, long, long, VARIANT*)
  UNANSWERED(accDoDefaultAction, VARIANT)
  UNANSWERED(put_accName, VARIANT, BSTR)
  UNANSWERED(put_accValue, VARIANT, BSTR)
#undef UNANSWERED

 private:
  LONG refs_ = 1;
};

Unanswering g_client;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (kStops == Stops::kWhole && InSendMessage()) StopAnswering();
  switch (message) {
    case WM_ACTIVATE:
      if (kStops != Stops::kWhole && LOWORD(wparam) != WA_INACTIVE)
        NotifyWinEvent(EVENT_SYSTEM_ALERT, hwnd, OBJID_CLIENT, CHILDID_SELF);
      break;
    case WM_GETOBJECT:
      if (kStops == Stops::kGetObject) StopAnswering();
      if (kStops == Stops::kAccessible && LONG(lparam) == LONG(OBJID_CLIENT))
        return LresultFromObject(__uuidof(IAccessible), wparam, &g_client);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  if (kStops == Stops::kAccessible) CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"Unanswering";
  if (!RegisterClassW(&window_class)) return 1;
  return anchor::RunWindow(instance, L"Unanswering", L"Fennrake III", show);
}
