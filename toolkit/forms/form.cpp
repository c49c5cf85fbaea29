// The form: its window, painting, input routing and properties.
#include "toolkit/forms/form.h"

#include <algorithm>

#include "toolkit/components/resources.h"
#include "toolkit/controls/control.h"
#include "toolkit/forms/application.h"
#include "toolkit/forms/form_reader.h"
#include "toolkit/graphics/picture.h"

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() {
  // Controls go before the window; they unlink themselves from controls_.
  while (ComponentCount() > 0) delete Component(ComponentCount() - 1);
  if (window_) ws::DestroyWindow(window_);
}

const TFormBindings& TForm::Bindings() const {
  static const TFormBindings none;
  return none;
}

void TForm::InitFromResource() {
  TResource stream;
  const char* class_name = ClassInfo().name;
  if (!FindResource(class_name, kFormDataResourceType, &stream))
    throw EReadError(std::string(class_name) + ": no form resource");
  ReadForm(*this, stream.data, stream.size);
  if (OnCreate) {
    try {
      OnCreate(this);
    } catch (const std::exception& e) {
      Application().HandleException(e);
    }
  }
}

void TForm::Show() {
  if (!window_) {
    ws::WindowSpec wspec;
    wspec.caption = Caption;
    wspec.client_width = ClientWidth;
    wspec.client_height = ClientHeight;
    wspec.sizeable = BorderStyle == TFormBorderStyle::bsSizeable ||
                    BorderStyle == TFormBorderStyle::bsSizeToolWin;
    wspec.system_menu = (BorderIcons & biSystemMenu) != 0;
    wspec.minimize_box = (BorderIcons & biMinimize) != 0;
    wspec.maximize_box = (BorderIcons & biMaximize) != 0 && wspec.sizeable;
    wspec.centred = Position == TPosition::poScreenCenter ||
                    Position == TPosition::poDesktopCenter ||
                    Position == TPosition::poMainFormCenter;
    wspec.background = Color;
    if (Icon.width) {
      // At the standard icon sizes (the program declares no DPI awareness): sharper than a
      // shrink at draw time, and a 256-pixel window icon costs the system megabytes.
      big_icon_ = ScaleBitmap(Icon, 32, 32);
      small_icon_ = ScaleBitmap(Icon, 16, 16);
      wspec.icon = &big_icon_;
      wspec.small_icon = &small_icon_;
    }
    window_ = ws::CreateWindow(wspec, this);
  }
  ws::ShowWindow(window_);
}

void TForm::InvalidateRect(const ws::Rect& r) {
  if (window_) ws::Invalidate(window_, r);
}

void TForm::Paint(ws::Canvas& canvas, const ws::Rect& dirty) {
  ws::Rect client{0, 0, ClientWidth, ClientHeight};
  ws::Rect area = dirty.Intersect(client);
  canvas.SetClip(area);
  canvas.FillRect(area, Color);
  for (TControl* c : controls_) {
    if (!c->Visible) continue;
    ws::Rect clip = area.Intersect(c->BoundsRect());
    if (clip.Empty()) continue;
    canvas.SetClip(clip);
    c->Paint(canvas);
  }
  canvas.SetClip(area);
}

void TForm::InsertControl(TControl* c) { controls_.push_back(c); }

void TForm::RemoveControl(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  if (captured_ == c) captured_ = nullptr;
  if (hover_ == c) hover_ = nullptr;
}

TControl* TForm::ControlAt(int x, int y) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)  // topmost first
    if ((*it)->Visible && (*it)->BoundsRect().Contains(x, y)) return *it;
  return nullptr;
}

void TForm::SetHover(TControl* c) {
  if (c == hover_) return;
  if (hover_) hover_->MouseLeave();
  hover_ = c;
  if (hover_) hover_->MouseEnter();
}

void TForm::MouseDown(int x, int y) {
  button_held_ = true;
  SetHover(ControlAt(x, y));
  captured_ = hover_;
  if (captured_) captured_->MouseDown(x, y);
}

void TForm::MouseMove(int x, int y) {
  if (captured_) {
    captured_->MouseMove(x, y);
    return;
  }
  if (button_held_) return;  // a press that began on no control lights up none
  SetHover(ControlAt(x, y));
  if (hover_) hover_->MouseMove(x, y);
}

void TForm::MouseUp(int x, int y) {
  TControl* target = captured_;
  captured_ = nullptr;
  button_held_ = false;
  if (target) target->MouseUp(x, y);  // may click
  SetHover(ControlAt(x, y));          // the target stayed hovered while it held the press
}

void TForm::MouseLeave() {
  TControl* target = captured_ ? captured_ : hover_;
  captured_ = nullptr;
  button_held_ = false;
  hover_ = nullptr;
  if (target) target->MouseLeave();
}

// Closing the main form ends the application; this program has no other form.
void TForm::CloseRequested() {
  if (Application().MainForm() == this) Application().Terminate();
}

namespace {

TForm& Form(TComponent& c) { return static_cast<TForm&>(c); }
void SetLeft(TComponent& c, const TPropValue& v) { Form(c).DesignLeft = int(v.integer); }
void SetTop(TComponent& c, const TPropValue& v) { Form(c).DesignTop = int(v.integer); }
void SetCaption(TComponent& c, const TPropValue& v) { Form(c).Caption = v.text; }
void SetClientWidth(TComponent& c, const TPropValue& v) { Form(c).ClientWidth = int(v.integer); }
void SetClientHeight(TComponent& c, const TPropValue& v) { Form(c).ClientHeight = int(v.integer); }
void SetBorderStyle(TComponent& c, const TPropValue& v) {
  Form(c).BorderStyle = TFormBorderStyle(v.integer);
}
void SetBorderIcons(TComponent& c, const TPropValue& v) { Form(c).BorderIcons = int(v.integer); }
void SetPosition(TComponent& c, const TPropValue& v) { Form(c).Position = TPosition(v.integer); }
void SetColor(TComponent& c, const TPropValue& v) { Form(c).Color = ws::Color(v.integer); }
void SetFontColor(TComponent& c, const TPropValue& v) { Form(c).Font.color = ws::Color(v.integer); }
void SetFontHeight(TComponent& c, const TPropValue& v) { Form(c).Font.height = int(v.integer); }
void SetFontName(TComponent& c, const TPropValue& v) { Form(c).Font.name = v.text; }
void SetAutoScroll(TComponent& c, const TPropValue& v) { Form(c).AutoScroll = v.integer != 0; }
void SetHorzRange(TComponent& c, const TPropValue& v) { Form(c).HorzScrollBar.Range = int(v.integer); }
void SetHorzPage(TComponent& c, const TPropValue& v) { Form(c).HorzScrollBar.Page = int(v.integer); }
void SetHorzVisible(TComponent& c, const TPropValue& v) {
  Form(c).HorzScrollBar.Visible = v.integer != 0;
}
void SetVertRange(TComponent& c, const TPropValue& v) { Form(c).VertScrollBar.Range = int(v.integer); }
void SetVertPage(TComponent& c, const TPropValue& v) { Form(c).VertScrollBar.Page = int(v.integer); }
void SetVertVisible(TComponent& c, const TPropValue& v) {
  Form(c).VertScrollBar.Visible = v.integer != 0;
}
void SetIcon(TComponent& c, const TPropValue& v) {
  Form(c).Icon = DecodeIco(v.bytes.data(), v.bytes.size());
}
void SetOnCreate(TComponent& c, const TPropValue& v) { Form(c).OnCreate = v.handler; }

}  // namespace

const TClassInfo TForm::kClassInfo{
    "TForm",
    nullptr,
    nullptr,  // forms are created by the application, never by a stream
    {
        {"Left", TPropKind::kInteger, SetLeft},
        {"Top", TPropKind::kInteger, SetTop},
        {"Caption", TPropKind::kString, SetCaption},
        {"ClientWidth", TPropKind::kInteger, SetClientWidth},
        {"ClientHeight", TPropKind::kInteger, SetClientHeight},
        {"BorderStyle", TPropKind::kIdent, SetBorderStyle,
         {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}},
        {"BorderIcons", TPropKind::kSet, SetBorderIcons,
         {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}},
        {"Position", TPropKind::kIdent, SetPosition,
         {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
          "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"}},
        {"Color", TPropKind::kColor, SetColor},
        {"Font.Color", TPropKind::kColor, SetFontColor},
        {"Font.Height", TPropKind::kInteger, SetFontHeight},
        {"Font.Name", TPropKind::kString, SetFontName},
        {"AutoScroll", TPropKind::kBoolean, SetAutoScroll},
        {"HorzScrollBar.Range", TPropKind::kInteger, SetHorzRange},
        {"HorzScrollBar.Page", TPropKind::kInteger, SetHorzPage},
        {"HorzScrollBar.Visible", TPropKind::kBoolean, SetHorzVisible},
        {"VertScrollBar.Range", TPropKind::kInteger, SetVertRange},
        {"VertScrollBar.Page", TPropKind::kInteger, SetVertPage},
        {"VertScrollBar.Visible", TPropKind::kBoolean, SetVertVisible},
        {"Icon.Data", TPropKind::kBinary, SetIcon, {}, TBinaryKind::kIcon},
        {"OnCreate", TPropKind::kEvent, SetOnCreate},
    }};
