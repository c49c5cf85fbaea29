// The form: a top-level window built from its stream, painting and routing input to its
// controls.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/components/class_registry.h"
#include "toolkit/components/component.h"
#include "toolkit/widgetset/widgetset.h"

class TControl;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum class TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};

struct TControlScrollBar {
  int Range = 0, Page = 0;
  bool Visible = true;
};

class TForm;

// A derived form's fields and handlers, by the names its stream uses.
struct TFormField {
  const char* name;
  std::function<bool(TForm& form, TComponent* child)> bind;  // false: child of the wrong class
};
struct TFormMethod {
  const char* name;
  std::function<TNotifyEvent(TForm& form)> bind;
};
struct TFormBindings {
  std::vector<TFormField> fields;
  std::vector<TFormMethod> methods;
};

class TForm : public TComponent, private ws::WindowEvents {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }
  virtual const TFormBindings& Bindings() const;

  // Reads the stream registered under the class's name, then fires OnCreate under the
  // creation guard: an exception escaping it goes to the application's handler.
  void InitFromResource();

  std::string Caption;
  int DesignLeft = 0, DesignTop = 0;  // stored; the window is placed by Position
  int ClientWidth = 0, ClientHeight = 0;
  TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
  int BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition Position = TPosition::poDesigned;
  ws::Color Color = ws::colors::kBtnFace;
  ws::Font Font{"default", 0, ws::colors::kDefault};
  // Stored only: our windows never scroll (a fixed border turns automatic scrolling off, and
  // controls beyond the client area are clipped).
  bool AutoScroll = false;
  TControlScrollBar HorzScrollBar, VertScrollBar;
  ws::Bitmap Icon;
  TNotifyEvent OnCreate;

  void Show();
  void InvalidateRect(const ws::Rect& r);
  void Paint(ws::Canvas& canvas, const ws::Rect& dirty) override;

  // Controls in creation order, which is the painting order.
  const std::vector<TControl*>& Controls() const { return controls_; }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);

  // Input as the widget set delivers it; public so that tests can drive a form.
  void MouseDown(int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseLeave() override;
  void CloseRequested() override;

 private:
  TControl* ControlAt(int x, int y) const;
  void SetHover(TControl* c);

  std::vector<TControl*> controls_;
  TControl* captured_ = nullptr;  // received MouseDown; gets all input until MouseUp
  TControl* hover_ = nullptr;
  bool button_held_ = false;  // between MouseDown and MouseUp, on a control or not
  ws::Window* window_ = nullptr;
  ws::Bitmap big_icon_, small_icon_;
};

// Binds a field of a derived form: FormField("Image7", &TForm1::Image7).
template <class Form, class Child>
TFormField FormField(const char* name, Child* Form::*member) {
  return {name, [member](TForm& form, TComponent* child) {
            Child* typed = dynamic_cast<Child*>(child);
            if (typed) static_cast<Form&>(form).*member = typed;
            return typed != nullptr;
          }};
}

// Binds a handler of a derived form: FormMethod("FormCreate", &TForm1::FormCreate).
template <class Form>
TFormMethod FormMethod(const char* name, void (Form::*method)(TComponent*)) {
  return {name, [method](TForm& form) -> TNotifyEvent {
            Form* target = static_cast<Form*>(&form);
            return [target, method](TComponent* sender) { (target->*method)(sender); };
          }};
}
