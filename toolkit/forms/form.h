// The form: a top-level window built from its stream, painting and routing input to its
// controls.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "toolkit/components/class_registry.h"
#include "toolkit/components/component.h"
#include "toolkit/components/named_enum.h"
#include "toolkit/controls/control.h"
#include "toolkit/widgetset/widgetset.h"

NAMED_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin);
NAMED_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp);
using TBorderIcons = TSet<TBorderIcon>;
NAMED_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
           poDesktopCenter, poMainFormCenter, poOwnerFormCenter);

struct TControlScrollBar {
  int Range = 0, Page = 0;
  bool Visible = true;
};

class TForm;

// A derived form's fields and handlers, by the names its stream uses. The window-description
// compiler writes a form class's table from its description (see FormField, FormMethod).
struct TFormField {
  const char* name;
  bool (*bind)(TForm& form, TComponent* child);  // false: the child is of another class
};
struct TFormMethod {
  const char* name;
  TNotifyEvent (*bind)(TForm& form);
};
struct TFormBindings {
  const TFormField* fields = nullptr;
  std::size_t field_count = 0;
  const TFormMethod* methods = nullptr;
  std::size_t method_count = 0;
};

class TForm : public TComponent, public TControlParent, private ws::WindowEvents {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }
  virtual const TFormBindings& Bindings() const;

  // Reads the stream registered under the class's name: properties, controls, bindings.
  // Raises EReadError naming what is wrong.
  void ReadFromResource();
  // Fires OnCreate. The application calls it under its creation guard.
  void DoCreate();
  // Called when the user closes the window; the form itself stays until it is freed.
  void SetCloseHandler(TNotifyEvent handler) { close_handler_ = handler; }

  std::string Caption;
  int DesignLeft = 0, DesignTop = 0;  // stored; the window is placed by Position
  int ClientWidth = 0, ClientHeight = 0;
  TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;  // stored: windows are fixed-size
  // Only biSystemMenu and biMinimize are honoured: a fixed-size window offers no maximise.
  TBorderIcons BorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                           TBorderIcon::biMaximize};
  TPosition Position = TPosition::poDesigned;
  gfx::Color Color = gfx::colors::kBtnFace;
  gfx::Font Font{gfx::Font::kDefaultFace, 0, gfx::colors::kDefault};
  // Stored only: our windows never scroll (a fixed border turns automatic scrolling off, and
  // controls beyond the client area are clipped).
  bool AutoScroll = false;
  TControlScrollBar HorzScrollBar, VertScrollBar;
  gfx::Bitmap Icon;  // let go once the window has its own copies
  TNotifyEvent OnCreate;

  void Show();
  void Paint(ws::Canvas& canvas, const gfx::Rect& dirty) override;

  // The controls' parent. Controls in creation order, which is the painting order.
  void InvalidateRect(const gfx::Rect& r) override;
  const gfx::Font& InheritedFont() const override { return Font; }
  void InsertControl(TControl* c) override;
  void RemoveControl(TControl* c) override;
  void AccessibleChanged(TControl* c) override;
  const std::vector<TControl*>& Controls() const { return controls_; }

  // Input as the widget set delivers it; public so that tests can drive a form.
  void MouseDown(int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseLeave() override;
  void CloseRequested() override;
  void AccessibleAction(std::size_t item) override;

 private:
  TControl* ControlAt(int x, int y) const;
  void SetHover(TControl* c);
  // Hands the visible controls' descriptions to the window, clipped to the client, and what
  // the window says: the text those controls show, a line each.
  void PublishAccessible();

  std::vector<TControl*> controls_;
  TControl* captured_ = nullptr;  // received MouseDown; gets all input until MouseUp
  TControl* hover_ = nullptr;
  std::vector<TControl*> accessible_;  // the controls of the list last handed over, in its order
  std::string accessible_description_;  // as last handed over
  bool button_held_ = false;  // between MouseDown and MouseUp, on a control or not
  ws::Window* window_ = nullptr;
  TNotifyEvent close_handler_;
};

namespace form_bindings {

template <class>
constexpr bool kNotAMember = false;

template <class M>
struct FieldMember {
  static_assert(kNotAMember<M>, "a bound field is a pointer member of a form: TImage* Image7");
};
template <class Form, class Child>
struct FieldMember<Child* Form::*> {
  using FormClass = Form;
  using ChildClass = Child;
};

template <class M>
struct MethodMember {
  static_assert(kNotAMember<M>, "a handler is a method void Name(TComponent* sender)");
};
template <class Form>
struct MethodMember<void (Form::*)(TComponent*)> {
  using FormClass = Form;
};

template <auto Member>
bool BindField(TForm& form, TComponent* child) {
  using Types = FieldMember<decltype(Member)>;
  using Child = typename Types::ChildClass;
  if (!child->ClassInfo().InheritsFrom(Child::kClassInfo)) return false;
  static_cast<typename Types::FormClass&>(form).*Member = static_cast<Child*>(child);
  return true;
}

template <auto Method>
TNotifyEvent BindMethod(TForm& form) {
  using Form = typename MethodMember<decltype(Method)>::FormClass;
  return TNotifyEvent::Of<Method>(&static_cast<Form&>(form));
}

}  // namespace form_bindings

// The row binding a child of class Declared to a field: FormField<&TForm1::Image7, TImage>(...).
template <auto Member, class Declared>
constexpr TFormField FormField(const char* name) {
  using Child = typename form_bindings::FieldMember<decltype(Member)>::ChildClass;
  static_assert(std::is_base_of_v<TForm, typename form_bindings::FieldMember<decltype(Member)>::FormClass>,
                "a bound field is a member of a form class");
  static_assert(std::is_base_of_v<Child, Declared>,
                "the field's class is not the class the description gives the component");
  return {name, &form_bindings::BindField<Member>};
}

// The row binding a handler name to a method: FormMethod<&TForm1::FormCreate>("FormCreate").
template <auto Method>
constexpr TFormMethod FormMethod(const char* name) {
  return {name, &form_bindings::BindMethod<Method>};
}
