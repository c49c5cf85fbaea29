// Compiles a window description (text) into the binary component stream.
//
//   object Form1: TForm1            a root object, then its properties and children
//     Caption = 'Fennrake III'      strings in single quotes, '' for a quote
//     ClientWidth = 594             integers
//     BorderIcons = [biSystemMenu]  sets; identifiers; True/False
//     Icon.Data = file('icon.ico')  binary data: a file beside the description
//     OnCreate = FormCreate         events name a handler of the root form
//     object Image7: TImage ... end
//   end
// "//" starts a comment.
#include "form_compiler.h"

#include <cctype>
#include <set>

#include "toolkit/components/class_registry.h"
#include "toolkit/components/stream_format.h"
#include "toolkit/controls/standard_classes.h"
#include "toolkit/forms/form.h"
#include "toolkit/graphics/picture.h"

namespace {

using stream::Tag;

struct Token {
  enum Kind { kEnd, kIdent, kInteger, kString, kSymbol } kind = kEnd;
  std::string text;  // identifier, decoded string, or the symbol
  std::int64_t integer = 0;
  int line = 0;
};

class Lexer {
 public:
  Lexer(const std::string& text, const std::string& file) : text_(text), file_(file) {}

  Token Next() {
    SkipSpace();
    Token t;
    t.line = line_;
    if (pos_ >= text_.size()) return t;
    char c = text_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      t.kind = Token::kIdent;
      while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                     text_[pos_] == '_' || text_[pos_] == '.'))
        t.text += text_[pos_++];
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
      t.kind = Token::kInteger;
      std::size_t start = pos_++;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      if (t.text == "-") throw CompileError(file_, line_, "'-' without a number");
      try {
        std::size_t used = 0;
        t.integer = std::stoll(t.text, &used);
      } catch (const std::out_of_range&) {
        throw CompileError(file_, line_, "integer " + t.text + " out of range");
      }
    } else if (c == '\'') {
      t.kind = Token::kString;
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n')
          throw CompileError(file_, t.line, "unterminated string");
        if (text_[pos_] == '\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            t.text += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        t.text += text_[pos_++];
      }
    } else if (c == ':' || c == '=' || c == '[' || c == ']' || c == ',' || c == '(' || c == ')') {
      t.kind = Token::kSymbol;
      t.text = std::string(1, c);
      ++pos_;
    } else {
      throw CompileError(file_, line_, std::string("unexpected character '") + c + "'");
    }
    return t;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  const std::string& text_;
  const std::string& file_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

class Compiler {
 public:
  Compiler(const std::string& text, const std::string& file, const FileReader& read_file)
      : lexer_(text, file), file_(file), read_file_(read_file) {
    Advance();
  }

  CompiledForm Compile() {
    Put(stream::kSignature, 4);
    Object(true);
    if (token_.kind != Token::kEnd) Fail("text after the root object's 'end'");
    return std::move(result_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw CompileError(file_, token_.line, what); }
  void Advance() { token_ = lexer_.Next(); }
  bool IsSymbol(const char* s) const { return token_.kind == Token::kSymbol && token_.text == s; }
  bool IsWord(const char* w) const { return token_.kind == Token::kIdent && token_.text == w; }
  void Expect(const char* symbol) {
    if (!IsSymbol(symbol)) Fail(std::string("expected '") + symbol + "'");
    Advance();
  }
  std::string Identifier(const char* what) {
    if (token_.kind != Token::kIdent || token_.text.find('.') != std::string::npos)
      Fail(std::string("expected ") + what);
    std::string name = token_.text;
    Advance();
    return name;
  }

  void Put(const void* data, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(data);
    result_.stream.insert(result_.stream.end(), b, b + n);
  }
  void PutByte(std::uint8_t b) { result_.stream.push_back(b); }
  void PutTag(Tag t) { PutByte(std::uint8_t(t)); }
  void PutLe(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) PutByte(std::uint8_t(v >> (8 * i)));
  }
  void PutShortString(const std::string& s, int line) {
    if (s.size() > 255) throw CompileError(file_, line, "name longer than 255 bytes");
    PutByte(std::uint8_t(s.size()));
    Put(s.data(), s.size());
  }
  void PutInteger(std::int64_t v) {
    if (v >= -128 && v <= 127) {
      PutTag(Tag::kInt8);
      PutLe(std::uint64_t(v), 1);
    } else if (v >= -32768 && v <= 32767) {
      PutTag(Tag::kInt16);
      PutLe(std::uint64_t(v), 2);
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
      PutTag(Tag::kInt32);
      PutLe(std::uint64_t(v), 4);
    } else {
      PutTag(Tag::kInt64);
      PutLe(std::uint64_t(v), 8);
    }
  }
  void PutString(const std::string& s) {
    bool ascii = true;
    for (unsigned char c : s) ascii &= c < 0x80;
    if (ascii && s.size() <= 255) {
      PutTag(Tag::kString);
      PutShortString(s, token_.line);
    } else {
      PutTag(ascii ? Tag::kLString : Tag::kUtf8String);
      PutLe(s.size(), 4);
      Put(s.data(), s.size());
    }
  }

  void Object(bool root) {
    if (!IsWord("object")) Fail(root ? "expected 'object' to start the description" : "expected 'object'");
    Advance();
    int line = token_.line;
    std::string name = Identifier("an object name");
    Expect(":");
    int class_line = token_.line;
    std::string class_name = Identifier("a class name");
    const TClassInfo* info = nullptr;
    if (root) {
      if (class_name.size() < 2 || class_name[0] != 'T')
        throw CompileError(file_, class_line, "the root class '" + class_name + "' is not a form class name (T...)");
      info = &TForm::kClassInfo;
      result_.root_class = class_name;
      result_.root_line = class_line;
    } else {
      info = FindClass(class_name);
      if (!info || !info->create) throw CompileError(file_, class_line, "unknown class '" + class_name + "'");
      if (!names_.insert(name).second)
        throw CompileError(file_, line, "a component named '" + name + "' exists already");
      result_.fields.push_back({name, class_name, line});
    }
    PutShortString(class_name, class_line);
    PutShortString(name, line);
    std::set<std::string> seen;
    while (!IsWord("object") && !IsWord("end")) {
      if (token_.kind == Token::kEnd) Fail("'" + name + "' is not closed with 'end'");
      Property(*info, class_name, seen);
    }
    PutByte(0);
    while (IsWord("object")) {
      if (!root) Fail("a " + class_name + " holds no components");
      Object(false);
    }
    if (token_.kind == Token::kEnd) Fail("'" + name + "' is not closed with 'end'");
    if (!IsWord("end")) Fail("expected 'end' for '" + name + "'");
    Advance();
    PutByte(0);
  }

  void Property(const TClassInfo& info, const std::string& class_name, std::set<std::string>& seen) {
    if (token_.kind != Token::kIdent) Fail("expected a property name");
    std::string name = token_.text;
    int line = token_.line;
    const TPropInfo* prop = info.FindProperty(name);
    if (!prop) Fail(class_name + " has no property '" + name + "'");
    if (!seen.insert(name).second) Fail("property '" + name + "' is set twice");
    Advance();
    Expect("=");
    PutShortString(name, line);
    Value(*prop);
  }

  [[noreturn]] void Wrong(const TPropInfo& prop, const char* wanted) const {
    Fail(std::string(prop.name) + " takes " + wanted);
  }

  bool KnownIdent(const TPropInfo& prop, const std::string& ident) const {
    return prop.idents.IndexOf(ident) >= 0;
  }

  std::string Idents(const TPropInfo& prop) const { return prop.idents.Joined(); }

  void Value(const TPropInfo& prop) {
    switch (prop.kind) {
      case TPropKind::kInteger:
        if (token_.kind != Token::kInteger) Wrong(prop, "an integer");
        PutInteger(token_.integer);
        break;
      case TPropKind::kBoolean:
        if (!IsWord("True") && !IsWord("False")) Wrong(prop, "True or False");
        PutTag(IsWord("True") ? Tag::kTrue : Tag::kFalse);
        break;
      case TPropKind::kString:
        if (token_.kind != Token::kString) Wrong(prop, "a string in single quotes");
        PutString(token_.text);
        break;
      case TPropKind::kIdent:
        if (token_.kind != Token::kIdent || !KnownIdent(prop, token_.text))
          Wrong(prop, ("one of " + Idents(prop)).c_str());
        PutTag(Tag::kIdent);
        PutShortString(token_.text, token_.line);
        break;
      case TPropKind::kSet:
        Set(prop);
        return;
      case TPropKind::kColor: {
        std::int64_t color;
        if (token_.kind == Token::kInteger) {
          PutInteger(token_.integer);
        } else if (token_.kind == Token::kIdent && ColorFromIdent(token_.text, &color)) {
          PutTag(Tag::kIdent);
          PutShortString(token_.text, token_.line);
        } else {
          Wrong(prop, "a colour (an integer or a colour name such as clBtnFace)");
        }
        break;
      }
      case TPropKind::kEvent:
        if (token_.kind != Token::kIdent || IsWord("True") || IsWord("False") ||
            token_.text.find('.') != std::string::npos)
          Wrong(prop, "the name of a handler");
        if (handlers_.insert(token_.text).second)
          result_.handlers.push_back({token_.text, "", token_.line});
        PutTag(Tag::kIdent);
        PutShortString(token_.text, token_.line);
        break;
      case TPropKind::kBinary:
        Binary(prop);
        return;
    }
    Advance();
  }

  void Set(const TPropInfo& prop) {
    Expect("[");
    PutTag(Tag::kSet);
    std::set<std::string> members;
    while (!IsSymbol("]")) {
      if (!members.empty()) Expect(",");
      if (token_.kind != Token::kIdent || !KnownIdent(prop, token_.text))
        Wrong(prop, ("a set of " + Idents(prop)).c_str());
      if (!members.insert(token_.text).second) Fail("'" + token_.text + "' is in the set twice");
      PutShortString(token_.text, token_.line);
      Advance();
    }
    Advance();
    PutByte(0);
  }

  void Binary(const TPropInfo& prop) {
    if (!IsWord("file")) Wrong(prop, "file('name'), a file beside the description");
    Advance();
    Expect("(");
    if (token_.kind != Token::kString) Fail("expected a file name in single quotes");
    std::string name = token_.text, path = name;
    std::size_t slash = file_.find_last_of('/');
    if (slash != std::string::npos && (name.empty() || name[0] != '/'))
      path = file_.substr(0, slash + 1) + name;
    std::vector<std::uint8_t> bytes;
    try {
      bytes = read_file_(path);
      DecodeBinary(prop.binary, bytes.data(), bytes.size());
    } catch (const std::exception& e) {
      Fail("'" + name + "': " + e.what());
    }
    if (bytes.size() > 0x7FFFFFF0) Fail("'" + name + "' is too large");
    result_.files.push_back(path);
    Advance();
    Expect(")");
    std::string graphic = prop.binary == TBinaryKind::kPicture ? kPngPictureClass : "";
    std::size_t header = 4;
    if (!graphic.empty()) header += 1 + graphic.size();
    PutTag(Tag::kBinary);
    PutLe(header + bytes.size(), 4);
    if (!graphic.empty()) PutShortString(graphic, token_.line);
    PutLe(bytes.size(), 4);
    Put(bytes.data(), bytes.size());
  }

  Lexer lexer_;
  const std::string& file_;
  const FileReader& read_file_;
  Token token_;
  CompiledForm result_;
  std::set<std::string> names_;
  std::set<std::string> handlers_;
};

}  // namespace

CompiledForm CompileForm(const std::string& text, const std::string& file_name,
                         const FileReader& read_file) {
  RegisterStandardClasses();
  return Compiler(text, file_name, read_file).Compile();
}

namespace {

std::string StreamBytes(const std::vector<std::uint8_t>& stream) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (i % 20 == 0) out += "\n   ";
    std::uint8_t b = stream[i];
    out += " 0x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
    out += ',';
  }
  return out;
}

}  // namespace

std::string GeneratedSource(const CompiledForm& form, const std::string& header,
                            const std::string& line_file) {
  const std::string& cls = form.root_class;
  auto at = [&](int line) { return "#line " + std::to_string(line) + " \"" + line_file + "\"\n"; };
  std::string out = "// Generated from " + line_file + " by formc: do not edit.\n";
  out += "#include \"" + header + "\"\n\n#include \"toolkit/components/resources.h\"\n\n";
  out += "namespace {\n\n";
  out += "const unsigned char kStream[" + std::to_string(form.stream.size()) + "] = {" +
         StreamBytes(form.stream) + "\n};\n\n";
  out += "// Registered when the module initialises; read when a " + cls + " is created.\n";
  out += "TResourceEntry kEntry{\"" + cls + "\", kFormDataResourceType, kStream, sizeof kStream};\n";
  out += "const bool kRegistered = (RegisterResource(kEntry), true);\n\n";
  out += "}  // namespace\n\n";

  // Each name the description binds is a member the C++ compiler checks, at its line.
  out += at(form.root_line);
  out += "const TClassInfo " + cls + "::kClassInfo{\"" + cls + "\", &TForm::kClassInfo, nullptr};\n\n";
  out += at(form.root_line);
  out += "const TFormBindings& " + cls + "::Bindings() const {\n";
  if (!form.fields.empty()) {
    out += "  static constexpr TFormField kFields[] = {\n";
    for (const FormBinding& f : form.fields)
      out += at(f.line) + "      FormField<&" + cls + "::" + f.name + ", " + f.class_name +
             ">(\"" + f.name + "\"),\n";
    out += "  };\n";
  }
  if (!form.handlers.empty()) {
    out += "  static constexpr TFormMethod kMethods[] = {\n";
    for (const FormBinding& h : form.handlers)
      out += at(h.line) + "      FormMethod<&" + cls + "::" + h.name + ">(\"" + h.name + "\"),\n";
    out += "  };\n";
  }
  out += at(form.root_line);
  out += "  static constexpr TFormBindings kBindings{";
  out += form.fields.empty() ? "nullptr, 0, " : "kFields, " + std::to_string(form.fields.size()) + ", ";
  out += form.handlers.empty() ? "nullptr, 0" : "kMethods, " + std::to_string(form.handlers.size());
  out += "};\n  return kBindings;\n}\n";
  return out;
}
