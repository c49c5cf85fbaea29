// fault-driver: runs fennrake.exe with fault-inject.dll loaded, failing one named call of the
// program (and then maybe a second) per run, drives it as a user does and says how each run
// ended.
//
//   fault-driver.exe --exe PATH --dll PATH --work DIR --phases DIR --slot NAME
//                    [--artifacts DIR] [--slow]
//
// The plans come one after another into the phases folder, plan-0.tsv, plan-1.tsv, ... (each
// written whole, then put in place); a file "end" there ends the driver. A plan has one run a
// line: "ID VARIANT ANSWER CALL1 NTH1 CALL2 NTH2 TRACE", tab-separated. VARIANT is the marker
// file in the working directory (none, empty, ini, unreadable: held open with no sharing),
// ANSWER what the creation guard's box is answered (ok, cancel), CALLn NTHn a call of calls.h
// and which of its calls fails ("-" 0: none; the second is counted from the first fault on),
// TRACE 1 to also write the counts. Drivers in several Wine sessions share the plans: a run is
// done by the one that first creates its file in claims-K\. Each writes its results to
// results-K-NAME.tsv, one line a run ("ID<TAB>key=value...", see Result::Line), and done-K-NAME
// when it has worked through plan K. Its first runs are fault-free ones of its own, whose
// window is what every run's must look like.
//
// Each run: started suspended, the DLL loaded into it, resumed; its window checked (title,
// frame, size, place, pixels after the first paint); the mouse on the button (the second
// paint), a click, the MSAA client asked for its items' names, the mouse off the button (the
// pixels again); the close box clicked. Boxes are read and answered on the way.
//
// Exits 0 at "end", 1 when the fault-free runs failed, 2 on bad arguments.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/bounded.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/image.h"
#include "tests/e2e/msaa.h"
#include "tests/faults/outcomes.h"
#include "tests/faults/win32/shared.h"
#include "tests/window_layout.h"

namespace faults {
namespace {

using e2e::Box;
using e2e::Failure;
using e2e::Image;
using e2e::Narrow;

const wchar_t kTitle[] = L"" LAYOUT_TITLE;
const wchar_t kMarkerName[] = L"aprilfools.txt";
const char kIni[] = "[General]\r\nName=Fennrake\r\n";
constexpr Box kClient{0, 0, LAYOUT_CLIENT_WIDTH, LAYOUT_CLIENT_HEIGHT};
constexpr Box kPicture{LAYOUT_PICTURE_SCALED};
constexpr Box kButton{LAYOUT_BUTTON_BOUNDS};
constexpr POINT kButtonCentre{(kButton.left + kButton.right) / 2,
                              (kButton.top + kButton.bottom) / 2};
constexpr POINT kOnPicture{40, 40};
constexpr POINT kParked{4, 4};  // screen point off the window, where each run starts

struct Options {
  std::wstring exe, dll, work, phases, slot, artifacts;
  bool slow = false;  // the emulated i686 build: longer waits
};

struct Planned {
  std::string id, variant = "none", answer = "ok";
  int call[2] = {-1, -1};
  int nth[2] = {0, 0};
  bool trace = false;
};

// How long to wait for each thing; longer for the emulated build, and on a slower machine
// (FENNRAKE_TIME_SCALE).
struct Waits {
  DWORD window = e2e::Scaled(10000), paint = e2e::Scaled(3000), exit = e2e::Scaled(5000);
  void Slow() {
    window *= 4;
    paint *= 3;
    exit *= 3;
  }
};

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

int CallByName(const std::string& name) {
  for (int i = 0; i < kCallCount; ++i)
    if (name == kCalls[i].name) return i;
  return -1;
}

std::string FaultText(int call, int nth) {
  return call < 0 ? "-" : std::string(kCalls[call].name) + ":" + std::to_string(nth);
}

// ---- the program under test, started suspended with the DLL loaded

// Where the DLL is started from: LoadLibraryW (and for the emulated build GetCommandLineW and
// GetModuleHandleW) in a process of the program's bitness. The i686 ones come from a 32-bit
// helper beside the i686 DLL: kernel32 lies at the same place in every process of one bitness.
struct Loader {
  ULONG_PTR load_library = 0, command_line = 0, module_handle = 0;
  // Under qemu-user two things differ. What WriteProcessMemory writes is not in the emulated
  // program's memory: the DLL's name travels on the command line instead, which the program's
  // own loader copies in. And the program's first thread, resumed after another thread ran the
  // process's initialisation, crashes: it stays suspended, and the program's entry point runs
  // on a thread of its own, started once the DLL is in.
  bool emulated = false;
};

// What the driver needs of the program's PE header.
struct ImageInfo {
  bool i686 = false;
  DWORD entry_point = 0;  // relative to the image's base
};

ImageInfo ReadImageInfo(const std::wstring& exe) {
  HANDLE file = CreateFileW(exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Failure("cannot open " + Narrow(exe));
  IMAGE_DOS_HEADER dos{};
  struct {
    DWORD signature;
    IMAGE_FILE_HEADER file;
    WORD magic;
    BYTE linker[2];
    DWORD sizes[3];
    DWORD entry_point;
  } nt{};
  DWORD got = 0;
  bool ok = ReadFile(file, &dos, sizeof dos, &got, nullptr) && got == sizeof dos &&
            SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
            ReadFile(file, &nt, sizeof nt, &got, nullptr) && got == sizeof nt;
  CloseHandle(file);
  if (!ok || nt.signature != IMAGE_NT_SIGNATURE)
    throw Failure("cannot read the PE header of " + Narrow(exe));
  return ImageInfo{nt.file.Machine == IMAGE_FILE_MACHINE_I386, nt.entry_point};
}

Loader I686Loader(const std::wstring& dll) {
  std::wstring helper = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"fault-loadlibrary.exe";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) throw Failure("CreatePipe failed");
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + helper + L"\"";
  if (!CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    CloseHandle(read);
    CloseHandle(write);
    throw Failure("cannot start " + Narrow(helper) + ": " + e2e::LastErrorText());
  }
  CloseHandle(write);
  // Its few bytes fit the pipe: read once it has ended, which an emulated start may never do.
  const DWORD limit = e2e::Scaled(60000);
  const bool ended = WaitForSingleObject(process.hProcess, limit) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  std::string text;
  char chunk[64];
  for (DWORD got = 0; ended && ReadFile(read, chunk, sizeof chunk, &got, nullptr) && got;)
    text.append(chunk, got);
  CloseHandle(read);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!ended)
    throw Failure(Narrow(helper) + " did not end within " + e2e::SecondsText(limit) + " s");
  Loader loader;
  char* rest = nullptr;
  loader.load_library = std::strtoull(text.c_str(), &rest, 16);
  loader.command_line = std::strtoull(rest, &rest, 16);
  loader.module_handle = std::strtoull(rest, nullptr, 16);
  if (!loader.load_library || !loader.command_line || !loader.module_handle)
    throw Failure(Narrow(helper) + " gave no addresses: \"" + text + "\"");
  loader.emulated = true;
  return loader;
}

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

class Program {
 public:
  Program(const std::wstring& exe, const ImageInfo& image, const std::wstring& dll,
          const Loader& loader, const std::wstring& work_dir, const std::wstring& stderr_path,
          const Planned& planned)
      : entry_point_(image.entry_point) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    stderr_.reset(CreateFileW(stderr_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (stderr_.get() == INVALID_HANDLE_VALUE)
      throw Failure("cannot create " + Narrow(stderr_path) + ": " + e2e::LastErrorText());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = stderr_.get();
    startup.hStdError = stderr_.get();
    std::wstring command = L"\"" + exe + L"\"";
    const std::size_t name_at = command.size() + 1;
    if (loader.emulated) command += L" " + dll;
    // Wine now and then refuses a start under load (ERROR_INTERNAL_ERROR): the program never
    // ran, so it is started once more before the run counts as one the driver could not make.
    for (int attempt = 0;; ++attempt) {
      started_at_ = GetTickCount();
      if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                         nullptr, work_dir.c_str(), &startup, &process_))
        break;
      if (attempt == 1) throw Failure("cannot start " + Narrow(exe) + ": " + e2e::LastErrorText());
      Sleep(500);
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"%ls%lu", kSharedNamePrefix, process_.dwProcessId);
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(Shared), name));
    if (!mapping_) throw Failure("CreateFileMappingW failed: " + e2e::LastErrorText());
    shared_ = static_cast<Shared*>(
        MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Shared)));
    if (!shared_) throw Failure("MapViewOfFile failed: " + e2e::LastErrorText());
    shared_->version = kSharedVersion;
    shared_->call_count = kCallCount;
    for (int i = 0; i < 2; ++i) shared_->faults[i] = Fault{planned.call[i], planned.nth[i]};
    shared_->stage = kToFirstPaint;
    Inject(dll, loader, name_at);
    if (shared_->attached != 1)
      throw Failure("the DLL did not attach (state " + std::to_string(shared_->attached) + ")");
    if (loader.emulated)
      StartEntryThread(loader);
    else
      ResumeThread(process_.hThread);
  }

  ~Program() {
    if (Running()) {
      TerminateProcess(process_.hProcess, 1);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    if (shared_) UnmapViewOfFile(shared_);
    if (process_.hThread) CloseHandle(process_.hThread);
    if (process_.hProcess) CloseHandle(process_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DWORD pid() const { return process_.dwProcessId; }
  HANDLE process() const { return process_.hProcess; }
  Shared& shared() { return *shared_; }
  bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  bool WaitExit(DWORD timeout_ms, DWORD* code) {
    if (WaitForSingleObject(process_.hProcess, timeout_ms) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process_.hProcess, code);
    return true;
  }
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  void Kill() {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
  }
  DWORD ElapsedMs() const { return GetTickCount() - started_at_; }

 private:
  // Runs `function(argument)` on a new thread of the program; its result, cut to 32 bits.
  DWORD CallRemote(ULONG_PTR function, ULONG_PTR argument, const char* what) {
    UniqueHandle thread(CreateRemoteThread(process_.hProcess, nullptr, 0,
                                           reinterpret_cast<LPTHREAD_START_ROUTINE>(function),
                                           reinterpret_cast<void*>(argument), 0, nullptr));
    if (!thread) throw Failure(std::string("CreateRemoteThread for ") + what + " failed: " +
                               e2e::LastErrorText());
    if (WaitForSingleObject(thread.get(), e2e::Scaled(60000)) != WAIT_OBJECT_0)
      throw Failure(std::string(what) + " in the program did not return within " +
                    e2e::SecondsText(e2e::Scaled(60000)) + " s");
    DWORD result = 0;
    GetExitCodeThread(thread.get(), &result);
    return result;
  }

  // The program's entry point on a thread of its own (Loader::emulated).
  void StartEntryThread(const Loader& loader) {
    ULONG_PTR base = CallRemote(loader.module_handle, 0, "GetModuleHandleW");
    if (!base) throw Failure("GetModuleHandleW(null) in the program gave null");
    UniqueHandle thread(CreateRemoteThread(
        process_.hProcess, nullptr, 0,
        reinterpret_cast<LPTHREAD_START_ROUTINE>(base + entry_point_), nullptr, 0, nullptr));
    if (!thread) throw Failure("CreateRemoteThread for the entry point failed: " +
                               e2e::LastErrorText());
    // Left suspended, the first thread crashes the emulator when the program ends, after its
    // exit code or before it.
    TerminateThread(process_.hThread, 0);
  }

  // LoadLibraryW(dll) on a thread of the suspended process, whose main thread runs nothing yet.
  void Inject(const std::wstring& dll, const Loader& loader, std::size_t name_at) {
    ULONG_PTR name = 0;
    void* remote = nullptr;
    if (loader.emulated) {
      DWORD command_line = CallRemote(loader.command_line, 0, "GetCommandLineW");
      if (!command_line) throw Failure("GetCommandLineW in the program gave null");
      name = command_line + name_at * sizeof(wchar_t);
    } else {
      std::size_t bytes = (dll.size() + 1) * sizeof(wchar_t);
      remote = VirtualAllocEx(process_.hProcess, nullptr, bytes, MEM_COMMIT | MEM_RESERVE,
                              PAGE_READWRITE);
      if (!remote || !WriteProcessMemory(process_.hProcess, remote, dll.c_str(), bytes, nullptr))
        throw Failure("cannot write the DLL's name into the program: " + e2e::LastErrorText());
      name = reinterpret_cast<ULONG_PTR>(remote);
    }
    if (!CallRemote(loader.load_library, name, "LoadLibraryW"))
      throw Failure("LoadLibraryW of " + Narrow(dll) + " failed in the program");
    if (remote) VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
  }

  DWORD entry_point_;
  PROCESS_INFORMATION process_{};
  UniqueHandle stderr_, mapping_;
  Shared* shared_ = nullptr;
  DWORD started_at_ = 0;
};

// ---- what a run saw

// What the user sees of the program; the fault-free run's is the reference.
struct Look {
  RECT window{};
  SIZE client{};
  LONG_PTR style = 0, ex_style = 0;
  std::wstring title;
  Image first, hover, last;
  POINT close_point{};
};

Look WindowLook(HWND hwnd) {
  Look look;
  GetWindowRect(hwnd, &look.window);
  RECT client{};
  GetClientRect(hwnd, &client);
  look.client = SIZE{client.right, client.bottom};
  look.style = GetWindowLongPtrW(hwnd, GWL_STYLE) & ~LONG_PTR(WS_DISABLED);
  look.ex_style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  look.title = e2e::WindowText(hwnd);
  return look;
}

struct BoxSeen {
  std::wstring title, text;
  std::vector<int> buttons;
  bool creation() const { return buttons == std::vector<int>{IDOK, IDCANCEL}; }
  bool fatal() const { return buttons == std::vector<int>{IDOK}; }
};

// The outcome classes (kRecovered, kCrash, ...): tests/faults/outcomes.json.
using namespace fault_outcomes;
using fault_outcomes::kStderr;  // not the group of calls

struct Result {
  Planned planned;
  Outcome outcome = kDriverError;
  std::string detail;
  std::vector<BoxSeen> boxes;
  bool window_seen = false;
  DWORD exit_code = STILL_ACTIVE;
  int fired[2] = {0, 0};
  std::string stderr_text;
  DWORD ms = 0;
  std::string counts, to_box, before_marker, sequence, unknown;  // for the plan's next steps
  std::string emulation;  // how the first try ended, when it was made again (Main)

  std::string Line() const {
    std::string line = planned.id + "\tvariant=" + planned.variant + "\tanswer=" + planned.answer +
                       "\tf1=" + FaultText(planned.call[0], planned.nth[0]) +
                       "\tf2=" + FaultText(planned.call[1], planned.nth[1]) +
                       "\tfired1=" + std::to_string(fired[0] - 1) +
                       "\tfired2=" + std::to_string(fired[1] - 1) + "\toutcome=" + Id(outcome) +
                       "\texit=" + std::to_string(exit_code) + "\tms=" + std::to_string(ms);
    std::string kinds;
    for (const BoxSeen& box : boxes) kinds += box.creation() ? "C" : box.fatal() ? "F" : "?";
    line += "\tboxes=" + (kinds.empty() ? std::string("-") : kinds);
    line += "\tdetail=" + Escape(detail);
    if (!boxes.empty()) line += "\tboxtext=" + Escape(Narrow(boxes.back().text));
    if (!stderr_text.empty()) line += "\tstderr=" + Escape(stderr_text);
    if (!to_box.empty()) line += "\tto_box=" + to_box;
    if (!counts.empty()) line += "\tcounts=" + counts;
    if (!before_marker.empty()) line += "\tbefore_marker=" + before_marker;
    if (!sequence.empty()) line += "\tsequence=" + sequence;
    if (!unknown.empty()) line += "\tunknown=" + unknown;
    if (!emulation.empty()) line += "\temulation=" + Escape(emulation);
    return line;
  }
};

// Ends a run early with a failure outcome.
struct Verdict {
  Outcome outcome;
  std::string detail;
};

std::string ReadText(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char chunk[4096];
  for (DWORD got = 0; ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got;)
    text.append(chunk, got);
  return text;
}

bool Crashed(DWORD code) { return code == 3 || code >= 0xC0000000u || code == 0x80000003u; }

std::string ExitText(DWORD code) {
  char text[32];
  std::snprintf(text, sizeof text, code >= 0x10000 ? "0x%08lX" : "%lu", (unsigned long)code);
  return text;
}

// Holds each run to a time limit whatever the driver waits on (a message the program never
// answers, a screen reader's call into it): past the limit the program is ended, which ends
// every wait on it; a driver still stuck a while after that ends itself, and the run, without
// a result, counts as failed in the table.
class Watchdog {
 public:
  explicit Watchdog(DWORD limit_ms) : limit_ms_(limit_ms) {
    InitializeCriticalSection(&lock_);
    CloseHandle(CreateThread(nullptr, 0, &Watchdog::Watch, this, 0, nullptr));
  }
  void Arm(HANDLE process, const std::string& id) {
    EnterCriticalSection(&lock_);
    process_ = process;
    id_ = id;
    armed_at_ = GetTickCount();
    fired_ = false;
    LeaveCriticalSection(&lock_);
  }
  // Whether the run went past its limit.
  bool Disarm() {
    EnterCriticalSection(&lock_);
    process_ = nullptr;
    bool fired = fired_;
    LeaveCriticalSection(&lock_);
    return fired;
  }
  DWORD limit_ms() const { return limit_ms_; }

 private:
  static DWORD WINAPI Watch(void* self) {
    static_cast<Watchdog*>(self)->Loop();
    return 0;
  }
  void Loop() {
    for (;; Sleep(500)) {
      EnterCriticalSection(&lock_);
      DWORD now = GetTickCount();
      if (process_ && !fired_ && now - armed_at_ > limit_ms_) {
        TerminateProcess(process_, 1);
        fired_ = true;
        fired_at_ = now;
      } else if (process_ && fired_ && now - fired_at_ > kStuckMs) {
        std::fprintf(stderr, "fault-driver: run %s: still stuck %lu s after its program ended\n",
                     id_.c_str(), (unsigned long)(kStuckMs / 1000));
        std::fflush(stderr);
        ExitProcess(4);
      }
      LeaveCriticalSection(&lock_);
    }
  }

  static constexpr DWORD kStuckMs = 30000;
  const DWORD limit_ms_;
  CRITICAL_SECTION lock_;
  HANDLE process_ = nullptr;
  std::string id_;
  DWORD armed_at_ = 0, fired_at_ = 0;
  bool fired_ = false;
};

// ---- the driver

class Driver {
 public:
  explicit Driver(Options options) : options_(std::move(options)) {
    if (options_.slow) waits_.Slow();
    image_ = ReadImageInfo(options_.exe);
    if (image_.i686) {
      loader_ = I686Loader(options_.dll);
    } else {
      loader_.load_library = reinterpret_cast<ULONG_PTR>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    }
    MakeDir(options_.work);
    for (const char* variant : {"none", "empty", "ini", "unreadable"}) {
      std::wstring dir = options_.work + L"\\" + e2e::Widen(variant);
      MakeDir(dir);
      std::wstring marker = dir + L"\\" + kMarkerName;
      std::string name = variant;
      if (name == "none") continue;
      UniqueHandle file(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file.get() == INVALID_HANDLE_VALUE) throw Failure("cannot create " + Narrow(marker));
      DWORD wrote = 0;
      if (name != "empty") WriteFile(file.get(), kIni, DWORD(sizeof kIni - 1), &wrote, nullptr);
    }
  }

  // The fault-free run whose look every run is held to; and one with no visual styles for the
  // button (its theme failing to open), which draws the face the system draws without them.
  void TakeReference() {
    Planned planned;
    planned.id = "reference";
    TakeLook(planned, &reference_);
    planned.id = "reference-unthemed";
    planned.call[0] = kCall_OpenThemeData;
    planned.nth[0] = 1;
    TakeLook(planned, &unthemed_);
  }

  void TakeLook(const Planned& planned, Look* look) {
    taking_ = look;
    Result result = Run(planned);
    taking_ = nullptr;
    if (result.outcome != kRecovered && result.outcome != kNotReached)
      throw Failure("the fault-free run " + planned.id + " did not end well: " +
                    Id(result.outcome) + ": " + result.detail);
    if (!options_.artifacts.empty()) {
      const std::wstring stem = options_.artifacts + L"\\" + e2e::Widen(planned.id) + L"-" +
                                options_.slot + L"-";
      e2e::SaveBmp(look->first, stem + L"first.bmp");
      e2e::SaveBmp(look->hover, stem + L"hover.bmp");
      e2e::SaveBmp(look->last, stem + L"last.bmp");
    }
  }

  // Run, with a failure of the driver's own as the run's outcome.
  Result RunOrFail(const Planned& planned) {
    try {
      return Run(planned);
    } catch (const Failure& e) {
      Result result;
      result.planned = planned;
      result.outcome = kDriverError;
      result.detail = e.what();
      return result;
    }
  }

  Result Run(const Planned& planned) {
    Result result;
    result.planned = planned;
    std::wstring work_dir = options_.work + L"\\" + e2e::Widen(planned.variant);
    std::wstring stderr_path = options_.work + L"\\stderr-" + e2e::Widen(planned.id) + L".txt";
    UniqueHandle held;
    if (planned.variant == "unreadable") {
      std::wstring marker = work_dir + L"\\" + kMarkerName;
      held.reset(CreateFileW(marker.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (held.get() == INVALID_HANDLE_VALUE)
        throw Failure("cannot hold " + Narrow(marker) + ": " + e2e::LastErrorText());
    }
    SetCursorPos(kParked.x, kParked.y);
    std::optional<Verdict> verdict;
    {
      Program program(options_.exe, image_, options_.dll, loader_, work_dir, stderr_path, planned);
      watchdog_.Arm(program.process(), planned.id);
      try {
        verdict = Drive(program, result);
      } catch (const Failure& e) {
        // What the driver asked of the window failed: the program hangs, unless it has ended
        // (its exit code and words then tell).
        DWORD code = 0;
        if (!program.WaitExit(waits_.exit, &code)) verdict = Verdict{kHang, e.what()};
      }
      if (watchdog_.Disarm())
        verdict = Verdict{kHang, "the run went on for more than " +
                                     std::to_string(watchdog_.limit_ms() / 1000) +
                                     " s: the driver ended the program"};
      if (program.Running()) {
        DWORD code = 0;
        if (!program.WaitExit(verdict ? 200 : waits_.exit, &code)) {
          if (!verdict) verdict = Verdict{kHang, "the program was still running at the end"};
          program.Kill();
        }
      }
      result.exit_code = program.ExitCode();
      result.ms = program.ElapsedMs();
      Collect(program.shared(), planned, &result);
    }
    result.stderr_text = ReadText(stderr_path);
    DeleteFileW(stderr_path.c_str());
    Classify(verdict, &result);
    return result;
  }

 private:
  // Where a wait ended.
  enum class Event { kDone, kBox, kExited, kTimeout };

  Event WaitFor(Program& program, DWORD timeout_ms, const std::function<bool()>& done,
                HWND* box) {
    for (DWORD start = GetTickCount();; Sleep(10)) {
      if (done()) return Event::kDone;
      if ((*box = e2e::FindMessageBox(program.pid(), 0))) return Event::kBox;
      if (!program.Running()) return Event::kExited;
      if (GetTickCount() - start > timeout_ms) return Event::kTimeout;
    }
  }

  // The program's visible window titled as it must be, or in *other one titled otherwise.
  HWND MainWindow(Program& program, HWND* other) {
    for (HWND h : e2e::VisibleTopLevelWindows(program.pid())) {
      if (e2e::ClassName(h) == L"#32770") continue;
      if (e2e::WindowText(h) == kTitle) return h;
      *other = h;
    }
    return nullptr;
  }

  // Reads a box and answers it: the creation guard's as the planned says, the fatal one with OK.
  BoxSeen Answer(Program& program, HWND box, const Planned& planned) {
    BoxSeen seen;
    // The box may still be filling in.
    for (DWORD start = GetTickCount(); GetTickCount() - start < waits_.paint; Sleep(20)) {
      seen.title = e2e::WindowText(box);
      seen.text = e2e::MessageBoxText(box);
      seen.buttons = e2e::MessageBoxButtons(box);
      std::sort(seen.buttons.begin(), seen.buttons.end());
      if (!seen.text.empty() && !seen.buttons.empty()) break;
    }
    int button = seen.creation() && planned.answer == "cancel" ? IDCANCEL : IDOK;
    if (!seen.buttons.empty()) e2e::AnswerMessageBox(box, button);
    (void)program;
    return seen;
  }

  std::optional<Verdict> Drive(Program& program, Result& result) {
    Shared& shared = program.shared();
    HWND hwnd = nullptr, box = nullptr, other = nullptr;
    auto exited = [&](const char* when) -> std::optional<Verdict> {
      DWORD code = 0;
      program.WaitExit(waits_.exit, &code);
      (void)when;
      return std::nullopt;  // judged from the exit code
    };
    // A box at any point: answered; what follows decides.
    auto on_box = [&](HWND b) -> std::optional<Verdict> {
      BoxSeen seen = Answer(program, b, result.planned);
      result.boxes.push_back(seen);
      if (seen.fatal() || (seen.creation() && result.planned.answer == "cancel")) {
        DWORD code = 0;
        if (!program.WaitExit(waits_.exit, &code))
          return Verdict{kHang, "the program went on running after its box was answered"};
        return std::nullopt;
      }
      if (!seen.creation())
        return Verdict{kWrongBox, "a box with buttons other than OK or OK and Cancel"};
      return std::optional<Verdict>();  // OK in the creation guard's box: the window follows
    };

    // Up to the window, through the creation guard's boxes.
    for (int boxes = 0;; ++boxes) {
      Event e = WaitFor(program, waits_.window,
                        [&] { return (hwnd = MainWindow(program, &other)) || other; }, &box);
      if (e == Event::kDone && hwnd) break;
      if (e == Event::kDone) {
        std::wstring title = e2e::WindowText(other);
        return Settle(program, Verdict{kWrongWindow, "a window titled \"" + Narrow(title) + "\""},
                      on_box);
      }
      if (e == Event::kExited) return exited("before the window");
      if (e == Event::kTimeout)
        return Verdict{kHang, "no window, box or exit within " +
                                  std::to_string(waits_.window / 1000) + " s"};
      if (boxes == 3) return Verdict{kWrongBox, "a fourth box before the window"};
      std::optional<Verdict> v = on_box(box);
      if (v || !program.Running() || !result.boxes.back().creation() ||
          result.planned.answer == "cancel")
        return v;
    }
    result.window_seen = true;

    // The first paint, then the window as the user sees it.
    Event e = WaitFor(program, waits_.paint, [&] { return shared.paints >= 1; }, &box);
    if (e == Event::kBox) return on_box(box);
    if (e == Event::kExited) return exited("after the window showed");
    if (e == Event::kTimeout) return Verdict{kSilent, "the window was never painted"};
    Look look = WindowLook(hwnd);
    if (std::optional<Verdict> v = CheckFrame(look)) return Settle(program, *v, on_box);
    look.first = Settled(program, hwnd, &Look::first, nullptr, &box);
    if (box) return on_box(box);
    if (!program.Running()) return exited("after the first paint");
    if (std::optional<Verdict> v = CheckPixels("after the first paint", look.first,
                                               &Look::first, result))
      return Settle(program, *v, on_box);

    // The second paint: the mouse on the button.
    e2e::MouseMoveToClient(hwnd, kButtonCentre.x, kButtonCentre.y);
    e = WaitFor(program, waits_.paint, [&] { return shared.paints >= 2; }, &box);
    if (e == Event::kBox) return on_box(box);
    if (e == Event::kExited) return exited("at the second paint");
    look.hover = Settled(program, hwnd, &Look::hover, &look.first, &box);
    if (box) return on_box(box);
    if (!program.Running()) return exited("after the second paint");
    if (std::optional<Verdict> v = CheckPixels("with the mouse on the button", look.hover,
                                               &Look::hover, result))
      return Settle(program, *v, on_box);

    // A click, what a screen reader asks, the mouse off the button.
    e2e::MouseLeftButton(true);
    e2e::MouseLeftButton(false);
    e2e::SyncWith(hwnd);
    if ((box = e2e::FindMessageBox(program.pid(), 0))) return on_box(box);
    AskAccessibility(hwnd);
    if ((box = e2e::FindMessageBox(program.pid(), 0))) return on_box(box);
    if (!program.Running()) return exited("after the click");
    e2e::MouseMoveToClient(hwnd, kOnPicture.x, kOnPicture.y);
    look.last = Settled(program, hwnd, &Look::last, &look.first, &box);
    if (!box && !taking_ && look.last != reference_.last && look.last != unthemed_.last) {
      // Under load a move now and then does not reach the window (the button stays hot): once
      // more, a pixel on.
      e2e::MouseMoveToClient(hwnd, kOnPicture.x + 1, kOnPicture.y + 1);
      look.last = Settled(program, hwnd, &Look::last, &look.first, &box);
    }
    if (box) return on_box(box);
    if (!program.Running()) return exited("after the mouse left the button");
    if (std::optional<Verdict> v = CheckPixels("with the mouse off the button", look.last,
                                               &Look::last, result))
      return Settle(program, *v, on_box);

    // Closed with the close box.
    if (taking_) look.close_point = e2e::CloseBoxPoint(hwnd);
    shared.stage = kClosing;
    POINT close = taking_ ? look.close_point : reference_.close_point;
    e2e::MouseMoveToScreen(close.x, close.y);
    e2e::MouseLeftButton(true);
    e2e::MouseLeftButton(false);
    DWORD code = 0;
    e = WaitFor(program, waits_.exit, [&] { return program.WaitExit(0, &code); }, &box);
    if (e == Event::kBox) return on_box(box);
    if (e == Event::kTimeout) return Verdict{kHang, "the program did not end after its close box"};
    if (taking_) *taking_ = look;
    return std::nullopt;
  }

  // What the user sees wrong may be on its way to the error box: a box or an exit soon after
  // decides instead.
  template <class OnBox>
  std::optional<Verdict> Settle(Program& program, const Verdict& verdict, OnBox& on_box) {
    HWND box = nullptr;
    Event e = WaitFor(program, waits_.paint, [] { return false; }, &box);
    if (e == Event::kBox) return on_box(box);
    if (e == Event::kExited) return std::nullopt;
    return verdict;
  }

  // Client pixels as soon as they are what the fault-free runs showed at this point (`which`),
  // themed or not; else the last capture once the paint wait is over. A reference run takes
  // them once the look due has come (`first`: the look after the first paint) and two captures
  // in a row agree: with the mouse on the button, a look other than the first (the hot button;
  // without visual styles there is none, and the wait ends the same); off it, the first look
  // again. A box showing meanwhile ends the wait.
  Image Settled(Program& program, HWND hwnd, Image Look::*which, const Image* first, HWND* box) {
    e2e::SyncWith(hwnd);
    Image last = e2e::CaptureClient(hwnd);
    auto expected = [&](const Image& shot) {
      if (taking_) {
        if (which == &Look::hover) return shot != *first;
        if (which == &Look::last) return shot == *first;
        return true;
      }
      return shot == reference_.*which || shot == unthemed_.*which;
    };
    bool due = expected(last);
    for (DWORD start = GetTickCount(); (taking_ || !due) && GetTickCount() - start < waits_.paint;) {
      Sleep(30);
      if ((*box = e2e::FindMessageBox(program.pid(), 0)) || !program.Running()) return last;
      Image next = e2e::CaptureClient(hwnd);
      if (taking_ && due && next == last) return next;
      last = std::move(next);
      due = due || expected(last);
    }
    return last;
  }

  std::optional<Verdict> CheckFrame(const Look& look) {
    if (taking_) return std::nullopt;
    const Look& want = reference_;
    if (look.title != want.title)
      return Verdict{kWrongWindow, "titled \"" + Narrow(look.title) + "\""};
    if (look.client.cx != want.client.cx || look.client.cy != want.client.cy)
      return Verdict{kWrongWindow, "client " + std::to_string(look.client.cx) + "x" +
                                       std::to_string(look.client.cy)};
    if (look.style != want.style || look.ex_style != want.ex_style)
      return Verdict{kWrongWindow, "another frame: style 0x" + std::to_string(look.style)};
    if (!EqualRect(&look.window, &want.window))
      return Verdict{kWrongWindow, "the frame at " + std::to_string(look.window.left) + "," +
                                       std::to_string(look.window.top) + ", not centred"};
    return std::nullopt;
  }

  // The pixels against the fault-free run's at the same point, with the button themed or not.
  std::optional<Verdict> CheckPixels(const char* when, const Image& shot, Image Look::*which,
                                     Result& result) {
    if (taking_) return std::nullopt;
    const Image& want = reference_.*which;
    e2e::Difference d = e2e::Compare(want, shot, kClient);
    if (!d.found || shot == unthemed_.*which) return std::nullopt;
    if (!options_.artifacts.empty())
      e2e::SaveBmp(shot, options_.artifacts + L"\\" + e2e::Widen(result.planned.id) + L".bmp");
    bool picture = e2e::Compare(want, shot, kPicture, kButton).found;
    bool button = e2e::Compare(want, shot, kButton).found;
    std::string where = picture && button ? "picture and button"
                        : picture         ? "picture"
                        : button          ? "button or its caption"
                                          : "strips beside the picture";
    return Verdict{picture || button ? kSilent : kWrongWindow,
                   std::string("pixels ") + when + " differ in the " + where + ": " +
                       e2e::Describe(d)};
  }

  // Names and description as a screen reader reads them; only that the program answers, in
  // time, counts.
  void AskAccessibility(HWND hwnd) {
    e2e::TakeUnanswered();
    try {
      e2e::ClientObject client(hwnd);
      long count = client.ChildCount();
      for (long child = 1; child <= count && child <= 4; ++child) client.Name(child);
      client.Description(CHILDID_SELF);
    } catch (const e2e::Unanswered&) {
      throw;
    } catch (const Failure&) {
      // The program may have no MSAA object when a fault took it: the system's answers then.
    }
    if (std::string late = e2e::TakeUnanswered(); !late.empty()) throw Failure(late);
  }

  void Collect(Shared& shared, const Planned& planned, Result* result) {
    result->fired[0] = shared.fired[0];
    result->fired[1] = shared.fired[1];
    std::string to_box;
    for (int i = 0; i < kCallCount; ++i)
      if (shared.to_box[i] && kCalls[i].fails)
        to_box += (to_box.empty() ? "" : ",") + std::string(kCalls[i].name) + ":" +
                  std::to_string(shared.to_box[i]);
    if (!result->boxes.empty()) result->to_box = to_box;
    if (!planned.trace) return;
    for (int stage = 0; stage < kStageCount; ++stage)
      for (int i = 0; i < kCallCount; ++i)
        if (shared.counts[stage][i])
          result->counts += (result->counts.empty() ? "" : ",") + std::to_string(stage) + ":" +
                            kCalls[i].name + ":" + std::to_string(shared.counts[stage][i]);
    for (int i = 0; i < kCallCount; ++i)
      if (shared.before_marker_test[i])
        result->before_marker += (result->before_marker.empty() ? "" : ",") +
                                 std::string(kCalls[i].name) + ":" +
                                 std::to_string(shared.before_marker_test[i]);
    int length = std::min<int>(int(shared.sequence_length), kSequenceLength);
    for (int i = 0; i < length; ++i)
      result->sequence += (i ? "," : "") + std::string(kCalls[shared.sequence[i]].name);
    for (int i = 0; i < shared.unknown_count; ++i)
      result->unknown += (i ? "," : "") + std::string(shared.unknown[i]);
  }

  static std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
  }

  // The system's words for an error, as the program quotes them (no full stop).
  static std::string ErrorWords(DWORD error) {
    std::string words = Lower(Narrow(e2e::SystemMessage(error)));
    while (!words.empty() && words.back() == '.') words.pop_back();
    return words;
  }

  // Whether a text names what failed: the call, the system's words for the error it left or
  // its number, or for memory, memory. The unreadable marker's own failure is the sharing
  // violation.
  static bool NamesFailure(const std::string& text, const Planned& planned, const Result& result) {
    const std::string lower = Lower(text);
    auto has = [&](const std::string& part) {
      return !part.empty() && lower.find(part) != std::string::npos;
    };
    auto names_error = [&](DWORD error) {
      return has(ErrorWords(error)) || has("error " + std::to_string(error));
    };
    for (int i = 0; i < 2; ++i) {
      if (!result.fired[i]) continue;
      const CallInfo& call = kCalls[planned.call[i]];
      if (has(Lower(call.name))) return true;
      if (call.error == kErrno || call.group == kAlloc) {
        if (has("memory")) return true;
      } else if (call.error != kKeepError && names_error(call.error)) {
        return true;
      }
    }
    return planned.variant == "unreadable" && names_error(ERROR_SHARING_VIOLATION);
  }

  void Classify(const std::optional<Verdict>& verdict, Result* result) {
    const Planned& planned = result->planned;
    const DWORD code = result->exit_code;
    auto set = [&](Outcome outcome, const std::string& detail) {
      result->outcome = outcome;
      result->detail = detail;
    };
    if (Crashed(code)) return set(kCrash, "exit " + ExitText(code));
    if (verdict && verdict->outcome == kHang) return set(kHang, verdict->detail);
    for (const BoxSeen& box : result->boxes) {
      if (box.title != kTitle)
        return set(kWrongBox, "a box titled \"" + Narrow(box.title) + "\"");
      if (!NamesFailure(Narrow(box.text), planned, *result))
        return set(kWrongBox, "the box does not name the failure: \"" + Narrow(box.text) + "\"");
    }
    if (verdict) return set(verdict->outcome, verdict->detail);
    bool faulted = result->fired[0] || result->fired[1];
    bool fails_a_call = planned.call[0] >= 0;
    if (!result->boxes.empty()) {
      const BoxSeen& last = result->boxes.back();
      if (last.fatal()) {
        if (code == 0) return set(kSilent, "exit 0 after the fatal box");
        return set(kFatalBox, "exit " + ExitText(code));
      }
      if (planned.answer == "cancel") {
        if (code != 0) return set(kWrongBox, "exit " + ExitText(code) + " after Cancel");
        return set(kCreationBox, "Cancel, exit 0");
      }
      if (!result->window_seen) {
        if (code == 0) return set(kSilent, "exit 0 without a window after OK in the box");
        if (!result->stderr_text.empty())
          return set(kStderr, "after OK in the box, exit " + ExitText(code));
        return set(kSilent, "exit " + ExitText(code) + " with no message after OK in the box");
      }
      if (code != 0) return set(kSilent, "exit " + ExitText(code) + " after the window closed");
      return set(kCreationBox, "OK, the window, exit 0");
    }
    // Without a box, the error on standard error (and why there was no box, unless that is the
    // same) is the one sound end left.
    const bool unshown = !result->stderr_text.empty() && result->boxes.empty();
    if (unshown && !NamesFailure(result->stderr_text, planned, *result))
      return set(kSilent, "standard error does not name the failure");
    if (!result->window_seen) {
      if (code == 0) return set(kSilent, "exit 0 without a window");
      if (unshown) return set(kStderr, "exit " + ExitText(code));
      return set(kSilent, "exit " + ExitText(code) + " with no message");
    }
    if (code != 0) {
      if (unshown) return set(kStderr, "exit " + ExitText(code));
      return set(kSilent, "exit " + ExitText(code) + " with no message");
    }
    if (fails_a_call && !faulted) return set(kNotReached, "the call was not made that often");
    return set(kRecovered, "");
  }

  void MakeDir(const std::wstring& dir) {
    if (!CreateDirectoryW(dir.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw Failure("cannot create " + Narrow(dir) + ": " + e2e::LastErrorText());
  }

  Options options_;
  Waits waits_;
  Watchdog watchdog_{e2e::Scaled(options_.slow ? 240000u : 90000u)};
  ImageInfo image_;
  Loader loader_;
  Look reference_, unthemed_;
  Look* taking_ = nullptr;  // a reference run's look goes there
};

// ---- the plan

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

std::vector<Planned> ReadPlan(const std::wstring& path) {
  std::string text = ReadText(path);
  std::vector<Planned> plan;
  std::size_t start = 0;
  for (std::size_t end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 8) throw Failure("plan line \"" + line + "\" has fewer than 8 fields");
    Planned planned;
    planned.id = f[0];
    planned.variant = f[1];
    planned.answer = f[2];
    for (int i = 0; i < 2; ++i) {
      if (f[3 + 2 * i] == "-") continue;
      planned.call[i] = CallByName(f[3 + 2 * i]);
      if (planned.call[i] < 0) throw Failure("plan line \"" + line + "\" names an unknown call");
      planned.nth[i] = std::atoi(f[4 + 2 * i].c_str());
    }
    planned.trace = f[7] == "1";
    plan.push_back(planned);
  }
  return plan;
}

// Takes run `id` of phase `phase` for this driver: false when another driver has it.
bool Claim(const Options& options, int phase, const std::string& id) {
  std::wstring dir = options.phases + L"\\claims-" + std::to_wstring(phase);
  CreateDirectoryW(dir.c_str(), nullptr);
  HANDLE file = CreateFileW((dir + L"\\" + e2e::Widen(id)).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteLine(HANDLE out, const std::string& line) {
  std::string text = line + "\n";
  DWORD wrote = 0;
  WriteFile(out, text.data(), DWORD(text.size()), &wrote, nullptr);
}

UniqueHandle CreateOutput(const std::wstring& path, DWORD how) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, how,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE)
    throw Failure("cannot create " + Narrow(path) + ": " + e2e::LastErrorText());
  return file;
}

int Main(int argc, wchar_t** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    auto value = [&]() -> std::wstring {
      if (i + 1 >= argc) throw Failure("missing value after " + Narrow(arg));
      return argv[++i];
    };
    if (arg == L"--exe") options.exe = value();
    else if (arg == L"--dll") options.dll = value();
    else if (arg == L"--work") options.work = value();
    else if (arg == L"--phases") options.phases = value();
    else if (arg == L"--slot") options.slot = value();
    else if (arg == L"--artifacts") options.artifacts = value();
    else if (arg == L"--slow") options.slow = true;
    else throw Failure("unknown argument " + Narrow(arg));
  }
  if (options.exe.empty() || options.dll.empty() || options.work.empty() ||
      options.phases.empty() || options.slot.empty())
    throw Failure("usage: fault-driver --exe PATH --dll PATH --work DIR --phases DIR --slot NAME "
                  "[--artifacts DIR] [--slow]");
  const std::wstring& dir = options.phases;
  Driver driver(options);
  try {
    driver.TakeReference();
  } catch (const Failure& e) {
    std::fprintf(stderr, "fault-driver: %s\n", e.what());
    return 1;
  }
  for (int phase = 0;; ++phase) {
    const std::wstring name = std::to_wstring(phase);
    const std::wstring plan_path = dir + L"\\plan-" + name + L".tsv";
    while (!Exists(plan_path)) {
      if (Exists(dir + L"\\end")) {
        std::printf("slowest calls into the program: %s\n", e2e::SlowestCalls().c_str());
        return 0;
      }
      Sleep(100);
    }
    std::vector<Planned> plan = ReadPlan(plan_path);
    UniqueHandle out = CreateOutput(dir + L"\\results-" + name + L"-" + options.slot + L".tsv",
                                    OPEN_ALWAYS);
    SetFilePointer(out.get(), 0, nullptr, FILE_END);
    for (const Planned& planned : plan) {
      if (!Claim(options, phase, planned.id)) continue;
      std::printf("RUN %s\n", planned.id.c_str());
      std::fflush(stdout);
      Result result = driver.RunOrFail(planned);
      // Under the emulation a process now and then crashes or stalls of the emulator's own
      // doing, in a run that fails nothing the program uses as much as in any other. Such a
      // run is made twice more; a crash or hang in either stands, and what the program does
      // every time is judged as it is.
      if (options.slow && (result.outcome == kCrash || result.outcome == kHang)) {
        const std::string first = std::string(Id(result.outcome)) + ": " + result.detail;
        for (int again = 0; again < 2; ++again) {
          result = driver.RunOrFail(planned);
          if (result.outcome == kCrash || result.outcome == kHang) break;
        }
        result.emulation = "first " + first;
      }
      WriteLine(out.get(), result.Line());
    }
    CreateOutput(dir + L"\\done-" + name + L"-" + options.slot, CREATE_ALWAYS);
  }
}

}  // namespace
}  // namespace faults

int wmain(int argc, wchar_t** argv) {
  try {
    return faults::Main(argc, argv);
  } catch (const e2e::Failure& e) {
    std::fprintf(stderr, "fault-driver: %s\n", e.what());
    return 2;
  }
}
