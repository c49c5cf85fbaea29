// A form class for tests: one picture, one button and two handlers that count calls. Its
// bindings come from test_form.frm.
#pragma once

#include "toolkit/controls/image.h"
#include "toolkit/controls/speed_button.h"
#include "toolkit/forms/form.h"

class TTestForm : public TForm {
 public:
  using TForm::TForm;
  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }
  const TFormBindings& Bindings() const override;

  TImage* Picture1 = nullptr;
  TSpeedButton* Button1 = nullptr;
  int created = 0, clicked = 0;
  TComponent* last_sender = nullptr;

  void Created(TComponent* sender) {
    ++created;
    last_sender = sender;
  }
  void Clicked(TComponent* sender) {
    ++clicked;
    last_sender = sender;
  }
};
