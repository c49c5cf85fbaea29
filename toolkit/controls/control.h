// Controls: components with bounds on a form. Ours are all graphic: no native window.
#pragma once

#include "toolkit/components/class_registry.h"
#include "toolkit/components/component.h"
#include "toolkit/widgetset/widgetset.h"

class TForm;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }

  TForm* Parent() const { return parent_; }
  void SetParent(TForm* parent);

  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
  TNotifyEvent OnClick;

  ws::Rect BoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }
  void Invalidate();

  // Painting in the form's client pixels; the canvas is clipped to the bounds.
  virtual void Paint(ws::Canvas&) {}

  // Mouse input in the form's client pixels. The form sends MouseDown to the control under
  // the pointer and everything until MouseUp to that control.
  virtual void MouseEnter() {}
  virtual void MouseLeave();
  virtual void MouseDown(int x, int y);
  virtual void MouseMove(int x, int y);
  virtual void MouseUp(int x, int y);
  virtual void Click();

 protected:
  bool pressed_ = false;  // the button went down on us and is still held
  bool inside_ = false;   // the pointer is over us (while pressed: tracked through capture)

 private:
  TForm* parent_ = nullptr;
};

// A control that the toolkit paints through the canvas.
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }
};
