// Fuzz target: the component stream reader into the main window's class, with its generated
// bindings.
#include <cstddef>
#include <cstdint>

#include "toolkit/forms/form_reader.h"
#include "ui/form1.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TForm1 form(nullptr);
  try {
    ReadForm(form, data, size);
  } catch (const EReadError&) {
  }
  return 0;
}
