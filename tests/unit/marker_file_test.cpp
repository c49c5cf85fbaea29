// The main window's create handler and the marker file, and the error box it may lead to.
#include <gtest/gtest.h>

#include <unistd.h>

#include "temp_dir.h"
#include "toolkit/forms/application.h"
#include "toolkit/widgetset/headless/headless.h"
#include "ui/form1.h"

namespace {

namespace hl = ws::headless;

// Creates the main window in a working directory of the test's making.
class MarkerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Reset();
    Application().SetTitle("Fennrake III");
    Application().Initialize();
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    delete MarkerSettings;
    MarkerSettings = nullptr;
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  // Builds a TForm1 as the application would; its create handler runs in here.
  void CreateForm() {
    TForm1 form(nullptr);
    form.InitFromResource();
    created_controls = form.Image7 != nullptr && form.SpeedButton1 != nullptr;
  }

  TempDir dir;
  bool created_controls = false;
  char previous_[4096];
};

TEST_F(MarkerFileTest, NoFileLeavesTheSlotEmpty) {
  CreateForm();
  EXPECT_EQ(MarkerSettings, nullptr);
  EXPECT_TRUE(hl::MessageBoxes().empty());
}

TEST_F(MarkerFileTest, AFileIsLoadedAndLeftAsItWas) {
  const std::string text = "[Prank]\nEnabled=1\n";
  dir.Write("aprilfools.txt", text);
  CreateForm();
  ASSERT_NE(MarkerSettings, nullptr);
  EXPECT_EQ(MarkerSettings->ReadSections(), std::vector<std::string>{"Prank"});
  EXPECT_EQ(MarkerSettings->ReadString("Prank", "Enabled", ""), "1");
  EXPECT_EQ(dir.Read("aprilfools.txt"), text);
  EXPECT_TRUE(hl::MessageBoxes().empty());
}

TEST_F(MarkerFileTest, AnEmptyFileGivesSettingsWithNoSections) {
  dir.Write("aprilfools.txt", "");
  CreateForm();
  ASSERT_NE(MarkerSettings, nullptr);
  EXPECT_TRUE(MarkerSettings->ReadSections().empty());
}

TEST_F(MarkerFileTest, AFolderOfThatNameIsNoFile) {
  dir.MakeDir("aprilfools.txt");
  CreateForm();
  EXPECT_EQ(MarkerSettings, nullptr);
  EXPECT_TRUE(hl::MessageBoxes().empty());
}

TEST_F(MarkerFileTest, OnlyTheWorkingDirectoryIsLookedIn) {
  dir.MakeDir("elsewhere");
  dir.Write("elsewhere/aprilfools.txt", "[a]\n");
  CreateForm();
  EXPECT_EQ(MarkerSettings, nullptr);
}

TEST_F(MarkerFileTest, AnUnreadableFileShowsOneBoxAndCreationGoesOn) {
  ASSERT_EQ(symlink("/proc/self/mem", dir.Path("aprilfools.txt").c_str()), 0);
  hl::ScriptMessageBox(ws::MsgResult::kOk);
  CreateForm();
  EXPECT_EQ(MarkerSettings, nullptr);
  EXPECT_TRUE(created_controls);
  ASSERT_EQ(hl::MessageBoxes().size(), 1u);
  const hl::MessageBoxCall& box = hl::MessageBoxes()[0];
  EXPECT_EQ(box.title, "Fennrake III");
  EXPECT_EQ(box.icon, ws::MsgIcon::kError);
  EXPECT_EQ(box.buttons, ws::MsgButtons::kOkCancel);
  EXPECT_EQ(box.text,
            "Cannot read the file \"aprilfools.txt\": Input/output error.\r\n\r\n"
            "Press OK to ignore and risk data corruption.\r\n"
            "Press Cancel to kill the program.");
}

TEST_F(MarkerFileTest, CancelEndsTheProcessWithZero) {
  ASSERT_EQ(symlink("/proc/self/mem", dir.Path("aprilfools.txt").c_str()), 0);
  EXPECT_EXIT(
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
  EXPECT_EQ(ExceptionBoxText(""), std::string(".") + tail);
}

}  // namespace
