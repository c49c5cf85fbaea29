// The whole start-up sequence on the headless widget set: order, window, pixels, input, close.
#include <gtest/gtest.h>
#include <unistd.h>

#include <tuple>

#include "app/startup.h"
#include "form_compiler.h"
#include "runtime.h"
#include "temp_dir.h"
#include "test_files.h"
#include "toolkit/components/resources.h"
#include "toolkit/forms/application.h"
#include "toolkit/graphics/picture.h"
#include "toolkit/widgetset/headless/headless.h"
#include "tests/expected_picture/expected_picture.h"
#include "tests/window_layout.h"
#include "ui/form1.h"

namespace {

namespace hl = ws::headless;
constexpr int kClientWidth = LAYOUT_CLIENT_WIDTH, kClientHeight = LAYOUT_CLIENT_HEIGHT;
constexpr int kPictureWidth = LAYOUT_PICTURE_SCALED_WIDTH;
constexpr int kPictureHeight = LAYOUT_PICTURE_SCALED_HEIGHT;
constexpr gfx::Rect kButton{LAYOUT_BUTTON_BOUNDS};

std::uint32_t PixelAt(const gfx::Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.Pixel(x, y);
  return std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
}

// Runs the program once, with the steps given running inside its message loop.
struct ProgramRun {
  std::vector<std::string> log;
  int exit_code = -1;
  hl::WindowRecord window;
  gfx::Bitmap first_paint, after_clicks;
  std::vector<hl::DrawOp> ops;
  gfx::Bitmap twice_as_dense;  // the first paint on a screen of 2 device pixels a pixel
  std::vector<hl::DrawOp> twice_as_dense_ops;
  bool form_set_before_loop = false;
  // Areas painted as on a canvas whose images would be the program's own memory, where the
  // picture is drawn by the rows of what a paint shows.
  struct PartPaint {
    gfx::Rect area;
    int scale;
    gfx::Bitmap shot;
  };
  std::vector<PartPaint> part_paints;
};

// The whole client, across the button, the picture's right and bottom edges with the strips,
// one pixel, one row.
constexpr gfx::Rect kPartAreas[] = {{},
                                    {kButton.left - 6, kButton.top - 6, kButton.right + 4,
                                     kButton.bottom + 8},
                                    {kPictureWidth - 3, 100, kClientWidth, 140},
                                    {0, kPictureHeight - 2, 40, kClientHeight},
                                    {17, 5, 18, 6},
                                    {0, 300, kClientWidth, 301}};

const ProgramRun& TheRun() {
  static ProgramRun* run = [] {
    auto* r = new ProgramRun;
    hl::Reset();
    hl::PostEvent([r] {
      ws::Window* w = hl::LastWindow();
      r->window = *hl::Record(w);
      r->form_set_before_loop = Form1 != nullptr && Application().MainForm() == Form1;
      r->first_paint = hl::PaintWindow(w, &r->ops);
      r->twice_as_dense = hl::PaintWindow(w, &r->twice_as_dense_ops, 2);
      for (int scale : {1, 2})
        for (const gfx::Rect& area : kPartAreas)
          r->part_paints.push_back({area, scale, hl::PaintWindow(w, nullptr, scale, false, area)});
      auto* events = r->window.events;
      // Clicks on the picture, on both strips and on the button, each released where pressed.
      for (auto [x, y] : {std::pair{20, 20}, {kPictureWidth + 5, 100}, {300, kPictureHeight + 3},
                          {(kButton.left + kButton.right) / 2, (kButton.top + kButton.bottom) / 2}}) {
        events->MouseMove(x, y);
        events->MouseDown(x, y);
        events->MouseUp(x, y);
      }
      events->MouseLeave();
      r->after_clicks = hl::PaintWindow(w);
      events->CloseRequested();
    });
    r->exit_code = RunFennrake();
    r->log = hl::Log();
    return r;
  }();
  return *run;
}

TEST(Startup, RunsTheStepsInOrderAndEndsWithZero) {
  const ProgramRun& run = TheRun();
  EXPECT_EQ(run.log, (std::vector<std::string>{
                         "SetAppTitle Fennrake III",
                         "Initialize",
                         "LoadAppIcon MAINICON (none)",  // no icon group here: start-up goes on
                         "CreateWindow " LAYOUT_TITLE,
                         "ShowWindow " LAYOUT_TITLE,
                         "RunLoop",
                         "QuitLoop",
                         "RunLoop ended",
                     }));
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.form_set_before_loop);
  EXPECT_EQ(Application().Title(), "Fennrake III");
  EXPECT_TRUE(hl::MessageBoxes().empty());
}

TEST(Startup, TheWindowIsFixedCentredAndCarriesItsIcon) {
  const ws::WindowSpec& wspec = TheRun().window.wspec;
  EXPECT_EQ(wspec.caption, LAYOUT_TITLE);
  EXPECT_EQ(wspec.client_width, kClientWidth);
  EXPECT_EQ(wspec.client_height, kClientHeight);
  EXPECT_TRUE(wspec.system_menu);
  EXPECT_TRUE(wspec.minimize_box);
  EXPECT_TRUE(wspec.centred);
  EXPECT_EQ(wspec.background, gfx::colors::kBtnFace);
  // The description's 256-pixel icon, scaled to each size the widget set names.
  ASSERT_EQ(wspec.icons.size(), 2u);
  EXPECT_EQ(wspec.icons[0].width, 16);
  EXPECT_EQ(wspec.icons[1].width, 32);
  EXPECT_TRUE(TheRun().window.shown);
}

TEST(Startup, PaintsTheScaledPictureTheStripsAndTheButtonOverThem) {
  const gfx::Bitmap& shot = TheRun().first_paint;
  using namespace expected_picture;
  auto art = [](const char* name) {
    Bytes bytes = ReadSourceFile(std::string(kArtFolder) + "/" + name);
    return std::string(bytes.begin(), bytes.end());
  };
  Picture expected = ExpectedTitle(art(kTitleName), art(kDigestName));
  int wrong = 0;
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x) {
      if (kButton.Contains(x, y)) continue;
      std::uint32_t want = x < kPictureWidth && y < kPictureHeight ? expected.At(x, y)
                                                                    : hl::kFacePixel;
      if (PixelAt(shot, x, y) != want && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << PixelAt(shot, x, y)
                      << " instead of " << want;
    }
  EXPECT_EQ(wrong, 0);

  // Each pixel drawn once: the form colour in the two strips, the picture (its image, once
  // scaled) only around the button, then the button as one composite: its whole rectangle in
  // the face colour, its face, glyph and caption.
  std::vector<hl::DrawOp> ops = TheRun().ops;
  ASSERT_GE(ops.size(), 5u);
  std::size_t at = 0;
  std::vector<gfx::Rect> fills;
  for (; at < ops.size() && ops[at].kind == hl::DrawOp::kFill; ++at) fills.push_back(ops[at].rect);
  EXPECT_EQ(fills, (std::vector<gfx::Rect>{{0, kPictureHeight, kClientWidth, kClientHeight},
                                           {kPictureWidth, 0, kClientWidth, kPictureHeight}}));
  long picture_area = 0;
  for (; at < ops.size() && ops[at].kind == hl::DrawOp::kBitmap; ++at) {
    EXPECT_EQ(ops[at].rect, (gfx::Rect{0, 0, kPictureWidth, kPictureHeight}));
    EXPECT_TRUE(ops[at].clip.Intersect(kButton).Empty());
    picture_area += long(ops[at].clip.Width()) * ops[at].clip.Height();
  }
  EXPECT_EQ(picture_area, long(kClientWidth) * kPictureHeight - long(kButton.Width()) * kButton.Height());
  ASSERT_EQ(ops.size() - at, 6u);
  EXPECT_EQ(ops[at].kind, hl::DrawOp::kBeginComposite);
  EXPECT_EQ(ops[at].rect, kButton);
  EXPECT_EQ(ops.back().kind, hl::DrawOp::kEndComposite);
  ++at;
  EXPECT_EQ(ops[at].kind, hl::DrawOp::kFill);
  EXPECT_EQ(ops[at].rect, kButton);
  EXPECT_EQ(ops[at].color, gfx::colors::kBtnFace);
  EXPECT_EQ(ops[at + 1].kind, hl::DrawOp::kButtonFace);
  EXPECT_EQ(ops[at + 1].rect, kButton);
  EXPECT_EQ(ops[at + 1].look, ws::ButtonLook::kNormal);
  const hl::DrawOp &glyph = ops[at + 2], &caption = ops[at + 3];
  EXPECT_EQ(glyph.kind, hl::DrawOp::kBitmap);
  EXPECT_EQ(glyph.rect.Width(), LAYOUT_BUTTON_GLYPH_WIDTH);
  EXPECT_EQ(caption.kind, hl::DrawOp::kText);
  EXPECT_EQ(caption.text, LAYOUT_BUTTON_CAPTION);
  EXPECT_EQ(caption.font,
            (gfx::Font{LAYOUT_BUTTON_FONT_FACE, -LAYOUT_BUTTON_FONT_HEIGHT, gfx::colors::kDefault}));
  EXPECT_EQ(caption.rect.left - glyph.rect.right, LAYOUT_BUTTON_SPACING);
  EXPECT_NEAR(glyph.rect.left - kButton.left, kButton.right - caption.rect.right, 1);  // centred
}

TEST(Startup, TwiceAsDenseTheLayoutIsTheSameAndThePictureIsScaledOnceFromItsSource) {
  const ProgramRun& run = TheRun();
  // Everything is drawn where it is at one device pixel a pixel.
  auto layout = [](const std::vector<hl::DrawOp>& ops) {
    std::vector<std::tuple<int, gfx::Rect, gfx::Rect>> drawn;
    for (const hl::DrawOp& op : ops) drawn.push_back({op.kind, op.rect, op.clip});
    return drawn;
  };
  EXPECT_EQ(layout(run.twice_as_dense_ops), layout(run.ops));

  const gfx::Bitmap& shot = run.twice_as_dense;
  ASSERT_EQ(shot.width, 2 * kClientWidth);
  ASSERT_EQ(shot.height, 2 * kClientHeight);
  Bytes png = ReadSourceFile("ui/art/title.png");
  gfx::Bitmap source = DecodePng(png.data(), png.size());
  gfx::Bitmap once = ScaleBitmap(source, 2 * kPictureWidth, 2 * kPictureHeight);
  int wrong = 0, as_twice = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      if (kButton.Contains(x / 2, y / 2)) continue;
      bool picture = x < 2 * kPictureWidth && y < 2 * kPictureHeight;
      std::uint32_t want = picture ? PixelAt(once, x, y) : hl::kFacePixel;
      if (PixelAt(shot, x, y) != want && wrong++ < 5)
        ADD_FAILURE() << "device pixel " << x << "," << y << ": " << std::hex
                      << PixelAt(shot, x, y) << " instead of " << want;
      as_twice += picture && PixelAt(shot, x, y) == PixelAt(run.first_paint, x / 2, y / 2);
    }
  EXPECT_EQ(wrong, 0);
  // Not the one-pixel-a-pixel picture doubled (about 70 % of the pixels agree with it).
  EXPECT_LT(as_twice, 2 * kPictureWidth * 2 * kPictureHeight * 8 / 10) << as_twice;
}

TEST(Startup, WithoutKeptImagesEachAreaPaintsThePixelsOfTheWholePaint) {
  const ProgramRun& run = TheRun();
  ASSERT_EQ(run.part_paints.size(), 2 * std::size(kPartAreas));
  for (const ProgramRun::PartPaint& part : run.part_paints) {
    const gfx::Bitmap& whole = part.scale == 1 ? run.first_paint : run.twice_as_dense;
    const gfx::Rect client{0, 0, kClientWidth, kClientHeight};
    const gfx::Rect area = part.area.Empty() ? client : part.area;
    ASSERT_EQ(part.shot.width, whole.width);
    ASSERT_EQ(part.shot.height, whole.height);
    int wrong = 0;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x) {
        const bool inside = area.Contains(x / part.scale, y / part.scale);
        const std::uint32_t want = inside ? PixelAt(whole, x, y) : hl::kFacePixel;
        if (PixelAt(part.shot, x, y) != want && wrong++ < 3)
          ADD_FAILURE() << "area " << area.left << "," << area.top << "-" << area.right << ","
                        << area.bottom << " at scale " << part.scale << ", device pixel " << x
                        << "," << y << ": " << std::hex << PixelAt(part.shot, x, y)
                        << " instead of " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Startup, ClicksChangeNothing) {
  EXPECT_EQ(TheRun().after_clicks.rgba, TheRun().first_paint.rgba);
}

// In a child process: runs the program with `stream` as the main window's description (empty:
// its own) and no box to be had when `boxes_fail`, and tells on stderr what the user saw. Exits
// with the program's code.
[[noreturn]] void RunWithDescription(const std::vector<std::uint8_t>& stream,
                                     bool boxes_fail = false) {
  hl::Reset();
  if (boxes_fail)
    for (int box = 0; box < 2; ++box) hl::ScriptMessageBoxFailure("no box today");
  TResourceEntry replacement{"TForm1", kFormDataResourceType, stream.data(), stream.size()};
  if (!stream.empty()) RegisterResource(replacement);
  int code = RunFennrake();
  for (const hl::MessageBoxCall& box : hl::MessageBoxes())
    std::fprintf(stderr, "box \"%s\" %s %s: %s\n", box.title.c_str(),
                 box.icon == ws::MsgIcon::kError ? "error" : "other",
                 box.buttons == ws::MsgButtons::kOk ? "OK" : "OK Cancel", box.text.c_str());
  std::fflush(stderr);
  std::_Exit(code);
}

TEST(Startup, AFailureOutsideTheCreationGuardIsShownAndEndsWithOne) {
  auto compile = [](const char* text) {
    return CompileForm(text, "t.frm", [](const std::string&) -> Bytes {
      throw std::runtime_error("no files");
    }).stream;
  };
  const std::vector<std::uint8_t> bad_signature = {'T', 'P', 'F', '1', 0};
  const std::vector<std::uint8_t> no_size =
      compile("object Form1: TForm1\n  Caption = 'Fennrake III'\nend\n");
  EXPECT_EXIT_OR_SKIP(RunWithDescription(bad_signature), ::testing::ExitedWithCode(1),
              "^box \"Fennrake III\" error OK: TForm1 stream: bad signature \\(expected "
              "\"TPF0\"\\)\\.\n$");
  EXPECT_EXIT_OR_SKIP(RunWithDescription(no_size), ::testing::ExitedWithCode(1),
              "^box \"Fennrake III\" error OK: ws::CreateWindow \"Fennrake III\": client size "
              "0x0 is not positive\\.\n$");
}

// A box the user never saw is no answer: the program ends with 1 and says on standard error
// what went wrong and why there was no box, whether the creation guard's box or the fatal one
// failed.
TEST(Startup, ABoxThatCannotBeShownEndsWithOneAndTheReasonOnStandardError) {
  TempDir unreadable_marker;
  ASSERT_EQ(symlink("/proc/self/mem", unreadable_marker.Path("aprilfools.txt").c_str()), 0);
  TempDir empty;
  const char* no_box = "fennrake: no error box could be shown: no box today\n$";
  struct Case {
    const char* name;
    const TempDir& dir;
    std::vector<std::uint8_t> stream;  // empty: the program's own
    std::string error;                 // the first line on stderr
  } cases[] = {
      {"the creation guard's box", unreadable_marker, {},
       "^fennrake: Cannot read the file \"aprilfools.txt\": Input/output error\n"},
      {"the fatal box", empty, {'T', 'P', 'F', '1', 0},
       "^fennrake: TForm1 stream: bad signature \\(expected \"TPF0\"\\)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT_OR_SKIP(
        {
          if (chdir(c.dir.Path().c_str()) != 0) std::_Exit(3);
          RunWithDescription(c.stream, /*boxes_fail=*/true);
        },
        ::testing::ExitedWithCode(1), c.error + no_box);
  }
}

}  // namespace
