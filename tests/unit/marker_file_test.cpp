// The main window's create handler and the marker file, and the error box it may lead to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "runtime.h"
#include "temp_dir.h"
#include "toolkit/forms/application.h"
#include "toolkit/widgetset/headless/headless.h"
#include "ui/form1.h"

namespace {

namespace hl = ws::headless;

// Creates the main window, as the application does, in a working directory of the test's making.
class MarkerFileTest : public ::testing::Test {
 protected:
  // The old working directory is saved before the change, for TearDown. MarkerSettings is a global
  // that outlives a test, so it is deleted and set to null, or a file loaded by an earlier test
  // could pass for this one's.
  void SetUp() override {
    hl::Reset();
    application.SetTitle("Fennrake III");
    application.Initialize();
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    delete MarkerSettings;
    MarkerSettings = nullptr;
  }
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow. This runs before the fixture's members, and with them dir, are destroyed.
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  // The create handler runs in here, under the application's creation guard.
  void CreateForm() {
    TForm1* form = nullptr;
    application.CreateForm(form);
    // Records that both controls exist once CreateForm has returned, which is how the tests see
    // that the form was built whatever came of the marker file.
    created_controls = form->Image7 != nullptr && form->SpeedButton1 != nullptr;
  }

  TApplication application;
  TempDir dir;
  bool created_controls = false;
  char previous_[4096];
};

TEST_F(MarkerFileTest, WhatIsFoundIsLoadedWhatIsNotLeavesTheSlotEmpty) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;
    // Whether MarkerSettings is set afterwards. It tells that a file was found, not that it held
    // anything: the empty file counts as loaded, with no sections.
    bool loaded;
    std::vector<std::string> sections;
    const char* enabled;  // [Prank] Enabled, "" when absent
  } cases[] = {
      {"no file", [](const TempDir&) {}, false, {}, ""},
      {"a file", [](const TempDir& d) { d.Write("aprilfools.txt", "[Prank]\nEnabled=1\n"); }, true,
       {"Prank"}, "1"},
      {"an empty file", [](const TempDir& d) { d.Write("aprilfools.txt", ""); }, true, {}, ""},
      {"a folder of that name", [](const TempDir& d) { d.MakeDir("aprilfools.txt"); }, false, {},
       ""},
      {"a file in a subfolder only",
       [](const TempDir& d) {
         // Only the working directory itself counts, so a file one level down must not be found.
         d.MakeDir("elsewhere");
         d.Write("elsewhere/aprilfools.txt", "[Prank]\nEnabled=1\n");
       },
       false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir here;
    ASSERT_EQ(chdir(here.Path().c_str()), 0);
    c.setup(here);
    // Taken before and after creation and compared, to show that the handler neither creates,
    // changes nor removes the file. A folder of that name also reads as "(no file)".
    auto marker = [&] {
      return std::filesystem::is_regular_file(here.Path("aprilfools.txt"))
                 ? here.Read("aprilfools.txt")
                 : std::string("(no file)");
    };
    std::string before = marker();
    // Clears what the row before has loaded, or a row that expects an empty slot would find the
    // old object in it.
    delete MarkerSettings;
    MarkerSettings = nullptr;
    hl::Reset();
    CreateForm();
    EXPECT_TRUE(created_controls);
    EXPECT_TRUE(hl::MessageBoxes().empty());
    ASSERT_EQ(MarkerSettings != nullptr, c.loaded);
    if (MarkerSettings) {
      EXPECT_EQ(MarkerSettings->ReadSections(), c.sections);
      EXPECT_EQ(MarkerSettings->ReadString("Prank", "Enabled", ""), c.enabled);
    }
    EXPECT_EQ(marker(), before);
  }
}

TEST_F(MarkerFileTest, AnUnreadableFileShowsOneBoxAndCreationGoesOn) {
  ASSERT_EQ(symlink("/proc/self/mem", dir.Path("aprilfools.txt").c_str()), 0);
  // The answer has to be in place before CreateForm, because the box opens and is answered inside
  // that call.
  hl::ScriptMessageBox(ws::MsgResult::kOk);
  CreateForm();
  EXPECT_EQ(MarkerSettings, nullptr);
  EXPECT_TRUE(created_controls);
  ASSERT_EQ(hl::MessageBoxes().size(), 1u);
  const hl::MessageBoxCall& box = hl::MessageBoxes()[0];
  EXPECT_EQ(box.title, "Fennrake III");
  EXPECT_EQ(box.icon, ws::MsgIcon::kError);
  EXPECT_EQ(box.buttons, ws::MsgButtons::kOkCancel);
  // The file is named without a folder, as the handler looks it up in the working directory. The
  // full stop after the reason is added by the box, since the exception's own message ends without
  // one.
  EXPECT_EQ(box.text, "Cannot read the file \"aprilfools.txt\": " + std::string(std::strerror(EIO)) +
                          ".\r\n\r\n"
                          "Press OK to ignore and risk data corruption.\r\n"
                          "Press Cancel to kill the program.");
}

TEST_F(MarkerFileTest, CancelEndsTheProcessWithZero) {
  ASSERT_EQ(symlink("/proc/self/mem", dir.Path("aprilfools.txt").c_str()), 0);
  // The statement runs in a child process, so ending it leaves the test run alive. If Cancel
  // merely returned, the child would exit with 3 and the test would fail.
  EXPECT_EXIT_OR_SKIP(
      {
        hl::ScriptMessageBox(ws::MsgResult::kCancel);
        CreateForm();
        std::exit(3);  // not reached: Cancel ends the process at once
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ExceptionBox, AddsAFullStopOnlyWhenMissing) {
  const char* tail =
      "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.";
  EXPECT_EQ(ExceptionBoxText("Disk full"), std::string("Disk full.") + tail);
  EXPECT_EQ(ExceptionBoxText("Disk full."), std::string("Disk full.") + tail);
  // An empty message has no last character to look at. It counts as lacking the full stop, so the
  // text begins with one.
  EXPECT_EQ(ExceptionBoxText(""), std::string(".") + tail);
}

}  // namespace
