// Controls: bounds, parent, and the press-and-release logic of a click.
#include "toolkit/controls/control.h"

#include "toolkit/forms/form.h"

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() { SetParent(nullptr); }

void TControl::SetParent(TForm* parent) {
  if (parent_ == parent) return;
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) parent_->InsertControl(this);
}

void TControl::Invalidate() {
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TControl::MouseLeave() { inside_ = false; }

void TControl::MouseDown(int x, int y) {
  pressed_ = true;
  inside_ = BoundsRect().Contains(x, y);
}

void TControl::MouseMove(int x, int y) { inside_ = BoundsRect().Contains(x, y); }

void TControl::MouseUp(int x, int y) {
  inside_ = BoundsRect().Contains(x, y);
  bool clicked = pressed_ && inside_;
  pressed_ = false;
  if (clicked) Click();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

namespace {

void SetLeft(TComponent& c, const TPropValue& v) { static_cast<TControl&>(c).Left = int(v.integer); }
void SetTop(TComponent& c, const TPropValue& v) { static_cast<TControl&>(c).Top = int(v.integer); }
void SetWidth(TComponent& c, const TPropValue& v) { static_cast<TControl&>(c).Width = int(v.integer); }
void SetHeight(TComponent& c, const TPropValue& v) {
  static_cast<TControl&>(c).Height = int(v.integer);
}
void SetVisible(TComponent& c, const TPropValue& v) {
  static_cast<TControl&>(c).Visible = v.integer != 0;
}

void SetOnClick(TComponent& c, const TPropValue& v) {
  static_cast<TControl&>(c).OnClick = v.handler;
}

}  // namespace

const TClassInfo TControl::kClassInfo{
    "TControl",
    nullptr,
    nullptr,
    {
        {"Left", TPropKind::kInteger, SetLeft},
        {"Top", TPropKind::kInteger, SetTop},
        {"Width", TPropKind::kInteger, SetWidth},
        {"Height", TPropKind::kInteger, SetHeight},
        {"Visible", TPropKind::kBoolean, SetVisible},
        {"OnClick", TPropKind::kEvent, SetOnClick},
    }};

const TClassInfo TGraphicControl::kClassInfo{"TGraphicControl", &TControl::kClassInfo, nullptr, {}};
