// Controls: bounds, parent, and the press-and-release logic of a click.
#include "toolkit/controls/control.h"

#include "toolkit/components/properties.h"

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// Leaves the parent while the TControl part still exists; the owner's list is unlinked afterwards,
// in ~TComponent.
TControl::~TControl() { SetParent(nullptr); }

// During RemoveControl parent_ is still the old parent; InsertControl already sees the new one.
// Setting the same parent again does nothing, so the control isn't removed and reinserted.
void TControl::SetParent(TControlParent* parent) {
  if (parent_ == parent) return;
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) parent_->InsertControl(this);
}

void TControl::Invalidate() {
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TControl::AccessibleChanged() {
  if (parent_) parent_->AccessibleChanged(this);
}

// pressed_ stays set, so a press that leaves the control and comes back before the release still
// clicks.
void TControl::MouseLeave() { inside_ = false; }

void TControl::MouseDown(int x, int y) {
  pressed_ = true;
  inside_ = BoundsRect().Contains(x, y);
}

void TControl::MouseMove(int x, int y) { inside_ = BoundsRect().Contains(x, y); }

void TControl::MouseUp(int x, int y) {
  inside_ = BoundsRect().Contains(x, y);
  // Read before pressed_ is cleared, and the press is cleared before Click() so that a handler
  // never runs with it still pending.
  bool clicked = pressed_ && inside_;
  pressed_ = false;
  if (clicked) Click();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

namespace {

constexpr TPropInfo kControlProperties[] = {
    Prop<&TControl::Left>("Left"),
    Prop<&TControl::Top>("Top"),
    Prop<&TControl::Width>("Width"),
    Prop<&TControl::Height>("Height"),
    Prop<&TControl::Visible>("Visible"),
    Prop<&TControl::OnClick>("OnClick"),
    Prop<&TControl::AccessibleName>("AccessibleName"),
};

}  // namespace

const TClassInfo TControl::kClassInfo{"TControl", nullptr, nullptr, kControlProperties};

// Has no rows of its own: FindProperty reaches "Left" and the rest through the parent.
const TClassInfo TGraphicControl::kClassInfo{"TGraphicControl", &TControl::kClassInfo, nullptr};
