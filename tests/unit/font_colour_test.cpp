// What a Color means (toolkit/base/types.h), as the headless canvas resolves it, and the
// default face's name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/base/types.h"
#include "toolkit/widgetset/headless/headless.h"

namespace {

namespace hl = ws::headless;
using gfx::Color;
using gfx::Font;

// Runs draw on the canvas of a headless window and hands back what it drew.
class Painter : public ws::WindowEvents {
 public:
  explicit Painter(std::function<void(ws::Canvas&)> draw) : draw_(std::move(draw)) {}
  std::vector<hl::DrawOp> Run() {
    hl::Reset();
    ws::WindowSpec wspec;
    wspec.caption = "contract";
    wspec.client_width = 64;
    wspec.client_height = 16;
    ws::Window* w = ws::CreateWindow(wspec, this);
    std::vector<hl::DrawOp> ops;
    hl::PaintWindow(w, &ops);
    ws::DestroyWindow(w);
    return ops;
  }
  void Paint(ws::Canvas& canvas, const gfx::Rect&) override { draw_(canvas); }
  void MouseDown(int, int) override {}
  void MouseMove(int, int) override {}
  void MouseUp(int, int) override {}
  void MouseLeave() override {}
  void CloseRequested() override {}
  void AccessibleAction(std::size_t) override {}

 private:
  std::function<void(ws::Canvas&)> draw_;
};

TEST(ColourContract, EachKindOfColourResolvesAsDocumented) {
  struct Case {
    const char* what;
    Color color;
    std::uint32_t fill, text;  // 0x00RRGGBB as a fill and as a font's colour
  } cases[] = {
      {"plain 0x00BBGGRR", 0x00336699, 0x996633, 0x996633},
      {"clWindow", gfx::colors::kWindow, hl::kWindowPixel, hl::kWindowPixel},
      {"clWindowText", gfx::colors::kWindowText, hl::kWindowTextPixel, hl::kWindowTextPixel},
      {"clBtnFace", gfx::colors::kBtnFace, hl::kFacePixel, hl::kFacePixel},
      {"clBtnText", gfx::colors::kBtnText, hl::kTextPixel, hl::kTextPixel},
      {"kDefault: the face for a fill, the button text for text", gfx::colors::kDefault,
       hl::kFacePixel, hl::kTextPixel},
      {"a system index that is none of the four draws as kDefault", gfx::colors::kSystemFlag | 13,
       hl::kFacePixel, hl::kTextPixel},
      {"another high byte draws as kDefault", 0x01000005, hl::kFacePixel, hl::kTextPixel},
  };
  for (const Case& c : cases) {
    std::vector<hl::DrawOp> ops = Painter([&](ws::Canvas& canvas) {
                                    canvas.FillRect({0, 0, 8, 8}, c.color);
                                    canvas.DrawText(10, 0, "Ag", Font{"Arial", -13, c.color});
                                  }).Run();
    ASSERT_EQ(ops.size(), 2u) << c.what;
    EXPECT_EQ(ops[0].pixel, c.fill) << c.what;
    EXPECT_EQ(ops[1].pixel, c.text) << c.what;
  }
}

// What each kind of height and face measures on a real canvas is held to the system's own text
// by the probe's table (tests/probe/fonts_and_colours.h), on Windows and on GTK; the system
// colours' indices too. What is left to the portable code is the name of the default face.
TEST(FontContract, TheDefaultFaceIsNoneOrDefaultInLowerCase) {
  EXPECT_TRUE((Font{"", 0}).UsesDefaultFace());
  EXPECT_TRUE((Font{"default", -11}).UsesDefaultFace());
  EXPECT_FALSE((Font{"Default", 0}).UsesDefaultFace());  // a face of that name
  EXPECT_FALSE((Font{"Arial", 0}).UsesDefaultFace());
}

}  // namespace
