// TForm1: the main window. Its content is the description in form1.frm, which also binds its
// fields and handlers by name (formc generates the table).
#pragma once

#include "toolkit/controls/image.h"
#include "toolkit/controls/speed_button.h"
#include "toolkit/files/ini_file.h"
#include "toolkit/forms/form.h"

class TForm1 : public TForm {
 public:
  using TForm::TForm;
  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }
  const TFormBindings& Bindings() const override;

  TImage* Image7 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;

  void FormCreate(TComponent* sender);
  void BitBtn1Click(TComponent* sender);
  void Image7Click(TComponent* sender);
};

extern TForm1* Form1;

// The settings loaded from the marker file, or null. Set at most once, by FormCreate; never
// read, written back or freed: it lives until the process ends.
extern TIniFile* MarkerSettings;

constexpr const char* kMarkerFileName = "aprilfools.txt";
