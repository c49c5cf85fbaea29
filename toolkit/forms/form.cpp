// The form: its window, painting, input routing and properties.
#include "toolkit/forms/form.h"

#include <algorithm>
#include <utility>

#include "toolkit/components/properties.h"
#include "toolkit/components/resources.h"
#include "toolkit/forms/form_reader.h"
#include "toolkit/graphics/picture.h"

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() {
  // Controls go before the window; they unlink themselves from controls_. The window hears
  // nothing more of them.
  ws::Window* window = window_;
  window_ = nullptr;
  while (ComponentCount() > 0) delete Component(ComponentCount() - 1);
  if (window) ws::DestroyWindow(window);
}

const TFormBindings& TForm::Bindings() const {
  static const TFormBindings none;
  return none;
}

void TForm::ReadFromResource() {
  TResource stream;
  const char* class_name = ClassInfo().name;
  if (!FindResource(class_name, kFormDataResourceType, &stream))
    throw EReadError(std::string(class_name) + ": no form resource");
  ReadForm(*this, stream.data, stream.size);
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::Show() {
  if (!window_) {
    ws::WindowSpec wspec;
    wspec.caption = Caption;
    wspec.client_width = ClientWidth;
    wspec.client_height = ClientHeight;
    wspec.system_menu = BorderIcons.Contains(TBorderIcon::biSystemMenu);
    wspec.minimize_box = BorderIcons.Contains(TBorderIcon::biMinimize);
    wspec.centred = Position == TPosition::poScreenCenter ||
                    Position == TPosition::poDesktopCenter ||
                    Position == TPosition::poMainFormCenter;
    wspec.background = Color;
    // At the sizes the system shows it, and no others: sharper than a shrink at draw time,
    // and on Windows a 256-pixel window icon costs the system megabytes.
    if (Icon.width)
      for (int side : ws::IconSizes()) wspec.icons.push_back(ScaleBitmap(Icon, side, side));
    window_ = ws::CreateWindow(wspec, this);
    Icon = gfx::Bitmap();  // the window has made its own
    PublishAccessible();
  }
  ws::ShowWindow(window_);
}

void TForm::InvalidateRect(const gfx::Rect& r) {
  if (window_) ws::Invalidate(window_, r);
}

namespace {

using Pieces = std::vector<gfx::Rect>;

// The parts of each piece outside hole: above it, below it, left and right of it.
Pieces Subtract(const Pieces& pieces, const gfx::Rect& hole) {
  if (hole.Empty()) return pieces;
  Pieces out;
  for (const gfx::Rect& r : pieces) {
    gfx::Rect cut = r.Intersect(hole);
    if (cut.Empty()) {
      out.push_back(r);
      continue;
    }
    for (const gfx::Rect& part : {gfx::Rect{r.left, r.top, r.right, cut.top},
                                  gfx::Rect{r.left, cut.bottom, r.right, r.bottom},
                                  gfx::Rect{r.left, cut.top, cut.left, cut.bottom},
                                  gfx::Rect{cut.right, cut.top, r.right, cut.bottom}})
      if (!part.Empty()) out.push_back(part);
  }
  return out;
}

}  // namespace

// Each pixel is painted once: the form's colour and each control only where no opaque control
// above covers them, so that a widget set drawing straight onto the screen shows no state in
// between.
void TForm::Paint(ws::Canvas& canvas, const gfx::Rect& dirty) {
  gfx::Rect client{0, 0, ClientWidth, ClientHeight};
  gfx::Rect area = dirty.Intersect(client);
  // Uncovered(i, r): what of r no visible control from index i on covers.
  auto uncovered = [&](std::size_t from, const gfx::Rect& r) {
    Pieces pieces;
    if (!r.Empty()) pieces.push_back(r);
    for (std::size_t j = from; j < controls_.size() && !pieces.empty(); ++j)
      if (controls_[j]->Visible) pieces = Subtract(pieces, controls_[j]->OpaqueRect());
    return pieces;
  };
  for (const gfx::Rect& piece : uncovered(0, area)) {
    canvas.SetClip(piece);
    canvas.FillRect(piece, Color);
  }
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    TControl* c = controls_[i];
    if (!c->Visible) continue;
    for (const gfx::Rect& piece : uncovered(i + 1, area.Intersect(c->BoundsRect()))) {
      canvas.SetClip(piece);
      c->Paint(canvas);
    }
  }
  canvas.SetClip(area);
}

void TForm::InsertControl(TControl* c) {
  controls_.push_back(c);
  PublishAccessible();
}

void TForm::RemoveControl(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  if (captured_ == c) captured_ = nullptr;
  if (hover_ == c) hover_ = nullptr;
  PublishAccessible();
}

void TForm::AccessibleChanged(TControl*) { PublishAccessible(); }

void TForm::PublishAccessible() {
  accessible_.clear();
  if (!window_) return;
  gfx::Rect client{0, 0, ClientWidth, ClientHeight};
  std::vector<ws::AccessibleItem> items;
  std::string description;
  for (TControl* c : controls_) {
    if (!c->Visible) continue;
    ws::AccessibleItem item = c->Accessible();
    item.bounds = item.bounds.Intersect(client);  // what lies beyond is never seen
    if (item.bounds.Empty()) continue;
    items.push_back(std::move(item));
    accessible_.push_back(c);
    std::string text = c->ShownText();
    if (!text.empty()) description += (description.empty() ? "" : "\n") + text;
  }
  ws::SetAccessibleItems(window_, std::move(items));
  if (description != accessible_description_) {
    accessible_description_ = description;
    ws::SetAccessibleDescription(window_, description);
  }
}

void TForm::AccessibleAction(std::size_t item) {
  if (item >= accessible_.size()) return;
  TControl* c = accessible_[item];
  if (c->Accessible().has_action) c->DoDefaultAction();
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

void TForm::CloseRequested() {
  if (close_handler_) close_handler_(this);
}

namespace {

constexpr TPropInfo kFormProperties[] = {
    Prop<&TForm::DesignLeft>("Left"),
    Prop<&TForm::DesignTop>("Top"),
    Prop<&TForm::Caption>("Caption"),
    Prop<&TForm::ClientWidth>("ClientWidth"),
    Prop<&TForm::ClientHeight>("ClientHeight"),
    Prop<&TForm::BorderStyle>("BorderStyle"),
    Prop<&TForm::BorderIcons>("BorderIcons"),
    Prop<&TForm::Position>("Position"),
    Prop<&TForm::Color>("Color"),
    Prop<&TForm::Font, &gfx::Font::color>("Font.Color"),
    Prop<&TForm::Font, &gfx::Font::height>("Font.Height"),
    Prop<&TForm::Font, &gfx::Font::name>("Font.Name"),
    Prop<&TForm::AutoScroll>("AutoScroll"),
    Prop<&TForm::HorzScrollBar, &TControlScrollBar::Range>("HorzScrollBar.Range"),
    Prop<&TForm::HorzScrollBar, &TControlScrollBar::Page>("HorzScrollBar.Page"),
    Prop<&TForm::HorzScrollBar, &TControlScrollBar::Visible>("HorzScrollBar.Visible"),
    Prop<&TForm::VertScrollBar, &TControlScrollBar::Range>("VertScrollBar.Range"),
    Prop<&TForm::VertScrollBar, &TControlScrollBar::Page>("VertScrollBar.Page"),
    Prop<&TForm::VertScrollBar, &TControlScrollBar::Visible>("VertScrollBar.Visible"),
    BinaryProp<TBinaryKind::kIcon, &TForm::Icon>("Icon.Data"),
    Prop<&TForm::OnCreate>("OnCreate"),
};

}  // namespace

// Forms are created by the application, never by a stream.
const TClassInfo TForm::kClassInfo{"TForm", nullptr, nullptr, kFormProperties};
