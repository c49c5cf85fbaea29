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

struct CompiledForm {
  std::string root_class;            // the stream is registered under this name
  std::vector<std::uint8_t> stream;  // "TPF0" ...
  std::vector<std::string> files;    // the art files it embeds, as opened
};

// Reads a file beside the description; throws std::runtime_error with the reason.
using FileReader = std::function<std::vector<std::uint8_t>(const std::string& path)>;

// Checks every class, property and value against the toolkit's classes; the root object
// is a form of a class derived from TForm.
CompiledForm CompileForm(const std::string& text, const std::string& file_name,
                         const FileReader& read_file);

// A C++ source that registers the stream as a FORMDATA resource at module initialisation.
std::string RegistrationSource(const CompiledForm& form, const std::string& source_name);
