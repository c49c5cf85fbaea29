// The portable pieces every widget set is built on: the pointer filter, the exception relay,
// the changed-area tracker, the accessible items' changes and hit test, the bitmap check, the
// start of window creation and the box with a continuation where the system waits.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/base/error.h"
#include "toolkit/widgetset/accessible_items.h"
#include "toolkit/widgetset/exception_relay.h"
#include "toolkit/widgetset/headless/headless.h"
#include "toolkit/widgetset/window_core.h"

namespace {

using gfx::Rect;

// Writes down what the toolkit hears.
class EventLog : public ws::WindowEvents {
 public:
  void Paint(ws::Canvas&, const Rect&) override { heard.push_back("paint"); }
  void MouseDown(int x, int y) override { Add("down", x, y); }
  void MouseMove(int x, int y) override { Add("move", x, y); }
  void MouseUp(int x, int y) override { Add("up", x, y); }
  void MouseLeave() override { heard.push_back("leave"); }
  void CloseRequested() override { heard.push_back("close"); }
  void AccessibleAction(std::size_t i) override { heard.push_back("action " + std::to_string(i)); }
  std::vector<std::string> heard;

 private:
  // Writes an event as "down 3,4", the form the expected lists below are written in.
  void Add(const char* what, int x, int y) {
    heard.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

// Each case plays steps into a filter and compares everything the toolkit heard, in order.
// Together they pin down what the filter must remember: the last place reported, whether a press
// is held, and whether a leave arrived during that press and still has to be passed on.
TEST(PointerFilter, PassesOnWhatTheToolkitNeedsOnce) {
  using Step = void (*)(ws::PointerFilter&);
  // A step is a plain function pointer, so its lambda can capture nothing and reaches only the
  // filter it is given. That is why the checks on Up and Held sit inside the steps.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> heard;
  } cases[] = {
      {"a move to where the pointer is is dropped",
       {[](ws::PointerFilter& f) { f.Move(3, 4); }, [](ws::PointerFilter& f) { f.Move(3, 4); },
        [](ws::PointerFilter& f) { f.Move(5, 4); }},
       {"move 3,4", "move 5,4"}},
      {"a press counts as where the pointer is",
       {[](ws::PointerFilter& f) { f.Down(3, 4); }, [](ws::PointerFilter& f) { f.Move(3, 4); }},
       {"down 3,4"}},
      {"a leave is heard once, and only after the pointer was",
       {[](ws::PointerFilter& f) { f.Leave(); }, [](ws::PointerFilter& f) { f.Move(1, 1); },
        [](ws::PointerFilter& f) { f.Leave(); }, [](ws::PointerFilter& f) { f.Leave(); }},
       {"move 1,1", "leave"}},
      {"after a leave the same place is news again",
       {[](ws::PointerFilter& f) { f.Move(1, 1); }, [](ws::PointerFilter& f) { f.Leave(); },
        [](ws::PointerFilter& f) { f.Move(1, 1); }},
       {"move 1,1", "leave", "move 1,1"}},
      {"a leave during a press waits for the release outside",
       {[](ws::PointerFilter& f) { f.Down(3, 4); }, [](ws::PointerFilter& f) { f.Leave(); },
        [](ws::PointerFilter& f) { f.Move(-5, 9); },
        [](ws::PointerFilter& f) { EXPECT_TRUE(f.Up(-5, 9, false)); }},
       {"down 3,4", "move -5,9", "up -5,9", "leave"}},
      {"a release inside after a held-back leave is no leave",
       {[](ws::PointerFilter& f) { f.Down(3, 4); }, [](ws::PointerFilter& f) { f.Leave(); },
        [](ws::PointerFilter& f) { EXPECT_FALSE(f.Up(3, 4, true)); }},
       {"down 3,4", "up 3,4"}},
      {"a release without our press is not ours",
       {[](ws::PointerFilter& f) { EXPECT_FALSE(f.Up(3, 4, false)); }}, {}},
      {"a lost capture ends the press with a leave, and the release is not ours",
       {[](ws::PointerFilter& f) { f.Down(3, 4); },
        [](ws::PointerFilter& f) {
          // Losing the capture must end the press at once: Held turns false, the leave is reported
          // here, and the Up in the next step adds nothing to the log.
          f.CaptureLost();
          EXPECT_FALSE(f.Held());
        },
        [](ws::PointerFilter& f) { f.Up(3, 4, true); }},
       {"down 3,4", "leave"}},
      {"a lost capture without a press is nothing",
       {[](ws::PointerFilter& f) { f.Move(2, 2); }, [](ws::PointerFilter& f) { f.CaptureLost(); }},
       {"move 2,2"}},
  };
  for (const Case& c : cases) {
    EventLog log;
    // A new filter for each case, since one left holding a press or a position would change what
    // the next case hears.
    ws::PointerFilter filter;
    filter.Bind(&log);
    for (Step step : c.steps) step(filter);
    EXPECT_EQ(log.heard, c.heard) << c.name;
  }
}

// Guard runs a callable and returns whether it finished without throwing. A failure is held back
// until RethrowPending raises it, which also clears it.
TEST(ExceptionRelay, KeepsTheFirstFailureUntilItIsRaisedOnce) {
  ws::ExceptionRelay relay;
  EXPECT_TRUE(relay.Guard([] {}));
  EXPECT_FALSE(relay.Pending());
  relay.RethrowPending();  // nothing kept: nothing happens

  // Three failures in a row, of which only the first may be kept. Guard still returns false for
  // the later two, so callers learn of each failure even when it is not the one raised later.
  EXPECT_FALSE(relay.Guard([] { throw Exception("first"); }));
  EXPECT_FALSE(relay.Guard([] { throw std::runtime_error("second"); }));
  // An int does not derive from std::exception, so this passes only if Guard catches every type.
  EXPECT_FALSE(relay.Guard([] { throw 42; }));
  EXPECT_TRUE(relay.Pending());
  try {
    relay.RethrowPending();
    ADD_FAILURE() << "nothing raised";
  } catch (const Exception& e) {
    // Catching Exception by its own type also shows that the relay keeps the type thrown, not just
    // its text.
    EXPECT_STREQ(e.what(), "first");
  }
  EXPECT_FALSE(relay.Pending());
  // Must do nothing now: a second raise of the same failure would escape and fail the test.
  relay.RethrowPending();
}

TEST(WaitingBox, HandsOnTheAnswerBeforeItReturnsAndRaisesAsTheBoxDoes) {
  namespace hl = ws::headless;
  // Clears what earlier tests in this process scripted or recorded; the count of boxes at the end
  // depends on it.
  hl::Reset();
  // Scripted outcomes are used up in order: the first box answers Cancel, the second fails to
  // show.
  hl::ScriptMessageBox(ws::MsgResult::kCancel);
  hl::ScriptMessageBoxFailure("no box today");
  std::vector<ws::MsgResult> answers;
  auto note = [&](ws::MsgResult answer) { answers.push_back(answer); };
  ws::ShowMessageBox("text", "title", ws::MsgIcon::kError, ws::MsgButtons::kOkCancel, note);
  // Checked straight after the call, so the continuation must have run before ShowMessageBox
  // returned.
  EXPECT_EQ(answers, std::vector<ws::MsgResult>{ws::MsgResult::kCancel});
  EXPECT_THROW(
      ws::ShowMessageBox("text", "title", ws::MsgIcon::kError, ws::MsgButtons::kOkCancel, note),
      ws::MessageBoxNotShown);
  EXPECT_EQ(answers.size(), 1u) << "a box not shown has no answer";
  // The continuation is empty here, so the call has to cope with having nobody to hand the answer
  // to.
  ws::ShowMessageBox("text", "title", ws::MsgIcon::kNone, ws::MsgButtons::kOk, {});
  // Three calls were made but two boxes are recorded: the one that could not be shown leaves no
  // record.
  EXPECT_EQ(hl::MessageBoxes().size(), 2u);
}

// Changes are merged into one rectangle around them all. For {10, 10, 20, 20} and {50, 5, 60, 15}
// that takes the smallest left and top, 10 and 5, and the largest right and bottom, 60 and 20.
// Take then clips the result to the bounds.
TEST(ChangedArea, GathersChangesAndHandsOutWhatLiesInBounds) {
  struct Case {
    const char* name;
    std::vector<Rect> added;
    Rect bounds, taken;
  } cases[] = {
      {"nothing changed", {}, {0, 0, 100, 100}, {}},
      {"one change", {{10, 10, 20, 20}}, {0, 0, 100, 100}, {10, 10, 20, 20}},
      {"two changes: the rectangle around both", {{10, 10, 20, 20}, {50, 5, 60, 15}},
       {0, 0, 100, 100}, {10, 5, 60, 20}},
      {"empty changes add nothing", {{10, 10, 20, 20}, {70, 70, 70, 90}}, {0, 0, 100, 100},
       {10, 10, 20, 20}},
      {"clipped to the bounds", {{-10, 90, 30, 130}}, {0, 0, 100, 100}, {0, 90, 30, 100}},
      {"outside the bounds", {{200, 200, 210, 210}}, {0, 0, 100, 100}, {}},
  };
  for (const Case& c : cases) {
    ws::ChangedArea area;
    for (const Rect& r : c.added) area.Add(r);
    EXPECT_EQ(area.Take(c.bounds), c.taken) << c.name;
    // Taking also empties the tracker, so the same area is not handed out twice.
    EXPECT_EQ(area.Take(c.bounds), Rect{}) << c.name << ": taken twice";
  }
}

// A picture with a button over it, as a form hands them over.
ws::AccessibleItem Picture(Rect bounds = {0, 0, 300, 120}) {
  ws::AccessibleItem item;
  item.role = ws::AccessibleRole::kImage;
  item.name = "Title";
  item.bounds = bounds;
  return item;
}

// The default bounds lie wholly inside the picture's, so a point on the button is on both items
// and the hit test has to choose.
ws::AccessibleItem Button(ws::ButtonLook look = ws::ButtonLook::kNormal, std::string name = "Go",
                          Rect bounds = {100, 50, 200, 90}) {
  ws::AccessibleItem item;
  item.role = ws::AccessibleRole::kPushButton;
  item.name = std::move(name);
  item.bounds = bounds;
  item.look = look;
  item.has_action = true;
  return item;
}

// When the count or the role at some place differs, the whole set counts as new and no single
// changes are listed. Otherwise each changed item gives one entry: its index, then whether its
// look, its name and its bounds changed. So {1, false, true, true} is item 1 renamed and moved
// with the same look.
TEST(AccessibleItems, ComparingTellsANewSetOrWhatChangedInEachItem) {
  using Items = std::vector<ws::AccessibleItem>;
  using Change = ws::AccessibleItemChanges::Change;
  const Items scene = {Picture(), Button()};
  struct Case {
    const char* name;
    Items before, after;
    bool new_set;
    std::vector<Change> changed;
  } cases[] = {
      {"the same list: nothing", scene, scene, false, {}},
      {"nothing before and after", {}, {}, false, {}},
      {"the button hot: its look", scene, {Picture(), Button(ws::ButtonLook::kHot)}, false,
       {{1, true, false, false}}},
      {"the button renamed and moved at once", scene,
       {Picture(), Button(ws::ButtonLook::kNormal, "Stop", {110, 50, 210, 90})}, false,
       {{1, false, true, true}}},
      {"both changed, in order", scene,
       {Picture({0, 0, 300, 100}), Button(ws::ButtonLook::kPressed)}, false,
       {{0, false, false, true}, {1, true, false, false}}},
      {"the first list", {}, scene, true, {}},
      {"an item more", scene, {Picture(), Button(), Button()}, true, {}},
      {"an item fewer", scene, {Button()}, true, {}},
      {"as many, but another kind at a place", scene, {Button(), Picture()}, true, {}},
  };
  for (const Case& c : cases) {
    ws::AccessibleItemChanges changes = ws::CompareAccessibleItems(c.before, c.after);
    EXPECT_EQ(changes.new_set, c.new_set) << c.name;
    EXPECT_EQ(changes.changed, c.changed) << c.name;
  }
}

// Items are listed in painting order, so the last one containing the point wins. Bounds leave out
// their right and bottom edges: 200,90 is already off the button and finds the picture, and 300,10
// is off the picture too.
TEST(AccessibleItems, AtAPointTheItemOnTopIsFoundAndReadersGetItFirst) {
  using Items = std::vector<ws::AccessibleItem>;
  const Items scene = {Picture(), Button()};
  struct Case {
    const char* name;
    Items items;
    int x, y;
    // An index into items, or nullopt where no item lies under the point.
    std::optional<std::size_t> found;
  } cases[] = {
      {"the button's centre, over the picture", scene, 150, 70, 1},
      {"the button's top-left pixel", scene, 100, 50, 1},
      {"just past the button's bottom-right pixel", scene, 200, 90, 0},
      {"left of the button", scene, 99, 70, 0},
      {"the picture alone", scene, 10, 10, 0},
      {"right of everything", scene, 300, 10, std::nullopt},
      {"above everything", scene, 10, -1, std::nullopt},
      {"no items", {}, 10, 10, std::nullopt},
      {"the picture painted over the button: the picture", {Button(), Picture()}, 150, 70, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ws::TopmostItemAt(c.items, c.x, c.y), c.found) << c.name;
  // The order readers get the items in (TopmostFirst) is held to what MSAA and AT-SPI clients
  // find, by the end-to-end and AT-SPI suites.
}

// The byte count is given apart from the size, so a bitmap can hold too few or too many bytes.
gfx::Bitmap Sized(int w, int h, std::size_t pixel_bytes) {
  gfx::Bitmap b;
  b.width = w;
  b.height = h;
  b.rgba.resize(pixel_bytes);
  return b;
}

// A pixel takes 4 bytes, so 2x3 needs 24: 28 is accepted, 23 is not. For -2x-3 the product alone
// would also give 24, so each side must be checked for its sign. 65536x65536 makes 2 to the power
// 32, which wraps to 0 in 32 bits and would let 16 bytes pass.
TEST(Bitmap, IsValidWithAPositiveSizeAndAPixelForEachPlace) {
  struct Case {
    gfx::Bitmap bitmap;
    bool valid;
  } cases[] = {
      {Sized(2, 3, 24), true},         {Sized(2, 3, 28), true},   {Sized(2, 3, 23), false},
      {Sized(0, 3, 0), false},         {Sized(2, -3, 0), false},  {Sized(-2, -3, 24), false},
      {Sized(65536, 65536, 16), false},  // the product of the sides overflows 32 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.bitmap.Valid(), c.valid)
        << c.bitmap.width << "x" << c.bitmap.height << " with " << c.bitmap.rgba.size();
}

// A good spec is accepted first, then each case changes one thing and expects the exact message
// for it.
TEST(StartWindow, ChecksWhatItIsGivenAndFillsTheCore) {
  EventLog events;
  // A 2x2 bitmap needs 16 bytes, so `broken` is one byte short.
  gfx::Bitmap icon = Sized(2, 2, 16), broken = Sized(2, 2, 15);
  ws::WindowSpec good;
  good.caption = "W";
  good.client_width = 30;
  good.client_height = 20;
  good.background = gfx::colors::kWhite;
  // Two icons, so that the cases can spoil the first or the last and show that the check covers
  // both.
  good.icons = {icon, icon};

  ws::WindowCore core;
  ws::StartWindow(core, good, &events);
  EXPECT_EQ(core.events, &events);
  EXPECT_EQ(core.background, gfx::colors::kWhite);
  EXPECT_EQ(core.client_width, 30);
  EXPECT_EQ(core.client_height, 20);
  // The move reaches the log only if StartWindow bound the core's filter to these events.
  core.pointer.Move(1, 2);
  EXPECT_EQ(events.heard, std::vector<std::string>{"move 1,2"}) << "the filter is bound";

  struct Case {
    const char* name;
    // `broken` is passed in because a lambda stored as a function pointer cannot capture it.
    void (*spoil)(ws::WindowSpec&, const gfx::Bitmap& broken);
    bool no_events;
    const char* message;
  } cases[] = {
      {"no events", [](ws::WindowSpec&, const gfx::Bitmap&) {}, true,
       "ws::CreateWindow \"W\": no WindowEvents"},
      {"zero width", [](ws::WindowSpec& s, const gfx::Bitmap&) { s.client_width = 0; }, false,
       "ws::CreateWindow \"W\": client size 0x20 is not positive"},
      {"negative height", [](ws::WindowSpec& s, const gfx::Bitmap&) { s.client_height = -1; },
       false, "ws::CreateWindow \"W\": client size 30x-1 is not positive"},
      {"short first icon", [](ws::WindowSpec& s, const gfx::Bitmap& b) { s.icons[0] = b; },
       false, "ws::CreateWindow \"W\": the icon bitmap is 2x2 with 15 bytes of pixels"},
      {"short last icon", [](ws::WindowSpec& s, const gfx::Bitmap& b) { s.icons[1] = b; },
       false, "ws::CreateWindow \"W\": the icon bitmap is 2x2 with 15 bytes of pixels"},
  };
  for (const Case& c : cases) {
    // A fresh copy of the good spec, so that one case's change does not carry over into the next.
    ws::WindowSpec wspec = good;
    c.spoil(wspec, broken);
    ws::WindowCore fresh;
    try {
      // The "no events" case leaves the spec intact and passes a null handler instead.
      ws::StartWindow(fresh, wspec, c.no_events ? nullptr : &events);
      // Reached only if StartWindow did not throw; without it, an accepted bad spec would pass
      // unnoticed.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
}

}  // namespace
