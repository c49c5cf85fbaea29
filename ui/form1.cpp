// TForm1: the main window's handlers. Its class info and bindings are generated from form1.frm.
#include "ui/form1.h"

#include "toolkit/files/files.h"

TForm1* Form1 = nullptr;
TIniFile* MarkerSettings = nullptr;

// Loads the marker file from the working directory when it is there. A file that exists but
// cannot be read raises EFileError, which the creation guard hands to the error box.
void TForm1::FormCreate(TComponent*) {
  if (MarkerSettings || !FileExists(kMarkerFileName)) return;
  MarkerSettings = new TIniFile(kMarkerFileName, /*escape_line_feeds=*/false);
}

void TForm1::BitBtn1Click(TComponent*) {}

void TForm1::Image7Click(TComponent*) {}
