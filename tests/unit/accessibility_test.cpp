// What the controls tell assistive technology through the widget set, and their default action.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "test_form.h"
#include "tests/window_layout.h"
#include "toolkit/forms/application.h"
#include "toolkit/widgetset/headless/headless.h"
#include "ui/form1.h"

namespace {

namespace hl = ws::headless;
using ws::AccessibleItem;
using ws::AccessibleRole;
using ws::ButtonLook;

// Shows forms in the headless widget set and checks what its window record received: the lists of
// accessible items, the descriptions and the effect of actions. In that record, accessible and
// descriptions are histories, so the last entry is the current state and the size tells how often
// something was handed over. An action names its item by index in the latest list, so the index of
// a control shifts as others come and go. The first test runs TForm1 itself; the others use the
// small form of Scene.
AccessibleItem Item(AccessibleRole role, std::string name, gfx::Rect bounds, ButtonLook look,
                    bool has_action) {
  AccessibleItem item;
  item.role = role;
  item.name = std::move(name);
  item.bounds = bounds;
  item.look = look;
  item.has_action = has_action;
  return item;
}

// Text for failure messages. The button of Scene begins as: button "Go" 100,50-200,90, followed by
// its look as a number. A role other than kImage is printed as a button.
std::string Describe(const std::vector<AccessibleItem>& items) {
  std::string text;
  for (const AccessibleItem& i : items) {
    text += std::string(i.role == AccessibleRole::kImage ? " image" : " button") + " \"" +
            i.name + "\" " + std::to_string(i.bounds.left) + "," + std::to_string(i.bounds.top) +
            "-" + std::to_string(i.bounds.right) + "," + std::to_string(i.bounds.bottom) +
            " look " + std::to_string(int(i.look)) + (i.has_action ? " action" : "");
  }
  return text.empty() ? " (none)" : text;
}

TEST(Accessibility, TheMainWindowShowsThePictureAndTheButtonAndTheActionsChangeNothing) {
  hl::Reset();
  TApplication application;
  application.SetTitle("Fennrake III");
  application.Initialize();
  TForm1* form = nullptr;
  application.CreateForm(form);
  form->Show();
  // Held by reference, so the checks at the end see what the actions added to the record.
  hl::WindowRecord& window = *hl::Record(hl::LastWindow());
  ASSERT_EQ(window.accessible.size(), 1u);  // handed over once, when the window was made
  // Each item as far as the client shows it (the picture control reaches past it); a button has
  // an action.
#define SHOWN_ITEM(id, role, name, left, top, right, bottom)                                    \
  Item(AccessibleRole::k##role, name,                                                         \
       {left, top, std::min(right, LAYOUT_CLIENT_WIDTH), std::min(bottom, LAYOUT_CLIENT_HEIGHT)}, \
       ButtonLook::kNormal, AccessibleRole::k##role == AccessibleRole::kPushButton),
  // Each layout entry expands to an Item call with a trailing comma, so the braces receive the
  // whole list. The role is pasted after a k: PushButton becomes kPushButton, which also sets
  // has_action. Just the right and bottom edges are clamped to the client.
  const std::vector<AccessibleItem> expected = {LAYOUT_ITEMS(SHOWN_ITEM)};
#undef SHOWN_ITEM
  EXPECT_EQ(window.accessible.back(), expected) << Describe(window.accessible.back());
  // What a reader speaks with the window: its one message.
  EXPECT_EQ(window.descriptions, std::vector<std::string>{LAYOUT_MESSAGE});

  // Taken before the actions, as the picture to compare with afterwards.
  gfx::Bitmap before = hl::PaintWindow(hl::LastWindow());
  // Index 1 comes twice, so a change that shows up only on a repeated action is caught as well.
  for (std::size_t item : {0u, 1u, 2u, 1u}) window.events->AccessibleAction(item);
  EXPECT_EQ(hl::PaintWindow(hl::LastWindow()).rgba, before.rgba);
  // Equal pixels alone would not reveal a needless repaint; an empty list of invalidations does.
  EXPECT_TRUE(window.invalidated.empty());
  EXPECT_EQ(window.accessible.size(), 1u);
  EXPECT_EQ(window.descriptions.size(), 1u);
  EXPECT_TRUE(hl::MessageBoxes().empty());
}

// A form with a picture and a button, both bound to a handler that counts; headless state is
// reset when it is made.
struct Scene {
  Scene() {
    hl::Reset();
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    // The picture goes in first, so it is painted first and the button lies over it. The button is
    // wholly inside the picture: (150, 70) hits the button, (20, 20) just the picture.
    picture = Add<TImage>({0, 0, 300, 120});
    button = Add<TSpeedButton>({100, 50, 200, 90});
    button->Caption = "Go";
  }

  template <class Control>
  Control* Add(gfx::Rect bounds) {
    auto* c = new Control(&form);
    c->Left = bounds.left, c->Top = bounds.top;
    c->Width = bounds.Width(), c->Height = bounds.Height();
    // The picture gets the handler as well, so its lack of an action comes from what it is and not
    // from a missing handler.
    c->OnClick = TNotifyEvent::Of<&TTestForm::Clicked>(&form);
    // Joins the form last, with bounds and handler already in place.
    c->SetParent(&form);
    return c;
  }

  hl::WindowRecord& Window() { return *hl::Record(hl::LastWindow()); }
  // Needs at least one list, so call it after Show. Fetch it again after a change: a new list is a
  // new entry, and the old reference may dangle once the vector grows.
  const std::vector<AccessibleItem>& Items() { return Window().accessible.back(); }

  TTestForm form{nullptr};
  TImage* picture = nullptr;
  TSpeedButton* button = nullptr;
};

// Each test gets a new Scene and with it a click count of its own.
class AccessibilityTest : public ::testing::Test, public Scene {};

TEST_F(AccessibilityTest, TheButtonsActionRaisesItsClickTheImageHasNone) {
  form.Show();
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_FALSE(Items()[0].has_action);
  EXPECT_TRUE(Items()[1].has_action);
  // The clicks are running totals on one form: the button makes 1, the picture and index 2 leave
  // it there, and the button again makes 2.
  struct Case {
    const char* what;
    std::size_t item;
    int clicks;
  } cases[] = {
      {"the button", 1, 1},
      {"the picture, though its click event is bound", 0, 1},
      {"an index past the list", 2, 1},
      {"the button again", 1, 2},
  };
  for (const Case& c : cases) {
    Window().events->AccessibleAction(c.item);
    EXPECT_EQ(form.clicked, c.clicks) << c.what;
  }
  EXPECT_EQ(form.last_sender, button);
  // A click by action is not drawn: the button is never shown pressed for it.
  EXPECT_TRUE(Window().invalidated.empty());
  // Showing the button as pressed would have handed over a second list.
  EXPECT_EQ(Window().accessible.size(), 1u);
  EXPECT_EQ(button->Look(), ButtonLook::kNormal);
}

TEST_F(AccessibilityTest, TheButtonsStateFollowsItsLookAndEachChangeIsHandedOverOnce) {
  form.Show();
  // The steps build on each other and must stay in this order. The count grows only when the look
  // changes: moving from (150, 70) to (151, 71) stays hot and stays at 2. While the mouse button
  // is held, leaving gives normal and coming back gives pressed, not hot, so the press is
  // remembered until the release.
  struct Step {
    const char* what;
    std::function<void(TForm&)> act;
    ButtonLook look;
    std::size_t lists;  // handed over so far
  } steps[] = {
      {"shown", [](TForm&) {}, ButtonLook::kNormal, 1},
      {"over the picture", [](TForm& f) { f.MouseMove(20, 20); }, ButtonLook::kNormal, 1},
      {"over the button", [](TForm& f) { f.MouseMove(150, 70); }, ButtonLook::kHot, 2},
      {"still over it", [](TForm& f) { f.MouseMove(151, 71); }, ButtonLook::kHot, 2},
      {"pressed", [](TForm& f) { f.MouseDown(151, 71); }, ButtonLook::kPressed, 3},
      {"moved off, held", [](TForm& f) { f.MouseMove(10, 10); }, ButtonLook::kNormal, 4},
      {"moved back, held", [](TForm& f) { f.MouseMove(150, 70); }, ButtonLook::kPressed, 5},
      {"released over it", [](TForm& f) { f.MouseUp(150, 70); }, ButtonLook::kHot, 6},
      {"the pointer leaves", [](TForm& f) { f.MouseLeave(); }, ButtonLook::kNormal, 7},
  };
  for (const Step& s : steps) {
    s.act(form);
    EXPECT_EQ(Window().accessible.size(), s.lists) << s.what;
    // Stops the test here, since the lines below index into the list.
    ASSERT_EQ(Items().size(), 2u) << s.what;
    EXPECT_EQ(Items()[1].look, s.look) << s.what;
    EXPECT_EQ(Items()[0].look, ButtonLook::kNormal) << s.what;  // a picture has no looks
    EXPECT_EQ(Window().descriptions.size(), 1u) << s.what;      // what it says stays
  }
}

TEST(Accessibility, TheListHoldsWhatIsSeenInPaintingOrderAndActionsFollowIt) {
  struct Case {
    const char* what;
    // Runs before Show, so the first list already reflects it and no second one is expected.
    std::function<void(Scene&)> setup;
    std::vector<AccessibleItem> items;
    std::size_t button_item;  // where the button's action is
    std::string description;  // the text the window shows
  } cases[] = {
      {"both",
       [](Scene&) {},
       {Item(AccessibleRole::kImage, "", {0, 0, 300, 120}, ButtonLook::kNormal, false),
        Item(AccessibleRole::kPushButton, "Go", {100, 50, 200, 90}, ButtonLook::kNormal, true)},
       1, "Go"},
      {"the picture hidden",
       [](Scene& t) { t.picture->Visible = false; },
       {Item(AccessibleRole::kPushButton, "Go", {100, 50, 200, 90}, ButtonLook::kNormal, true)},
       0, "Go"},
      {"the picture beyond the client, the button across its edge",
       [](Scene& t) {
         // The client is 300 wide. The picture now starts at 300, wholly outside, and drops out of
         // the list. The button keeps its width of 100, so it would span 250 to 350 and is cut to
         // 250 to 300.
         t.picture->Left = 300;
         t.button->Left = 250;
       },
       {Item(AccessibleRole::kPushButton, "Go", {250, 50, 300, 90}, ButtonLook::kNormal, true)},
       0, "Go"},
      {"the button first, the picture over it",
       [](Scene& t) {
         // Taking a control out and putting it back moves it to the end of the painting order: the
         // button goes first, then the picture. The picture now covers the whole button, yet the
         // button stays listed and its action still works.
         t.button->SetParent(nullptr);
         t.button->SetParent(&t.form);
         t.picture->SetParent(nullptr);
         t.picture->SetParent(&t.form);
       },
       {Item(AccessibleRole::kPushButton, "Go", {100, 50, 200, 90}, ButtonLook::kNormal, true),
        Item(AccessibleRole::kImage, "", {0, 0, 300, 120}, ButtonLook::kNormal, false)},
       0, "Go"},
      {"named for assistive technology: the name, not the caption, but the window says that",
       [](Scene& t) {
         // Both items change their names, while the description is still expected to be the
         // caption, "Go".
         t.picture->AccessibleName = "Title";
         t.button->AccessibleName = "Go on";
       },
       {Item(AccessibleRole::kImage, "Title", {0, 0, 300, 120}, ButtonLook::kNormal, false),
        Item(AccessibleRole::kPushButton, "Go on", {100, 50, 200, 90}, ButtonLook::kNormal,
             true)},
       1, "Go"},
      {"a second button: a line each, in painting order",
       [](Scene& t) { t.Add<TSpeedButton>({0, 150, 50, 170})->Caption = "Stop"; },
       {Item(AccessibleRole::kImage, "", {0, 0, 300, 120}, ButtonLook::kNormal, false),
        Item(AccessibleRole::kPushButton, "Go", {100, 50, 200, 90}, ButtonLook::kNormal, true),
        Item(AccessibleRole::kPushButton, "Stop", {0, 150, 50, 170}, ButtonLook::kNormal, true)},
       1, "Go\nStop"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, which resets the headless state, so one click is the expected total
    // every time.
    Scene scene;
    c.setup(scene);
    scene.form.Show();
    EXPECT_EQ(scene.Items(), c.items) << c.what << ":" << Describe(scene.Items());
    // Comparing the whole history also proves that the description was handed over just once.
    EXPECT_EQ(scene.Window().descriptions, std::vector<std::string>{c.description}) << c.what;
    scene.Window().events->AccessibleAction(c.button_item);
    EXPECT_EQ(scene.form.clicked, 1) << c.what;
    EXPECT_EQ(scene.form.last_sender, scene.button) << c.what;
  }
}

TEST_F(AccessibilityTest, ControlsAddedOrRemovedOnceTheWindowIsThereAreHandedOver) {
  form.Show();
  // Deleting the control is enough to hand over a new list; the button moves from index 1 to 0,
  // which the action below relies on.
  delete picture;
  ASSERT_EQ(Window().accessible.size(), 2u);
  EXPECT_EQ(Items(), (std::vector<AccessibleItem>{Item(AccessibleRole::kPushButton, "Go",
                                                       {100, 50, 200, 90},
                                                       ButtonLook::kNormal, true)}));
  Window().events->AccessibleAction(0);
  EXPECT_EQ(form.clicked, 1);
  // Added last, so it comes after the button in the list.
  Add<TImage>({10, 10, 20, 20});
  ASSERT_EQ(Window().accessible.size(), 3u);
  ASSERT_EQ(Items().size(), 2u);
  EXPECT_EQ(Items()[1].role, AccessibleRole::kImage);
  EXPECT_EQ(Items()[1].bounds, (gfx::Rect{10, 10, 20, 20}));
  // With the button gone the window says nothing any more, and is told so once.
  delete button;
  // Three lists had been handed over before this deletion but just one description: removing and
  // adding a picture left the text at "Go", so it was not repeated.
  EXPECT_EQ(Window().descriptions, (std::vector<std::string>{"Go", ""}));
}

}  // namespace
