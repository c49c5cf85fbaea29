// The speed button's looks, its click, and where it draws its glyph and caption.
#include <gtest/gtest.h>

#include "test_files.h"
#include "test_form.h"
#include "toolkit/widgetset/headless/headless.h"

namespace {

using ws::ButtonLook;

// The button covers x from 100 to 199 and y from 50 to 89 on the form: (150, 70) is its middle and
// (199, 89) its last pixel. Mouse events go to the form, which has to pass them on to the button.
class SpeedButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws::headless::Reset();
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    button = new TSpeedButton(&form);
    button->SetParent(&form);
    button->Left = 100, button->Top = 50, button->Width = 100, button->Height = 40;
    // Ties the click to this fixture object, so each click raises the counter that the tests read.
    button->OnClick = TNotifyEvent::Of<&SpeedButtonTest::Count>(this);
  }
  void Count(TComponent*) { ++clicks; }

  TForm form{nullptr};
  TSpeedButton* button = nullptr;
  int clicks = 0;
};

TEST_F(SpeedButtonTest, LooksFollowThePointerAndClicksOnlyOnReleaseOverIt) {
  // The steps share one form and run in order, each starting from the state the last one left, so
  // they cannot be moved about. A press is remembered while the pointer is away, and coming back
  // shows it again. A press that began on the form never turns into a click, and losing the
  // pointer drops a press for good.
  struct Step {
    const char* what;
    std::function<void(TForm&)> act;
    ButtonLook look;
    // The total so far, not the clicks of this step: it stays 1 after the single release that
    // counts.
    int clicks;
  } steps[] = {
      {"outside", [](TForm& f) { f.MouseMove(10, 10); }, ButtonLook::kNormal, 0},
      {"hover", [](TForm& f) { f.MouseMove(150, 70); }, ButtonLook::kHot, 0},
      {"press", [](TForm& f) { f.MouseDown(150, 70); }, ButtonLook::kPressed, 0},
      {"move off held", [](TForm& f) { f.MouseMove(10, 10); }, ButtonLook::kNormal, 0},
      {"move off the window held", [](TForm& f) { f.MouseMove(-40, 500); }, ButtonLook::kNormal, 0},
      {"move back held", [](TForm& f) { f.MouseMove(199, 89); }, ButtonLook::kPressed, 0},
      {"release over", [](TForm& f) { f.MouseUp(199, 89); }, ButtonLook::kHot, 1},
      {"press again", [](TForm& f) { f.MouseDown(150, 70); }, ButtonLook::kPressed, 1},
      {"release off", [](TForm& f) { f.MouseUp(5, 5); }, ButtonLook::kNormal, 1},
      {"press on the form", [](TForm& f) { f.MouseDown(5, 5); }, ButtonLook::kNormal, 1},
      {"drag onto it", [](TForm& f) { f.MouseMove(150, 70); }, ButtonLook::kNormal, 1},
      {"release on it", [](TForm& f) { f.MouseUp(150, 70); }, ButtonLook::kHot, 1},
      {"press, then the pointer is lost", [](TForm& f) { f.MouseDown(150, 70); f.MouseLeave(); },
       ButtonLook::kNormal, 1},
      {"release after the loss", [](TForm& f) { f.MouseUp(150, 70); }, ButtonLook::kHot, 1},
      {"leave", [](TForm& f) { f.MouseLeave(); }, ButtonLook::kNormal, 1},
  };
  for (const Step& s : steps) {
    s.act(form);
    EXPECT_EQ(button->Look(), s.look) << s.what;
    EXPECT_EQ(clicks, s.clicks) << s.what;
  }
}

TEST_F(SpeedButtonTest, RepaintsOnlyWhenItsLookChanges) {
  form.Show();
  // A reference to the window's list, so it also sees what the mouse calls below add. The form
  // must be shown first for there to be a window.
  auto& invalidated = ws::headless::Record(ws::headless::LastWindow())->invalidated;
  form.MouseMove(150, 70);  // hot
  form.MouseMove(151, 71);  // still hot
  form.MouseDown(151, 71);  // pressed
  // Three events but two changes of look, from normal to hot and from hot to pressed. Each
  // invalidates the button's rectangle and nothing more of the form.
  EXPECT_EQ(invalidated, (std::vector<gfx::Rect>{button->BoundsRect(), button->BoundsRect()}));
}

TEST_F(SpeedButtonTest, AnOpaqueButtonPaintsItsWholeRectangleAFlatOneItsFaceOnlyWhenLit) {
  form.Show();
  ws::Window* w = ws::headless::LastWindow();
  using Op = ws::headless::DrawOp;
  // What the button draws over its rectangle, before glyph and caption (it has neither here);
  // an opaque one draws it as one composite, a transparent one over what lies below.
  auto background = [&] {
    // Paints the whole window, then keeps the operations that cover exactly the button's
    // rectangle, which leaves out the form's own 300 by 200 background. The end of a composite is
    // kept whatever its rectangle.
    std::vector<ws::headless::DrawOp> ops;
    ws::headless::PaintWindow(w, &ops);
    std::vector<std::pair<Op::Kind, ButtonLook>> mine;
    for (const auto& op : ops)
      if (op.rect == button->BoundsRect() || op.kind == Op::kEndComposite)
        mine.push_back({op.kind, op.look});
    return mine;
  };
  // Only the button face carries a look. The other operations are expected with kNormal even while
  // the button is hot or pressed.
  const auto begin = std::pair{Op::kBeginComposite, ButtonLook::kNormal};
  const auto end = std::pair{Op::kEndComposite, ButtonLook::kNormal};
  const auto fill = std::pair{Op::kFill, ButtonLook::kNormal};
  auto face = [](ButtonLook look) { return std::pair{Op::kButtonFace, look}; };
  struct Case {
    bool transparent, flat;
    void (*act)(TForm&);
    std::vector<std::pair<Op::Kind, ButtonLook>> drawn;
  } cases[] = {
      {false, false, [](TForm& f) { f.MouseMove(5, 5); },
       {begin, fill, face(ButtonLook::kNormal), end}},
      {false, false, [](TForm& f) { f.MouseMove(150, 70); },
       {begin, fill, face(ButtonLook::kHot), end}},
      {false, false, [](TForm& f) { f.MouseDown(150, 70); },
       {begin, fill, face(ButtonLook::kPressed), end}},
      {false, true, [](TForm& f) { f.MouseMove(5, 5); }, {begin, fill, end}},
      {false, true, [](TForm& f) { f.MouseMove(150, 70); },
       {begin, fill, face(ButtonLook::kHot), end}},
      {true, false, [](TForm& f) { f.MouseMove(5, 5); }, {face(ButtonLook::kNormal)}},
      {true, true, [](TForm& f) { f.MouseMove(5, 5); }, {}},
      {true, true, [](TForm& f) { f.MouseDown(150, 70); }, {face(ButtonLook::kPressed)}},
  };
  for (const Case& c : cases) {
    // Lets go of a press from the row before and takes the pointer away, so each row starts from
    // the normal look. Otherwise the press of the third row would still be held, and the flat
    // button in the fifth would look pressed, not hot.
    form.MouseUp(5, 5);
    form.MouseLeave();
    button->Transparent = c.transparent;
    button->Flat = c.flat;
    c.act(form);
    EXPECT_EQ(background(), c.drawn) << "transparent " << c.transparent << ", flat " << c.flat
                                     << ", look " << int(button->Look());
  }
}

TEST_F(SpeedButtonTest, CentresGlyphAndCaptionTogetherAndShiftsThemWhenPressed) {
  button->Caption = "Go";  // 14 pixels wide on the headless canvas
  button->Font = {"Arial", -13, gfx::colors::kDefault};
  button->ParentFont = false;
  button->Glyph = Gradient(32, 32, true);
  button->Spacing = 4;
  form.Show();
  ws::Window* w = ws::headless::LastWindow();
  // Paints afresh on each call and leaves three operations in drawing order: face, glyph, caption.
  // The checks below rely on these positions, which hold because the button is not flat and so
  // draws its face in each look.
  auto layout = [&] {
    std::vector<ws::headless::DrawOp> ops;
    ws::headless::PaintWindow(w, &ops);
    std::vector<ws::headless::DrawOp> mine;
    for (const auto& op : ops)
      if (op.kind != ws::headless::DrawOp::kFill &&
          op.kind != ws::headless::DrawOp::kBeginComposite &&
          op.kind != ws::headless::DrawOp::kEndComposite)
        mine.push_back(op);
    return mine;
  };
  // Group: 32 + 4 + 14 = 50 wide, centred in 100: glyph at 25, caption at 61.
  auto ops = layout();
  ASSERT_EQ(ops.size(), 3u);  // the fills and the composite left out
  EXPECT_EQ(ops[0].kind, ws::headless::DrawOp::kButtonFace);
  EXPECT_EQ(ops[0].rect, button->BoundsRect());
  EXPECT_EQ(ops[0].look, ButtonLook::kNormal);
  // Across, 100 + 25 = 125, and the glyph's 32 pixels end at 157. Down, (40 - 32) / 2 = 4 puts its
  // top at 54.
  EXPECT_EQ(ops[1].rect, (gfx::Rect{125, 54, 157, 86}));
  // Starts 4 pixels after the glyph, 157 + 4 = 161. The text is 16 high, so (40 - 16) / 2 = 12
  // puts its top at 62: glyph and caption are each centred in height on their own.
  EXPECT_EQ(ops[2].rect, (gfx::Rect{161, 62, 175, 78}));
  EXPECT_EQ(ops[2].text, "Go");
  EXPECT_EQ(ops[2].font, button->Font);

  form.MouseDown(150, 70);
  ops = layout();
  EXPECT_EQ(ops[0].look, ButtonLook::kPressed);
  // Pressed, the glyph moves one pixel right and one down, from (125, 54) to (126, 55). The
  // caption moves by the same amount, so the gap between them stays 4.
  EXPECT_EQ(ops[1].rect, (gfx::Rect{126, 55, 158, 87}));
  EXPECT_EQ(ops[2].rect, (gfx::Rect{162, 63, 176, 79}));

  // A margin puts the glyph that far from the edge.
  form.MouseUp(150, 70);
  // Set after the release, because the shift of a pressed button would add a pixel to both
  // positions. The glyph starts at 100 + 3 = 103 and the caption at 103 + 32 + 4 = 139, so the
  // group is no longer centred across.
  button->Margin = 3;
  ops = layout();
  EXPECT_EQ(ops[1].rect.left, 103);
  EXPECT_EQ(ops[2].rect.left, 139);
}

}  // namespace
