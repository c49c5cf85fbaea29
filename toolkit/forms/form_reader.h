// Builds a form from its binary component stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/base/error.h"

class TForm;

// Raised for a stream the reader can't take; the message names the item at fault.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// Sets the form's properties, creates its children by class name, binds them to the form's
// fields and their events to the form's handlers.
void ReadForm(TForm& form, const std::uint8_t* data, std::size_t size);
