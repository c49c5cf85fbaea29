// Fuzz target: the component stream reader into a small form with two fields and handlers.
#include <cstddef>
#include <cstdint>

#include "toolkit/controls/image.h"
#include "toolkit/controls/speed_button.h"
#include "toolkit/forms/form.h"
#include "toolkit/forms/form_reader.h"
#include "toolkit/graphics/picture.h"

namespace {

// Named and shaped like the main window's class, so its compiled stream reads as it is.
class TFuzzForm : public TForm {
 public:
  using TForm::TForm;
  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }
  const TFormBindings& Bindings() const override {
    static const TFormBindings bindings{
        {FormField("Image7", &TFuzzForm::Image7),
         FormField("SpeedButton1", &TFuzzForm::SpeedButton1)},
        {FormMethod("FormCreate", &TFuzzForm::Count),
         FormMethod("BitBtn1Click", &TFuzzForm::Count),
         FormMethod("Image7Click", &TFuzzForm::Count)}};
    return bindings;
  }

  TImage* Image7 = nullptr;
  TSpeedButton* SpeedButton1 = nullptr;
  int calls = 0;
  void Count(TComponent*) { ++calls; }
};

const TClassInfo TFuzzForm::kClassInfo{"TForm1", &TForm::kClassInfo, nullptr, {}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzForm form(nullptr);
  try {
    ReadForm(form, data, size);
    if (form.OnCreate) form.OnCreate(&form);
  } catch (const EReadError&) {
  } catch (const EInvalidGraphic&) {
  }
  return 0;
}
