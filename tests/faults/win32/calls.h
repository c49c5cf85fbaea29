// The calls the fault injector knows: each function the program imports or resolves at run time,
// with its documented failure (return value and last error), or marked as traced only.
//
//   FAILS(group, dll, name, failure, error)   failed on demand: returns `failure` (an expression,
//                                              which may use the call's arguments `args`) and sets
//                                              the last error `error`; kErrno sets errno to ENOMEM
//                                              instead, kKeepError leaves the last error alone
//   TRACED(group, dll, name)                   counted, never failed: it has no failure value,
//                                              or none for what the program passes (its own
//                                              window, a constant style): see the note below
//
// The groups say what a call is for: the i686 run fails only some of them.
//
// Left to the platform, traced only: calls whose documentation gives no failure for what the
// program passes. GetWindowLongPtrW reads the binding of the window the system hands the window
// procedure; GetClientRect and InvalidateRect take the program's own window; AdjustWindowRectEx
// constant styles; GetSystemMetrics constant indices, of which only the icon sizes are failed,
// since an icon is what the program can go without. Nor is anything failed that the C++
// runtime's unwinder calls (RtlCaptureContext and the like, not in the table at all: a wrapper
// would change what they capture).
#pragma once

#include <windows.h>

#define FAULT_CALLS(FAILS, TRACED)                                                              \
  /* memory: operator new, the C++ runtime and the toolkit's strings go through these */        \
  FAILS(kAlloc, "msvcrt.dll", malloc, nullptr, kErrno)                                          \
  FAILS(kAlloc, "msvcrt.dll", calloc, nullptr, kErrno)                                          \
  FAILS(kAlloc, "msvcrt.dll", realloc, nullptr, kErrno)                                         \
  TRACED(kAlloc, "msvcrt.dll", free)                                                            \
  /* the marker file and the system's words for an error */                                     \
  FAILS(kFile, "kernel32.dll", GetFileAttributesW, INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED) \
  FAILS(kFile, "kernel32.dll", CreateFileW, INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED)          \
  FAILS(kFile, "kernel32.dll", GetFileType, FILE_TYPE_UNKNOWN, ERROR_GEN_FAILURE)               \
  FAILS(kFile, "kernel32.dll", GetFileSizeEx, FALSE, ERROR_ACCESS_DENIED)                       \
  FAILS(kFile, "kernel32.dll", ReadFile, FALSE, ERROR_READ_FAULT)                               \
  FAILS(kFile, "kernel32.dll", CloseHandle, FALSE, ERROR_INVALID_HANDLE)                        \
  FAILS(kFile, "kernel32.dll", FormatMessageW, 0, ERROR_NOT_ENOUGH_MEMORY)                      \
  FAILS(kFile, "kernel32.dll", LocalFree, First(args...), ERROR_INVALID_HANDLE)               \
  /* text conversion */                                                                         \
  FAILS(kText, "kernel32.dll", MultiByteToWideChar, 0, ERROR_NO_UNICODE_TRANSLATION)            \
  FAILS(kText, "kernel32.dll", WideCharToMultiByte, 0, ERROR_NO_UNICODE_TRANSLATION)            \
  /* modules, resources and what they export */                                                 \
  FAILS(kModule, "kernel32.dll", GetModuleHandleW, nullptr, ERROR_MOD_NOT_FOUND)                \
  FAILS(kModule, "kernel32.dll", GetModuleHandleA, nullptr, ERROR_MOD_NOT_FOUND)                \
  FAILS(kModule, "kernel32.dll", LoadLibraryExW, nullptr, ERROR_MOD_NOT_FOUND)                  \
  FAILS(kModule, "kernel32.dll", LoadLibraryW, nullptr, ERROR_MOD_NOT_FOUND)                    \
  FAILS(kModule, "kernel32.dll", LoadLibraryA, nullptr, ERROR_MOD_NOT_FOUND)                    \
  FAILS(kModule, "kernel32.dll", FreeLibrary, FALSE, ERROR_INVALID_HANDLE)                      \
  FAILS(kModule, "kernel32.dll", GetProcAddress, nullptr, ERROR_PROC_NOT_FOUND)                 \
  FAILS(kModule, "kernel32.dll", GetSystemDirectoryW, 0, ERROR_NOT_ENOUGH_MEMORY)               \
  FAILS(kModule, "kernel32.dll", SetDefaultDllDirectories, FALSE, ERROR_INVALID_PARAMETER)      \
  FAILS(kModule, "kernel32.dll", FindResourceW, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND)         \
  /* the C++ runtime's thread-local state, its once and its locks; the C runtime's start */    \
  FAILS(kRuntime, "kernel32.dll", TlsAlloc, TLS_OUT_OF_INDEXES, ERROR_NOT_ENOUGH_MEMORY)        \
  FAILS(kRuntime, "kernel32.dll", TlsSetValue, FALSE, ERROR_NOT_ENOUGH_MEMORY)                  \
  FAILS(kRuntime, "kernel32.dll", TlsFree, FALSE, ERROR_INVALID_PARAMETER)                      \
  TRACED(kRuntime, "kernel32.dll", TlsGetValue)                                                 \
  FAILS(kRuntime, "kernel32.dll", CreateSemaphoreW, nullptr, ERROR_NOT_ENOUGH_MEMORY)           \
  FAILS(kRuntime, "kernel32.dll", ReleaseSemaphore, FALSE, ERROR_TOO_MANY_POSTS)                \
  FAILS(kRuntime, "kernel32.dll", WaitForSingleObject, WAIT_FAILED, ERROR_INVALID_HANDLE)       \
  TRACED(kRuntime, "kernel32.dll", InitializeCriticalSection)                                   \
  TRACED(kRuntime, "kernel32.dll", EnterCriticalSection)                                        \
  TRACED(kRuntime, "kernel32.dll", LeaveCriticalSection)                                        \
  TRACED(kRuntime, "kernel32.dll", DeleteCriticalSection)                                       \
  TRACED(kRuntime, "kernel32.dll", GetCurrentThreadId)                                          \
  TRACED(kRuntime, "kernel32.dll", GetLastError)                                                \
  TRACED(kRuntime, "kernel32.dll", SetLastError)                                                \
  TRACED(kRuntime, "kernel32.dll", Sleep)                                                       \
  TRACED(kRuntime, "kernel32.dll", GetStartupInfoA)                                             \
  TRACED(kRuntime, "kernel32.dll", SetUnhandledExceptionFilter)                                 \
  FAILS(kRuntime, "kernel32.dll", VirtualProtect, FALSE, ERROR_NOT_ENOUGH_MEMORY)               \
  FAILS(kRuntime, "kernel32.dll", VirtualQuery, 0, ERROR_INVALID_PARAMETER)                     \
  FAILS(kRuntime, "msvcrt.dll", _onexit, nullptr, kErrno)                                       \
  /* the stack protector's guard, drawn as the runtime starts; without it libssp's is fixed */  \
  FAILS(kRuntime, "advapi32.dll", CryptAcquireContextA, FALSE, DWORD(NTE_KEYSET_NOT_DEF))       \
  FAILS(kRuntime, "advapi32.dll", CryptGenRandom, FALSE, DWORD(NTE_FAIL))                       \
  TRACED(kRuntime, "advapi32.dll", CryptReleaseContext)                                         \
  FAILS(kRuntime, "msvcrt.dll", signal, SIG_ERR, kErrno)                                        \
  TRACED(kRuntime, "msvcrt.dll", memchr)                                                        \
  TRACED(kRuntime, "msvcrt.dll", memcmp)                                                        \
  TRACED(kRuntime, "msvcrt.dll", memcpy)                                                        \
  TRACED(kRuntime, "msvcrt.dll", memmove)                                                       \
  TRACED(kRuntime, "msvcrt.dll", memset)                                                        \
  TRACED(kRuntime, "msvcrt.dll", strcmp)                                                        \
  TRACED(kRuntime, "msvcrt.dll", strlen)                                                        \
  TRACED(kRuntime, "msvcrt.dll", strncmp)                                                       \
  TRACED(kRuntime, "msvcrt.dll", wcslen)                                                        \
  /* standard error, where an error no box could show goes */                                   \
  FAILS(kStderr, "msvcrt.dll", fputs, EOF, kErrno)                                              \
  FAILS(kStderr, "msvcrt.dll", fflush, EOF, kErrno)                                             \
  FAILS(kStderr, "msvcrt.dll", fwrite, 0, kErrno)                                               \
  FAILS(kStderr, "msvcrt.dll", vfprintf, -1, kErrno)                                            \
  /* the window class, the window and its icons */                                              \
  FAILS(kWindow, "user32.dll", RegisterClassExW, 0, ERROR_NOT_ENOUGH_MEMORY)                    \
  FAILS(kWindow, "user32.dll", LoadCursorW, nullptr, ERROR_NOT_ENOUGH_MEMORY)                   \
  TRACED(kWindow, "user32.dll", AdjustWindowRectEx)                                             \
  FAILS(kWindow, "user32.dll", CreateWindowExW, nullptr, ERROR_NOT_ENOUGH_MEMORY)               \
  FAILS(kWindow, "user32.dll", SetWindowLongPtrW, 0, ERROR_INVALID_WINDOW_HANDLE)               \
  FAILS(kWindow, "user32.dll", SetWindowLongW, 0, ERROR_INVALID_WINDOW_HANDLE)                  \
  TRACED(kWindow, "user32.dll", GetWindowLongPtrW)                                              \
  TRACED(kWindow, "user32.dll", GetWindowLongW)                                                 \
  /* the icon sizes only (inject.cpp, Counted) */                                               \
  FAILS(kWindow, "user32.dll", GetSystemMetrics, 0, kKeepError)                                 \
  TRACED(kWindow, "user32.dll", GetClientRect)                                                  \
  FAILS(kWindow, "user32.dll", SetWindowPos, FALSE, ERROR_INVALID_PARAMETER)                    \
  FAILS(kWindow, "user32.dll", LoadImageW, nullptr, ERROR_NOT_ENOUGH_MEMORY)                    \
  FAILS(kWindow, "user32.dll", CreateIconIndirect, nullptr, ERROR_NOT_ENOUGH_MEMORY)            \
  FAILS(kWindow, "user32.dll", DestroyIcon, FALSE, ERROR_INVALID_HANDLE)                        \
  FAILS(kWindow, "user32.dll", DestroyWindow, FALSE, ERROR_INVALID_WINDOW_HANDLE)               \
  FAILS(kWindow, "user32.dll", SetForegroundWindow, FALSE, kKeepError)                          \
  FAILS(kWindow, "user32.dll", UpdateWindow, FALSE, ERROR_INVALID_WINDOW_HANDLE)                \
  FAILS(kWindow, "user32.dll", GetWindowTextLengthW, 0, ERROR_INVALID_WINDOW_HANDLE)            \
  FAILS(kWindow, "user32.dll", GetWindowTextW, 0, ERROR_INVALID_WINDOW_HANDLE)                  \
  FAILS(kWindow, "user32.dll", SystemParametersInfoW, FALSE, ERROR_INVALID_PARAMETER)           \
  TRACED(kWindow, "user32.dll", ShowWindow)                                                     \
  TRACED(kWindow, "kernel32.dll", GetStartupInfoW)                                              \
  TRACED(kWindow, "user32.dll", DefWindowProcW)                                                 \
  TRACED(kWindow, "user32.dll", SendMessageW)                                                   \
  TRACED(kWindow, "user32.dll", GetSysColor)                                                    \
  TRACED(kWindow, "user32.dll", GetActiveWindow)                                                \
  TRACED(kWindow, "user32.dll", GetFocus)                                                       \
  TRACED(kWindow, "user32.dll", NotifyWinEvent)                                                 \
  /* the message loop, messages and the error box */                                            \
  FAILS(kLoop, "user32.dll", GetMessageW, -1, ERROR_INVALID_PARAMETER)                          \
  FAILS(kLoop, "user32.dll", PostMessageW, FALSE, ERROR_NOT_ENOUGH_QUOTA)                       \
  FAILS(kLoop, "user32.dll", MessageBoxW, 0, ERROR_NOT_ENOUGH_MEMORY)                           \
  TRACED(kLoop, "user32.dll", PeekMessageW)                                                     \
  TRACED(kLoop, "user32.dll", TranslateMessage)                                                 \
  TRACED(kLoop, "user32.dll", DispatchMessageW)                                                 \
  TRACED(kLoop, "user32.dll", PostQuitMessage)                                                  \
  /* the mouse */                                                                               \
  FAILS(kInput, "user32.dll", TrackMouseEvent, FALSE, ERROR_INVALID_PARAMETER)                  \
  FAILS(kInput, "user32.dll", ReleaseCapture, FALSE, ERROR_INVALID_PARAMETER)                   \
  FAILS(kInput, "user32.dll", ClientToScreen, FALSE, ERROR_INVALID_WINDOW_HANDLE)               \
  FAILS(kInput, "user32.dll", ScreenToClient, FALSE, ERROR_INVALID_WINDOW_HANDLE)               \
  TRACED(kInput, "user32.dll", SetCapture)                                                      \
  TRACED(kInput, "user32.dll", GetCapture)                                                      \
  TRACED(kInput, "user32.dll", PtInRect)                                                        \
  /* painting: images, the button's buffer, fonts, text, button faces */                        \
  FAILS(kGdi, "user32.dll", BeginPaint, nullptr, ERROR_INVALID_WINDOW_HANDLE)                   \
  TRACED(kGdi, "user32.dll", EndPaint)                                                          \
  TRACED(kGdi, "user32.dll", InvalidateRect)                                                    \
  FAILS(kGdi, "user32.dll", DrawFrameControl, FALSE, ERROR_INVALID_PARAMETER)                   \
  FAILS(kGdi, "gdi32.dll", CreateDIBSection, nullptr, ERROR_NOT_ENOUGH_MEMORY)                  \
  FAILS(kGdi, "gdi32.dll", CreateCompatibleDC, nullptr, ERROR_NOT_ENOUGH_MEMORY)                \
  FAILS(kGdi, "gdi32.dll", CreateBitmap, nullptr, ERROR_NOT_ENOUGH_MEMORY)                      \
  FAILS(kGdi, "gdi32.dll", CreateFontW, nullptr, ERROR_NOT_ENOUGH_MEMORY)                       \
  FAILS(kGdi, "gdi32.dll", GetStockObject, nullptr, ERROR_INVALID_PARAMETER)                    \
  FAILS(kGdi, "gdi32.dll", SelectObject, nullptr, ERROR_INVALID_HANDLE)                         \
  FAILS(kGdi, "gdi32.dll", DeleteObject, FALSE, ERROR_INVALID_HANDLE)                           \
  FAILS(kGdi, "gdi32.dll", DeleteDC, FALSE, ERROR_INVALID_HANDLE)                               \
  FAILS(kGdi, "gdi32.dll", BitBlt, FALSE, ERROR_INVALID_HANDLE)                                 \
  FAILS(kGdi, "gdi32.dll", GdiFlush, FALSE, kKeepError)                                         \
  FAILS(kGdi, "gdi32.dll", SaveDC, 0, ERROR_NOT_ENOUGH_MEMORY)                                  \
  FAILS(kGdi, "gdi32.dll", RestoreDC, FALSE, ERROR_INVALID_PARAMETER)                           \
  FAILS(kGdi, "gdi32.dll", SelectClipRgn, ERROR, ERROR_NOT_ENOUGH_MEMORY)                       \
  FAILS(kGdi, "gdi32.dll", IntersectClipRect, ERROR, ERROR_NOT_ENOUGH_MEMORY)                   \
  FAILS(kGdi, "gdi32.dll", SetBkMode, 0, ERROR_INVALID_PARAMETER)                               \
  FAILS(kGdi, "gdi32.dll", SetTextColor, CLR_INVALID, ERROR_INVALID_PARAMETER)                  \
  FAILS(kGdi, "gdi32.dll", SetBkColor, CLR_INVALID, ERROR_INVALID_PARAMETER)                    \
  FAILS(kGdi, "gdi32.dll", SetViewportOrgEx, FALSE, ERROR_INVALID_PARAMETER)                    \
  FAILS(kGdi, "gdi32.dll", GdiAlphaBlend, FALSE, ERROR_INVALID_PARAMETER)                       \
  FAILS(kGdi, "gdi32.dll", GetTextMetricsW, FALSE, ERROR_INVALID_HANDLE)                        \
  FAILS(kGdi, "gdi32.dll", GetTextExtentPoint32W, FALSE, ERROR_INVALID_HANDLE)                  \
  FAILS(kGdi, "gdi32.dll", ExtTextOutW, FALSE, ERROR_INVALID_HANDLE)                            \
  /* resolved at run time: the visual styles and, for screen readers, COM and MSAA */           \
  FAILS(kGdi, "uxtheme.dll", OpenThemeData, nullptr, ERROR_NOT_ENOUGH_MEMORY)                   \
  FAILS(kGdi, "uxtheme.dll", CloseThemeData, E_HANDLE, kKeepError)                              \
  FAILS(kGdi, "uxtheme.dll", DrawThemeBackground, E_FAIL, kKeepError)                           \
  FAILS(kGdi, "uxtheme.dll", GetThemeColor, E_FAIL, kKeepError)                                 \
  TRACED(kGdi, "uxtheme.dll", IsThemeActive)                                                    \
  TRACED(kGdi, "uxtheme.dll", IsAppThemed)                                                      \
  FAILS(kAccessibility, "ole32.dll", CoInitializeEx, E_OUTOFMEMORY, kKeepError)                 \
  FAILS(kAccessibility, "oleaut32.dll", SysAllocStringLen, nullptr, kKeepError)                 \
  FAILS(kAccessibility, "oleacc.dll", LresultFromObject, LRESULT(E_OUTOFMEMORY), kKeepError)    \
  FAILS(kAccessibility, "oleacc.dll", CreateStdAccessibleObject, E_OUTOFMEMORY, kKeepError)

namespace faults {

constexpr DWORD kErrno = 0xFFFFFFFF;      // errno ENOMEM, not a last error
constexpr DWORD kKeepError = 0xFFFFFFFE;  // the last error as it was

enum Group {
  kAlloc,
  kFile,
  kText,
  kModule,
  kRuntime,
  kStderr,
  kWindow,
  kLoop,
  kInput,
  kGdi,
  kAccessibility
};

enum Call {
#define FAULT_CALL_ID(group, dll, name, ...) kCall_##name,
  FAULT_CALLS(FAULT_CALL_ID, FAULT_CALL_ID)
#undef FAULT_CALL_ID
  kCallCount
};

struct CallInfo {
  const char* dll;
  const char* name;
  Group group;
  bool fails;   // false: traced only
  DWORD error;  // the last error a failure leaves, or kErrno, kKeepError
};

inline const CallInfo kCalls[kCallCount] = {
#define FAULT_CALL_FAILS(group, dll, name, failure, error) {dll, #name, group, true, error},
#define FAULT_CALL_TRACED(group, dll, name) {dll, #name, group, false, kKeepError},
    FAULT_CALLS(FAULT_CALL_FAILS, FAULT_CALL_TRACED)
#undef FAULT_CALL_FAILS
#undef FAULT_CALL_TRACED
};

}  // namespace faults
