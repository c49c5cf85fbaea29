// Compiles a window description (text) into the binary component stream.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A mistake in a description, at file:line.
class CompileError : public std::runtime_error {
 public:
  CompileError(const std::string& file, int line, const std::string& what)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + what) {}
};

// A name the description binds to a member of the form class, and where it says so.
struct FormBinding {
  std::string name;        // the field or handler
  std::string class_name;  // a field's component class; empty for a handler
  int line = 0;
};

struct CompiledForm {
  std::string root_class;            // the stream is registered under this name
  int root_line = 0;
  std::vector<std::uint8_t> stream;  // "TPF0" ...
  std::vector<std::string> files;    // the art files it embeds, as opened
  std::vector<FormBinding> fields;   // the components, in creation order
  std::vector<FormBinding> handlers;  // each handler once, where it is first named
};

// Reads a file beside the description; throws std::runtime_error with the reason.
using FileReader = std::function<std::vector<std::uint8_t>(const std::string& path)>;

// Checks every class, property and value against the toolkit's classes; the root object
// is a form of a class derived from TForm.
CompiledForm CompileForm(const std::string& text, const std::string& file_name,
                         const FileReader& read_file);

// A C++ source that registers the stream as a FORMDATA resource at module initialisation and
// defines the form class's TClassInfo and binding table. `header` declares the class; `line_file`
// is the description's name in #line directives, so that the C++ compiler reports a field or
// handler the class lacks at the description's line.
std::string GeneratedSource(const CompiledForm& form, const std::string& header,
                            const std::string& line_file);
