// Builds a form from its binary component stream.
#include "toolkit/forms/form_reader.h"

#include <cstring>

#include "toolkit/components/stream_format.h"
#include "toolkit/controls/control.h"
#include "toolkit/controls/standard_classes.h"
#include "toolkit/forms/form.h"
#include "toolkit/graphics/picture.h"

namespace {

using stream::Tag;

// Parses the stream in a single forward pass, with p_ as the cursor that all the read helpers
// share. ReadRoot checks the root's header, applies the form's own properties, then lets ReadChild
// create, name, parent and bind one component at a time. ReadProperties looks each name up in the
// target's class info, and the kind found there decides how ReadValue decodes the bytes. Every
// error goes through Fail, which puts where_, the item being read, in front of the message.
// Nothing is rolled back: what was applied before an error stays in the form.
class Reader {
 public:
  Reader(TForm& form, const std::uint8_t* data, std::size_t size)
      : form_(form), begin_(data), p_(data), end_(data + size) {}

  void ReadRoot() {
    where_ = std::string(form_.ClassInfo().name) + " stream";
    if (end_ - p_ < 4 || std::memcmp(p_, stream::kSignature, 4) != 0)
      Fail("bad signature (expected \"TPF0\")");
    p_ += 4;
    std::string class_name = ShortString();
    std::string name = ShortString();
    where_ = class_name + " \"" + name + "\"";
    if (class_name != form_.ClassInfo().name)
      Fail("the stream's root class is not " + std::string(form_.ClassInfo().name));
    form_.SetName(name);
    // A zero byte closes the property list, and a second one closes the list of children. Both
    // stand where a name's length byte would, so an empty name can't occur in either list.
    ReadProperties(form_);
    while (Peek() != 0) ReadChild();
    ++p_;
    where_ = class_name + " \"" + name + "\"";
    if (p_ != end_) Fail("data after the end of the stream");
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw EReadError(where_ + ": " + what); }

  std::uint8_t Peek() {
    if (p_ >= end_) Fail("stream truncated at byte " + std::to_string(p_ - begin_));
    return *p_;
  }
  std::uint8_t Byte() {
    std::uint8_t b = Peek();
    ++p_;
    return b;
  }
  // Compares n with the bytes left instead of advancing first, so a huge length can't carry the
  // pointer past the end.
  const std::uint8_t* Take(std::size_t n) {
    if (std::size_t(end_ - p_) < n) Fail("stream truncated at byte " + std::to_string(end_ - begin_));
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }
  std::uint64_t Le(std::size_t n) {
    const std::uint8_t* b = Take(n);
    std::uint64_t v = 0;
    // Little-endian, so the last byte is taken first: 34 12 (hex) gives 0x12, then 0x1234.
    for (std::size_t i = n; i-- > 0;) v = v << 8 | b[i];
    return v;
  }
  std::string Bytes(std::size_t n) {
    const std::uint8_t* b = Take(n);
    return std::string(reinterpret_cast<const char*>(b), n);
  }
  std::string ShortString() { return Bytes(Byte()); }

  void ReadChild() {
    std::string parent_where = where_;
    std::string class_name = ShortString();
    std::string name = ShortString();
    where_ = class_name + " \"" + name + "\"";
    const TClassInfo* info = FindClass(class_name);
    if (!info || !info->create) Fail("unknown class");
    TComponent* child = info->create(&form_);  // owned by the form from here on
    child->SetName(name);
    if (info->InheritsFrom(TControl::kClassInfo)) static_cast<TControl*>(child)->SetParent(&form_);
    // Needs SetName first, as the field is found by the child's name.
    BindField(*child);
    ReadProperties(*child);
    // A nonzero byte here would begin a nested child; only the form may hold components.
    if (Peek() != 0) Fail("a " + class_name + " holds no components");
    ++p_;
    where_ = parent_where;
  }

  // Every child needs a field: a name missing from the table is an error, not skipped.
  void BindField(TComponent& child) {
    const TFormBindings& bindings = form_.Bindings();
    for (std::size_t i = 0; i < bindings.field_count; ++i) {
      const TFormField& f = bindings.fields[i];
      if (child.Name() != f.name) continue;
      if (!f.bind(form_, &child))
        Fail(std::string("field \"") + f.name + "\" of " + form_.ClassInfo().name +
             " is of another class");
      return;
    }
    Fail(std::string("no field \"") + child.Name() + "\" in " + form_.ClassInfo().name);
  }

  void ReadProperties(TComponent& target) {
    std::string object_where = where_;
    while (Peek() != 0) {
      std::string name = ShortString();
      where_ = object_where + "." + name;
      const TPropInfo* prop = target.ClassInfo().FindProperty(name);
      if (!prop) Fail("unknown property");
      TPropValue value = ReadValue(*prop);
      // Values take effect one by one in stream order, each followed by its hook, if it has one,
      // before the next is read.
      prop->assign(target, value);
      if (prop->after) prop->after(target);
      where_ = object_where;
    }
    ++p_;
  }

  [[noreturn]] void WrongType(const char* wanted, Tag tag) const {
    Fail(std::string("expected ") + wanted + ", found " + stream::TagName(tag));
  }

  std::int64_t Integer(Tag tag) {
    switch (tag) {
      // The narrowing cast restores the sign: byte 0xFF is read as 255 and becomes -1.
      case Tag::kInt8: return std::int8_t(Le(1));
      case Tag::kInt16: return std::int16_t(Le(2));
      case Tag::kInt32: return std::int32_t(Le(4));
      case Tag::kInt64: return std::int64_t(Le(8));
      default: WrongType("an integer", tag);
    }
  }

  std::size_t IdentIndex(const TPropInfo& prop, const std::string& ident) const {
    int i = prop.idents.IndexOf(ident);
    if (i < 0) Fail("unknown value \"" + ident + "\"");
    return std::size_t(i);
  }

  TPropValue ReadValue(const TPropInfo& prop) {
    Tag tag = Tag(Byte());
    TPropValue v;
    switch (prop.kind) {
      case TPropKind::kInteger:
        v.integer = Integer(tag);
        break;
      case TPropKind::kBoolean:
        if (tag != Tag::kFalse && tag != Tag::kTrue) WrongType("a boolean", tag);
        v.integer = tag == Tag::kTrue;
        break;
      case TPropKind::kString:
        // The short form has a one-byte length, so at most 255 bytes; the other two carry a
        // four-byte length.
        if (tag == Tag::kString)
          v.text = ShortString();
        else if (tag == Tag::kLString || tag == Tag::kUtf8String)
          v.text = Bytes(Le(4));
        else
          WrongType("a string", tag);
        break;
      case TPropKind::kIdent:
        if (tag != Tag::kIdent) WrongType("an identifier", tag);
        v.integer = std::int64_t(IdentIndex(prop, ShortString()));
        break;
      case TPropKind::kSet:
        if (tag != Tag::kSet) WrongType("a set", tag);
        // An empty name ends the set. Each element sets the bit of its index: indexes 0 and 2 give
        // 1 | 4 = 5.
        for (std::string e = ShortString(); !e.empty(); e = ShortString())
          v.integer |= std::int64_t(1) << IdentIndex(prop, e);
        break;
      case TPropKind::kColor:
        if (tag == Tag::kIdent) {
          std::string name = ShortString();
          if (!ColorFromIdent(name, &v.integer)) Fail("unknown colour \"" + name + "\"");
        } else {
          v.integer = Integer(tag);
        }
        break;
      case TPropKind::kEvent:
        if (tag != Tag::kIdent) WrongType("a handler name", tag);
        v.handler = FindHandler(ShortString());
        break;
      case TPropKind::kBinary:
        if (tag != Tag::kBinary) WrongType("binary data", tag);
        v.bitmap = BinaryPayload(prop.binary, Le(4));
        break;
    }
    return v;
  }

  TNotifyEvent FindHandler(const std::string& name) const {
    const TFormBindings& bindings = form_.Bindings();
    for (std::size_t i = 0; i < bindings.method_count; ++i)
      if (name == bindings.methods[i].name) return bindings.methods[i].bind(form_);
    Fail("unknown handler \"" + name + "\" (not a method of " + form_.ClassInfo().name + ")");
  }

  // The file inside a binary property: a picture names its graphic class first; pictures,
  // glyphs and icons then give the file's length. Decoded here, so a bad file is named.
  gfx::Bitmap BinaryPayload(TBinaryKind kind, std::uint64_t length) {
    // Take proves the whole value is present, then the cursor goes back to its start to read the
    // headers inside.
    const std::uint8_t* end_of_value = Take(length) + length;
    p_ = end_of_value - length;
    if (kind == TBinaryKind::kPicture) {
      std::string graphic = ShortString();
      if (graphic != kPngPictureClass) Fail("unknown graphic class \"" + graphic + "\"");
    }
    std::uint64_t file_length = Le(4);
    // The file must fill the rest of the value exactly: with no class name, a 20-byte value holds
    // a 4-byte length that must say 16. If the headers ran past the value, the negative difference
    // wraps to a number no four-byte length can equal.
    if (file_length != std::uint64_t(end_of_value - p_))
      Fail("file length " + std::to_string(file_length) + " does not match the data");
    const std::uint8_t* file = p_;
    p_ = end_of_value;
    // Rethrown through Fail, so that the message names the component and property as well as the
    // decoder's reason.
    try {
      return DecodeBinary(kind, file, std::size_t(file_length));
    } catch (const EInvalidGraphic& e) {
      Fail(e.what());
    }
  }

  TForm& form_;
  const std::uint8_t* begin_;
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  // Grows to the form TImage "Image7".Name while a property is read and is put back only on
  // success, so an error keeps the innermost item.
  std::string where_;
};

}  // namespace

// Registration comes first because ReadChild finds classes by name.
void ReadForm(TForm& form, const std::uint8_t* data, std::size_t size) {
  RegisterStandardClasses();
  Reader(form, data, size).ReadRoot();
}
