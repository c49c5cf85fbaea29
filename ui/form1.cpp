// TForm1: the main window's handlers and the table that binds its description.
#include "ui/form1.h"

#include "toolkit/files/files.h"

TForm1* Form1 = nullptr;
TIniFile* MarkerSettings = nullptr;

const TClassInfo TForm1::kClassInfo{"TForm1", &TForm::kClassInfo, nullptr, {}};

const TFormBindings& TForm1::Bindings() const {
  static const TFormBindings bindings{
      {
          FormField("Image7", &TForm1::Image7),
          FormField("SpeedButton1", &TForm1::SpeedButton1),
      },
      {
          FormMethod("FormCreate", &TForm1::FormCreate),
          FormMethod("BitBtn1Click", &TForm1::BitBtn1Click),
          FormMethod("Image7Click", &TForm1::Image7Click),
      }};
  return bindings;
}

// Loads the marker file from the working directory when it is there. A file that exists but
// cannot be read raises EFileError, which the creation guard hands to the error box.
void TForm1::FormCreate(TComponent*) {
  if (MarkerSettings || !FileExists(kMarkerFileName)) return;
  MarkerSettings = new TIniFile(kMarkerFileName, /*escape_line_feeds=*/false);
}

void TForm1::BitBtn1Click(TComponent*) {}

void TForm1::Image7Click(TComponent*) {}
