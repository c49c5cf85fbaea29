// Controls: components with bounds on a parent. Ours are all graphic: no native window.
#pragma once

#include <string>

#include "toolkit/components/class_registry.h"
#include "toolkit/components/component.h"
#include "toolkit/widgetset/widgetset.h"

class TControl;

// What a control needs of what it sits on; TForm is one.
class TControlParent {
 public:
  virtual void InvalidateRect(const gfx::Rect& r) = 0;
  // The font of a child whose ParentFont is on.
  virtual const gfx::Font& InheritedFont() const = 0;
  virtual void InsertControl(TControl* c) = 0;  // on top of the others
  virtual void RemoveControl(TControl* c) = 0;
  // What c tells assistive technology (its state, its name) has changed.
  virtual void AccessibleChanged(TControl* c) = 0;

 protected:
  ~TControlParent() = default;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }

  TControlParent* Parent() const { return parent_; }
  void SetParent(TControlParent* parent);

  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  TNotifyEvent OnClick;
  // What assistive technology calls the control where its own text does not say it (a short
  // description of a picture); empty: its text, if it shows any.
  std::string AccessibleName;
  std::string AccessibleNameOrText() const {
    return AccessibleName.empty() ? ShownText() : AccessibleName;
  }

  gfx::Rect BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }
  void Invalidate();

  // Painting in the parent's client pixels; the canvas is clipped to the bounds, or to a part of
  // them (what no opaque control above covers).
  virtual void Paint(ws::Canvas&) {}
  // The part of the bounds that each paint covers completely, so that nothing below shows
  // through; empty by default.
  virtual gfx::Rect OpaqueRect() const { return {}; }

  // Mouse input in the parent's client pixels. The parent sends MouseDown to the control under
  // the pointer and everything until MouseUp to that control.
  virtual void MouseEnter() {}
  virtual void MouseLeave();
  virtual void MouseDown(int x, int y);
  virtual void MouseMove(int x, int y);
  virtual void MouseUp(int x, int y);
  virtual void Click();

  // How assistive technology sees the control: what it is, says and shows, where (in the
  // parent's client pixels) and in which state.
  virtual ws::AccessibleItem Accessible() const = 0;
  // The text the control shows, as a sighted user reads it (none for a picture).
  virtual std::string ShownText() const { return {}; }
  // The default action of a control that offers one: what a click does.
  virtual void DoDefaultAction() { Click(); }

 protected:
  void AccessibleChanged();

  bool pressed_ = false;  // the button went down on us and is still held
  bool inside_ = false;   // the pointer is over us (while pressed: tracked through capture)

 private:
  TControlParent* parent_ = nullptr;
};

// A control that the toolkit paints through the canvas.
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }
};
