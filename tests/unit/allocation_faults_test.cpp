// Every allocation of the start-up failing in turn, each run in a child process of its own: the
// run ends with the right window, or with a box naming the failure and what follows the box.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "app/startup.h"
#include "runtime.h"
#include "temp_dir.h"
#include "tests/faults/outcomes.h"
#include "toolkit/forms/application.h"
#include "toolkit/widgetset/headless/headless.h"

namespace {

// The counting allocator. While armed, the allocations whose numbers are listed fail; a plain
// struct, so that it is ready before any static constructor allocates.
struct AllocationCounter {
  bool armed;
  long count;
  long fail_at[2];  // 0: none
  int failed;
};
AllocationCounter faults;

void* Allocate(std::size_t size) {
  if (faults.armed) {
    ++faults.count;
    for (long at : faults.fail_at)
      if (at == faults.count) {
        ++faults.failed;
        throw std::bad_alloc();
      }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace hl = ws::headless;

const std::string kNoMemory = "not enough memory";

// What a run left: how it ended, what its window showed and what its boxes said.
struct RunSeen {
  bool crashed = false, hung = false;
  int code = -1;
  int faults_hit = 0;  // of those it was given
  std::string window;  // "none", or the painted pixels' digest with the caption and size
  std::vector<hl::MessageBoxCall> boxes;
  std::string standard_error;
};

std::uint64_t Digest(const gfx::Bitmap& b) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : b.rgba) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// Records go to the parent through a pipe, one field a line, boxes' texts escaped.
void Put(int fd, const std::string& line) {
  std::string out;
  for (char c : line) out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
  out += '\n';
  if (write(fd, out.data(), out.size()) < 0) std::_Exit(98);
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 'r')) {
      out += s[++i] == 'n' ? '\n' : '\r';
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string ReadAll(int fd) {
  std::string all;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, std::size_t(got));
  return all;
}

// One start-up in a child: in `dir`, every box answered OK, the allocations numbered `first`
// and `second` failing. Inside the loop the window is painted, the pixels taken, and the window closed.
RunSeen RunOnce(const TempDir& dir, long first, long second = 0) {
  int report[2], errors[2];
  if (pipe(report) != 0 || pipe(errors) != 0) std::abort();
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    close(errors[0]);
    dup2(errors[1], STDERR_FILENO);
    alarm(20);  // a hang ends as SIGALRM
    if (chdir(dir.Path().c_str()) != 0) std::_Exit(97);
    hl::Reset();
    static std::string window = "none";
    hl::PostEvent([] {
      ws::Window* w = hl::LastWindow();
      gfx::Bitmap shot = hl::PaintWindow(w);
      faults.armed = false;
      const hl::WindowRecord& record = *hl::Record(w);
      window = record.shown ? std::to_string(Digest(shot)) + " " + record.wspec.caption + " " +
                                  std::to_string(record.wspec.client_width) + "x" +
                                  std::to_string(record.wspec.client_height)
                            : "hidden";
      faults.armed = true;
      record.events->CloseRequested();
    });
    faults = {true, 0, {first, second}, 0};
    int code = RunFennrake();
    faults.armed = false;
    Put(report[1], std::to_string(faults.failed));
    Put(report[1], window);
    for (const hl::MessageBoxCall& box : hl::MessageBoxes())
      Put(report[1], (box.buttons == ws::MsgButtons::kOk ? "OK|" : "OK Cancel|") + box.title +
                         "|" + box.text);
    std::fflush(stderr);
    std::_Exit(code);
  }
  close(report[1]);
  close(errors[1]);
  std::string lines = ReadAll(report[0]);
  RunSeen run;
  run.standard_error = ReadAll(errors[0]);
  close(report[0]);
  close(errors[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) {
    run.hung = WTERMSIG(status) == SIGALRM;
    run.crashed = !run.hung;
    run.faults_hit = 2;  // unknown: the sweep goes on
    return run;
  }
  run.code = WEXITSTATUS(status);
  std::vector<std::string> fields;
  for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
    fields.push_back(Unescape(lines.substr(at, end - at)));
  if (fields.size() < 2) {
    run.crashed = true;  // it ended before it could say what it had seen
    return run;
  }
  run.faults_hit = std::atoi(fields[0].c_str());
  run.window = fields[1];
  for (std::size_t i = 2; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    std::size_t bar1 = f.find('|'), bar2 = f.find('|', bar1 + 1);
    hl::MessageBoxCall box;
    box.buttons = f.compare(0, bar1, "OK") == 0 ? ws::MsgButtons::kOk : ws::MsgButtons::kOkCancel;
    box.title = f.substr(bar1 + 1, bar2 - bar1 - 1);
    box.text = f.substr(bar2 + 1);
    run.boxes.push_back(box);
  }
  return run;
}

using fault_outcomes::Outcome;

// Judges a run against the fault-free one, whose boxes (a marker that cannot be read) may come
// too. Sets why when unsound.
Outcome Judge(const RunSeen& run, const RunSeen& clean, std::string* why) {
  auto unsound = [why, &run](Outcome outcome, const std::string& what) {
    *why = what;
    for (const hl::MessageBoxCall& box : run.boxes) *why += "; a box said \"" + box.text + "\"";
    if (!run.standard_error.empty()) *why += "; standard error: " + run.standard_error;
    return outcome;
  };
  // A window other than the fault-free one's is wrong; no window, or an exit that belies the
  // one shown, leaves the failure unsaid.
  auto unsaid = [&](const std::string& what) {
    return unsound(run.code == 0 && run.window != "none" && run.window != clean.window
                       ? fault_outcomes::kWrongWindow
                       : fault_outcomes::kSilent,
                   what);
  };
  if (run.crashed) return unsound(fault_outcomes::kCrash, "crashed");
  if (run.hung) return unsound(fault_outcomes::kHang, "hung");
  for (const hl::MessageBoxCall& box : run.boxes) {
    bool expected = false;
    for (const hl::MessageBoxCall& c : clean.boxes) expected |= c.text == box.text;
    if (box.title != "Fennrake III" || !(expected || box.text.find(kNoMemory) != std::string::npos))
      return unsound(fault_outcomes::kWrongBox,
                     "a box titled \"" + box.title + "\" says \"" + box.text + "\"");
  }
  // Where the box for the failure could not be shown, standard error says it.
  if (!run.standard_error.empty())
    return run.code == 1 && run.standard_error.find(kNoMemory) != std::string::npos
               ? fault_outcomes::kStderr
               : unsound(fault_outcomes::kSilent, "exit " + std::to_string(run.code));
  const bool window_right = run.window == clean.window;
  bool same_boxes = run.boxes.size() == clean.boxes.size();
  for (std::size_t i = 0; same_boxes && i < run.boxes.size(); ++i)
    same_boxes = run.boxes[i].text == clean.boxes[i].text;
  if (same_boxes)
    return run.code == 0 && window_right ? fault_outcomes::kRecovered
                                         : unsaid("exit " + std::to_string(run.code) +
                                                  ", window \"" + run.window + "\", no word");
  if (run.boxes.back().buttons == ws::MsgButtons::kOk)  // the fatal box
    return run.code == 1 ? fault_outcomes::kFatalBox
                         : unsound(fault_outcomes::kSilent,
                                   "the fatal box, then exit " + std::to_string(run.code));
  return run.code == 0 && window_right
             ? fault_outcomes::kCreationBox
             : unsaid("OK, then exit " + std::to_string(run.code) + " and window " + run.window);
}

struct Sweep {
  const char* name;
  std::function<void(const TempDir&)> marker;
};

class AllocationFaults : public ::testing::TestWithParam<Sweep> {};

TEST_P(AllocationFaults, EachAllocationOfTheStartUpFailingEndsSoundly) {
  SKIP_WITHOUT_CHILD_PROCESSES();
  const Sweep& sweep = GetParam();
  TempDir dir;
  sweep.marker(dir);
  const RunSeen clean = RunOnce(dir, 0);
  ASSERT_EQ(clean.code, 0) << clean.standard_error;
  ASSERT_NE(clean.window, "none");
  int counts[fault_outcomes::kOutcomeCount] = {};
  int runs = 0;
  // The first failure that reached each kind of box, for the second faults after it.
  std::map<ws::MsgButtons, long> first_box_at;
  auto check = [&](const RunSeen& run, long first, long second) {
    ++runs;
    std::string why;
    Outcome outcome = Judge(run, clean, &why);
    ++counts[int(outcome)];
    EXPECT_FALSE(fault_outcomes::Unsound(outcome))
        << fault_outcomes::Name(outcome) << ": allocation " << first
        << (second ? " and " + std::to_string(second) : "") << " failing: " << why;
    if (!second && run.boxes.size() > clean.boxes.size())
      first_box_at.emplace(run.boxes.back().buttons, first);
  };
  for (long n = 1;; ++n) {
    RunSeen run = RunOnce(dir, n);
    if (run.faults_hit == 0) break;  // the whole start-up ran with no allocation left to fail
    check(run, n, 0);
    ASSERT_LT(n, 100000);
  }
  for (const auto& [kind, first] : first_box_at)
    for (long m = first + 1;; ++m) {
      RunSeen run = RunOnce(dir, first, m);
      if (run.faults_hit < 2) break;
      check(run, first, m);
      ASSERT_LT(m, first + 100000);
    }
  // The sound classes always, the others where a run ended in them.
  std::printf("%s: %d runs:", sweep.name, runs);
  const char* comma = "";
  for (int i = 0; i < fault_outcomes::kOutcomeCount; ++i) {
    const fault_outcomes::OutcomeClass& c = fault_outcomes::kOutcomes[i];
    if (c.judgement != fault_outcomes::Judgement::kSound && !counts[i]) continue;
    std::printf("%s %s %d", comma, c.name, counts[i]);
    comma = ",";
  }
  std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(
    Markers, AllocationFaults,
    ::testing::Values(
        Sweep{"no marker", [](const TempDir&) {}},
        Sweep{"an empty marker", [](const TempDir& d) { d.Write("aprilfools.txt", ""); }},
        Sweep{"an INI marker",
              [](const TempDir& d) {
                d.Write("aprilfools.txt", "[Prank]\nEnabled=1\nWhen=April 1\n");
              }},
        // Its box answered OK: Cancel ends the process at once, before the run could tell what
        // it saw, and the steps up to the box are the same.
        Sweep{"an unreadable marker",
              [](const TempDir& d) {
                ASSERT_EQ(symlink("/proc/self/mem", d.Path("aprilfools.txt").c_str()), 0);
              }}),
    [](const ::testing::TestParamInfo<Sweep>& info) {
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
      return name;
    });

}  // namespace
