#!/usr/bin/python3
"""The Windows a fennrake.exe runs on: the version its headers state, held to what it imports and
to what the program loads as it runs.

    windows_versions.py EXE i686|x86_64 SOURCE_DIR

The headers' operating-system and subsystem versions must be the build's minimum: Windows XP
(5.1) for i686, the first x64 Windows (5.2: XP x64 and Server 2003 SP1) for x86_64. Each function
in the import table must be in the table below with a Windows no later than that. So must each
DLL and function the program loads at run time (what SOURCE_DIR's code passes to
LoadSystemLibrary, GetModuleHandleW, Resolve and GetProcAddress, and what the C runtime looks up
itself), unless the program does without it, as the table says. Prints "PASS name" / "FAIL name:
why" lines.
"""
import os
import re
import subprocess
import sys

WINDOWS = {
    "2000": (5, 0), "XP": (5, 1), "2003": (5, 2), "x64": (5, 2), "Vista": (6, 0), "7": (6, 1),
    "8": (6, 2),
}
MINIMUM = {"i686": ((5, 1), "Windows XP"), "x86_64": ((5, 2), "Windows XP x64 and Server 2003")}

# Each function the executables import: the earliest Windows that Microsoft's reference names
# for it (its minimum supported client, or server where that is earlier). "x64": in every x64
# Windows, whose unwinding it is; the reference names no version. msvcrt.dll's functions are
# documented for the compilers' C runtime, with no Windows version: they are the ones every
# msvcrt.dll since Windows 2000 exports (XP's 7.0.2600, Server 2003's 7.0.3790, both bitnesses).
IMPORTS = """
advapi32.dll CryptAcquireContextA XP        advapi32.dll CryptGenRandom XP
advapi32.dll CryptReleaseContext XP
gdi32.dll BitBlt 2000                       gdi32.dll CreateBitmap 2000
gdi32.dll CreateCompatibleDC 2000           gdi32.dll CreateDIBSection 2000
gdi32.dll CreateFontW 2000                  gdi32.dll DeleteDC 2000
gdi32.dll DeleteObject 2000                 gdi32.dll ExtTextOutW 2000
gdi32.dll GdiAlphaBlend 2000                gdi32.dll GdiFlush 2000
gdi32.dll GetTextExtentPoint32W 2000        gdi32.dll GetTextMetricsW 2000
gdi32.dll IntersectClipRect 2000            gdi32.dll RestoreDC 2000
gdi32.dll SaveDC 2000                       gdi32.dll SelectClipRgn 2000
gdi32.dll SelectObject 2000                 gdi32.dll SetBkColor 2000
gdi32.dll SetBkMode 2000                    gdi32.dll SetTextColor 2000
gdi32.dll SetViewportOrgEx 2000
kernel32.dll CloseHandle XP                 kernel32.dll CreateFileW XP
kernel32.dll CreateSemaphoreW XP            kernel32.dll DeleteCriticalSection XP
kernel32.dll EnterCriticalSection XP        kernel32.dll FindResourceW XP
kernel32.dll FormatMessageW XP              kernel32.dll FreeLibrary XP
kernel32.dll GetCurrentThreadId XP          kernel32.dll GetFileAttributesW XP
kernel32.dll GetFileSizeEx XP               kernel32.dll GetFileType XP
kernel32.dll GetLastError XP                kernel32.dll GetModuleHandleA XP
kernel32.dll GetModuleHandleW XP            kernel32.dll GetProcAddress XP
kernel32.dll GetStartupInfoA XP             kernel32.dll GetStartupInfoW XP
kernel32.dll GetSystemDirectoryW XP         kernel32.dll InitializeCriticalSection XP
kernel32.dll LeaveCriticalSection XP        kernel32.dll LoadLibraryA XP
kernel32.dll LoadLibraryExW XP              kernel32.dll LoadLibraryW XP
kernel32.dll LocalFree XP                   kernel32.dll MultiByteToWideChar 2000
kernel32.dll RaiseException XP              kernel32.dll ReadFile XP
kernel32.dll ReleaseSemaphore XP            kernel32.dll RtlCaptureContext XP
kernel32.dll RtlLookupFunctionEntry x64     kernel32.dll RtlUnwindEx x64
kernel32.dll RtlVirtualUnwind x64           kernel32.dll SetLastError XP
kernel32.dll SetUnhandledExceptionFilter XP kernel32.dll Sleep XP
kernel32.dll TlsAlloc XP                    kernel32.dll TlsFree XP
kernel32.dll TlsGetValue XP                 kernel32.dll TlsSetValue XP
kernel32.dll VirtualProtect XP              kernel32.dll VirtualQuery XP
kernel32.dll WaitForSingleObject XP         kernel32.dll WideCharToMultiByte 2000
kernel32.dll __C_specific_handler x64
msvcrt.dll __getmainargs 2000               msvcrt.dll __initenv 2000
msvcrt.dll __iob_func 2000                  msvcrt.dll __p__acmdln 2000
msvcrt.dll __p__commode 2000                msvcrt.dll __p__fmode 2000
msvcrt.dll __set_app_type 2000              msvcrt.dll __setusermatherr 2000
msvcrt.dll _acmdln 2000                     msvcrt.dll _amsg_exit 2000
msvcrt.dll _cexit 2000                      msvcrt.dll _close 2000
msvcrt.dll _commode 2000                    msvcrt.dll _exit 2000
msvcrt.dll _fmode 2000                      msvcrt.dll _initterm 2000
msvcrt.dll _iob 2000                        msvcrt.dll _onexit 2000
msvcrt.dll _open 2000                       msvcrt.dll _write 2000
msvcrt.dll abort 2000                       msvcrt.dll calloc 2000
msvcrt.dll exit 2000                        msvcrt.dll fflush 2000
msvcrt.dll fprintf 2000                     msvcrt.dll fputs 2000
msvcrt.dll free 2000                        msvcrt.dll fwrite 2000
msvcrt.dll malloc 2000                      msvcrt.dll memchr 2000
msvcrt.dll memcmp 2000                      msvcrt.dll memcpy 2000
msvcrt.dll memmove 2000                     msvcrt.dll memset 2000
msvcrt.dll realloc 2000                     msvcrt.dll signal 2000
msvcrt.dll strcmp 2000                      msvcrt.dll strlen 2000
msvcrt.dll strncmp 2000                     msvcrt.dll vfprintf 2000
msvcrt.dll wcslen 2000
user32.dll AdjustWindowRectEx 2000          user32.dll BeginPaint 2000
user32.dll ClientToScreen 2000              user32.dll CreateIconIndirect 2000
user32.dll CreateWindowExW 2000             user32.dll DefWindowProcW 2000
user32.dll DestroyIcon 2000                 user32.dll DestroyWindow 2000
user32.dll DispatchMessageW 2000            user32.dll DrawFrameControl 2000
user32.dll EndPaint 2000                    user32.dll EnumThreadWindows 2000
user32.dll GetActiveWindow 2000             user32.dll GetCapture 2000
user32.dll GetClientRect 2000               user32.dll GetFocus 2000
user32.dll GetMessageW 2000                 user32.dll GetSysColor 2000
user32.dll GetSystemMetrics 2000            user32.dll GetWindowLongPtrW 2000
user32.dll GetWindowLongW 2000              user32.dll GetWindowTextLengthW 2000
user32.dll GetWindowTextW 2000              user32.dll InvalidateRect 2000
user32.dll LoadCursorW 2000                 user32.dll LoadImageW 2000
user32.dll MessageBoxW 2000                 user32.dll NotifyWinEvent 2000
user32.dll PeekMessageW 2000                user32.dll PostMessageW 2000
user32.dll PostQuitMessage 2000             user32.dll PtInRect 2000
user32.dll RegisterClassExW 2000            user32.dll ReleaseCapture 2000
user32.dll ScreenToClient 2000              user32.dll SendMessageW 2000
user32.dll SetCapture 2000                  user32.dll SetForegroundWindow 2000
user32.dll SetWindowLongPtrW 2000           user32.dll SetWindowLongW 2000
user32.dll SetWindowPos 2000                user32.dll ShowWindow 2000
user32.dll SystemParametersInfoW 2000       user32.dll TrackMouseEvent 2000
user32.dll TranslateMessage 2000            user32.dll UpdateWindow 2000
"""

# What is loaded as the program runs: DLLs (by name) and functions (by name, with the DLL they
# are asked of), with the earliest Windows as above, and for those later than a build's minimum
# what the program does without them. "-": not a Windows name: the C runtime of the i686 build
# asks whether GCC's own DLL is loaded, which the program never ships, and goes on with the
# unwinder linked into it.
CLASSIC = ("documented from Server 2003 and Vista, and in XP's uxtheme.dll; without it the face is "
           "drawn classic")
LOADED = [
    ("kernel32.dll", None, "XP", None),
    ("kernel32.dll", "SetDefaultDllDirectories", "8",
     "before Windows 8 (or 7 and Vista without update KB2533623) each DLL is loaded from the "
     "system folder by its full path"),
    ("msimg32.dll", None, "2000", None),
    # Visual styles came with Windows XP's uxtheme.dll; the reference names Vista and 2003.
    ("uxtheme.dll", None, "XP", None),
    ("uxtheme.dll", "OpenThemeData", "2003", CLASSIC),
    ("uxtheme.dll", "CloseThemeData", "2003", CLASSIC),
    ("uxtheme.dll", "DrawThemeBackground", "2003", CLASSIC),
    ("uxtheme.dll", "GetThemeColor", "2003", CLASSIC),
    ("uxtheme.dll", "IsThemeActive", "2003", CLASSIC),
    ("uxtheme.dll", "IsAppThemed", "2003", CLASSIC),
    ("ole32.dll", None, "2000", None),
    ("ole32.dll", "CoInitializeEx", "2000", None),
    ("oleaut32.dll", None, "2000", None),
    ("oleaut32.dll", "SysAllocStringLen", "2000", None),
    ("oleacc.dll", None, "2000", None),
    ("oleacc.dll", "LresultFromObject", "2000", None),
    ("oleacc.dll", "CreateStdAccessibleObject", "2000", None),
    ("libgcc_s_dw2-1.dll", "__register_frame_info", "-", None),
    ("libgcc_s_dw2-1.dll", "__deregister_frame_info", "-", None),
]
RUNTIME_ONLY = {"i686": {"__register_frame_info", "__deregister_frame_info"}, "x86_64": set()}

failures = 0


def report(ok, name, why=""):
    global failures
    if ok:
        print("PASS %s" % name)
    else:
        failures += 1
        print("FAIL %s: %s" % (name, why))


def version_text(version):
    return "%d.%d" % version


def imports_of(headers):
    """(dll, function) pairs of the import table in objdump -p's listing."""
    pairs, dll = [], None
    for line in headers.splitlines():
        found = re.match(r"\s*DLL Name: (\S+)", line)
        if found:
            dll = found.group(1).lower()
            continue
        found = re.match(r"\t[0-9a-f]+\t +\d+ +(\S+)$", line)
        if dll and found:
            pairs.append((dll, found.group(1)))
        elif not line.strip():
            dll = None
    return pairs


def loaded_by_source(source_dir):
    """The DLLs and functions the program's code names to load at run time."""
    dlls, functions = set(), set()
    for part in ("app", "ui", "toolkit"):
        for root, _, files in os.walk(os.path.join(source_dir, part)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                text = open(os.path.join(root, name), encoding="utf-8").read()
                dlls |= set(re.findall(r'(?:LoadSystemLibrary|GetModuleHandleW)\(L"([^"]+)"\)',
                                       text))
                functions |= set(re.findall(r'(?:Resolve|GetProcAddress)\([^,;]+,\s*"(\w+)"',
                                            text))
    return dlls, functions


def main(exe, arch, source_dir):
    minimum, minimum_name = MINIMUM[arch]
    objdump = "%s-w64-mingw32-objdump" % arch
    headers = subprocess.run([objdump, "-p", exe], capture_output=True, text=True,
                             check=True).stdout
    fields = dict(re.findall(r"^(M\w+Version)\s+(\d+)$", headers, re.M))
    stated = {kind: (int(fields.get("Major%sVersion" % kind, -1)),
                     int(fields.get("Minor%sVersion" % kind, -1)))
              for kind in ("OSystem", "Subsystem")}
    report(stated["OSystem"] == minimum and stated["Subsystem"] == minimum,
           "%s: the headers state %s (%s) as the oldest Windows" %
           (arch, version_text(minimum), minimum_name),
           "operating system %s, subsystem %s" % (version_text(stated["OSystem"]),
                                                   version_text(stated["Subsystem"])))

    table = {}
    words = IMPORTS.split()
    for i in range(0, len(words), 3):
        table[(words[i], words[i + 1])] = WINDOWS[words[i + 2]]
    imported = imports_of(headers)
    late = ["%s!%s (%s)" % (dll, name, version_text(table[(dll, name)]))
            for dll, name in imported if (dll, name) in table and table[(dll, name)] > minimum]
    unlisted = ["%s!%s" % pair for pair in imported if pair not in table]
    report(imported and not late and not unlisted,
           "%s: each of the %d imports is in %s or earlier" % (arch, len(imported), minimum_name),
           "; ".join(filter(None, [
               "not in the table of windows_versions.py: " + ", ".join(unlisted) if unlisted
               else "", "later: " + ", ".join(late) if late else "",
               "no import table" if not imported else ""])))

    image = open(exe, "rb").read()
    dlls, functions = loaded_by_source(source_dir)
    functions |= RUNTIME_ONLY[arch]
    listed_dlls = {dll for dll, name, _, _ in LOADED if name is None}
    listed_functions = {name for _, name, _, _ in LOADED if name}
    missing = sorted((dlls - listed_dlls) | (functions - listed_functions))
    report(not missing, "%s: what the code loads at run time is in the table" % arch,
           "not in LOADED of windows_versions.py: " + ", ".join(missing))
    for dll, name, when, without in LOADED:
        wanted = (dll in dlls) if name is None else (name in functions)
        if not wanted:
            continue
        what = dll if name is None else "%s!%s" % (dll, name)
        text = dll.encode("utf-16-le") if name is None else b"\0" + name.encode() + b"\0"
        if text not in image:
            report(False, "%s: %s is loaded" % (arch, what), "its name is not in %s" % exe)
        elif when == "-":
            report(True, "%s: %s, not a Windows name, looked for and never found" % (arch, what))
        elif WINDOWS[when] <= minimum:
            report(True, "%s: %s, loaded at run time, is in %s or earlier" %
                   (arch, what, minimum_name))
        elif without:
            report(True, "%s: %s (%s) is later than %s: %s" %
                   (arch, what, version_text(WINDOWS[when]), minimum_name, without))
        else:
            report(False, "%s: %s is in %s or earlier" % (arch, what, minimum_name),
                   "it is %s, and the program needs it" % version_text(WINDOWS[when]))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[2] not in MINIMUM:
        sys.exit("usage: windows_versions.py EXE i686|x86_64 SOURCE_DIR")
    sys.exit(main(*sys.argv[1:]))
