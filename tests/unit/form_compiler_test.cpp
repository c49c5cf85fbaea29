// The window-description compiler: the bytes it writes and the mistakes it reports.
#include <gtest/gtest.h>

#include <map>

#include "form_compiler.h"
#include "stream_builder.h"
#include "test_files.h"

namespace {

using stream::Tag;

// Serves CompileForm from memory. The map is captured by value, so the reader stays usable after
// the caller's temporary map is gone. A path that isn't in the map throws, so a test passing
// Files({}) would also notice a lookup it didn't expect. The text of the exception matters: the
// 'missing.ico' case below expects it at the end of the compiler's message.
FileReader Files(std::map<std::string, Bytes> files) {
  return [files](const std::string& path) {
    auto it = files.find(path);
    if (it == files.end()) throw std::runtime_error("No such file or directory");
    return it->second;
  };
}

// Compares the compiled bytes with a stream put together by hand, so a change to the layout, the
// order of properties or the choice of a tag shows up here. The description is written to touch a
// different encoding on almost each line.
TEST(FormCompiler, WritesTheStreamLayoutAndTags) {
  const char* text =
      "object F: TTestForm\n"
      "  Caption = 'It''s'\n"
      "  ClientWidth = 594\n"
      "  Left = -5\n"
      "  Top = 100000\n"
      "  BorderIcons = [biSystemMenu, biMinimize]\n"
      "  BorderStyle = bsSingle\n"
      "  Color = clBtnFace\n"
      "  VertScrollBar.Visible = False  // a comment\n"
      "  OnCreate = Created\n"
      "  object B: TSpeedButton\n"
      "    Caption = '\xC3\x9C'\n"
      "    Flat = True\n"
      "  end\n"
      "end\n";
  CompiledForm form = CompileForm(text, "t.frm", Files({}));
  StreamBuilder expected;
  // Integers take the tag their value needs: -5 fits eight bits and becomes 0xFB (256 - 5 = 251),
  // while 100000 is beyond 32767 and takes the 32-bit tag. A set is its names one after another,
  // closed by a zero byte. The non-ASCII caption takes the UTF-8 tag with a length in bytes, 2 for
  // one letter. The first End closes the form's properties; the last three close the button's
  // properties, the button's children and the form's children.
  expected.Signature()
      .Object("TTestForm", "F")
      .String("Caption", "It's")
      .Int("ClientWidth", 594)
      .Short("Left").Tag(Tag::kInt8).Byte(0xFB)
      .Short("Top").Tag(Tag::kInt32).Le(100000, 4)
      .Short("BorderIcons").Tag(Tag::kSet).Short("biSystemMenu").Short("biMinimize").Byte(0)
      .Ident("BorderStyle", "bsSingle")
      .Ident("Color", "clBtnFace")
      .Bool("VertScrollBar.Visible", false)
      .Ident("OnCreate", "Created")
      .End()
      .Object("TSpeedButton", "B")
      .Short("Caption").Tag(Tag::kUtf8String).Le(2, 4).Raw("\xC3\x9C")
      .Bool("Flat", true)
      .End()
      .End()
      .End();
  EXPECT_EQ(form.root_class, "TTestForm");
  EXPECT_EQ(form.stream, expected.Bytes());
}

// Covers the two framings of an embedded file: the icon and the glyph carry a bare length before
// their bytes, the picture also names its graphic class.
TEST(FormCompiler, EmbedsArtFilesWithTheirFraming) {
  Bytes png = PngFile(Gradient(2, 2, false), 3);
  Bytes bmp = BmpFile32(Gradient(2, 2, true), true);
  Bytes ico = IcoFileWithPng(PngFile(Gradient(2, 2, true), 4), 2);
  const char* text =
      "object F: TTestForm\n"
      "  Icon.Data = file('i.ico')\n"
      "  object P: TImage\n    Picture.Data = file('p.png')\n  end\n"
      "  object B: TSpeedButton\n    Glyph.Data = file('g.bmp')\n  end\n"
      "end\n";
  // Names in file('...') are looked up beside the description, so 'i.ico' in ui/t.frm is asked for
  // as "ui/i.ico".
  CompiledForm form =
      CompileForm(text, "ui/t.frm", Files({{"ui/i.ico", ico}, {"ui/p.png", png}, {"ui/g.bmp", bmp}}));
  StreamBuilder expected;
  expected.Signature().Object("TTestForm", "F");
  // Two lengths are nested here: the outer one counts the four bytes of the inner one as well,
  // hence 4 + ico.size().
  expected.Short("Icon.Data").Tag(Tag::kBinary).Le(4 + ico.size(), 4).Le(ico.size(), 4);
  expected.Raw(std::string(ico.begin(), ico.end())).End();
  expected.Object("TImage", "P").Short("Picture.Data").Tag(Tag::kBinary);
  // 1 + 11 + 4 is the length byte of the class name, the 11 letters of "TPngPicture" and the four
  // bytes of the file's own length, 16 in all before the PNG itself.
  expected.Le(1 + 11 + 4 + png.size(), 4).Short("TPngPicture").Le(png.size(), 4);
  expected.Raw(std::string(png.begin(), png.end())).End().End();
  expected.Object("TSpeedButton", "B").Short("Glyph.Data").Tag(Tag::kBinary);
  expected.Le(4 + bmp.size(), 4).Le(bmp.size(), 4).Raw(std::string(bmp.begin(), bmp.end()));
  expected.End().End().End();
  EXPECT_EQ(form.stream, expected.Bytes());
  // The files are listed in the order the description mentions them, under the paths that were
  // opened.
  EXPECT_EQ(form.files, (std::vector<std::string>{"ui/i.ico", "ui/p.png", "ui/g.bmp"}));
}

TEST(FormCompiler, ReportsEachMistakeAtItsLine) {
  Bytes bmp24 = BmpFile32(Gradient(2, 2, false), true);
  // Byte 28 is the low byte of the bit count, 14 bytes into the info header that follows the
  // 14-byte file header. The pixels stay as they were, so the declared depth is what gets refused.
  bmp24[28] = 24;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "t.frm:1: expected 'object' to start the description"},
      {"object F: Form\nend", "t.frm:1: the root class 'Form' is not a form class name"},
      {"object F: TF\n  Captoin = 'x'\nend", "t.frm:2: TF has no property 'Captoin'"},
      {"object F: TF\n  Caption = 5\nend", "t.frm:2: Caption takes a string in single quotes"},
      {"object F: TF\n  ClientWidth = 'x'\nend", "t.frm:2: ClientWidth takes an integer"},
      {"object F: TF\n  ClientWidth = 99999999999999999999\nend", "t.frm:2: integer 99999999999999999999 out of range"},
      {"object F: TF\n  VertScrollBar.Visible = 1\nend", "t.frm:2: VertScrollBar.Visible takes True or False"},
      {"object F: TF\n  BorderStyle = bsRound\nend", "t.frm:2: BorderStyle takes one of bsNone, bsSingle"},
      {"object F: TF\n  BorderIcons = [biClose]\nend", "t.frm:2: BorderIcons takes a set of biSystemMenu"},
      {"object F: TF\n  BorderIcons = [biHelp, biHelp]\nend", "t.frm:2: 'biHelp' is in the set twice"},
      {"object F: TF\n  Color = clPink\nend", "t.frm:2: Color takes a colour"},
      {"object F: TF\n  OnCreate = 'Created'\nend", "t.frm:2: OnCreate takes the name of a handler"},
      {"object F: TF\n  Caption = 'a'\n  Caption = 'b'\nend", "t.frm:3: property 'Caption' is set twice"},
      {"object F: TF\n  Caption = 'open\nend", "t.frm:2: unterminated string"},
      {"object F: TF\n  Caption = \"x\"\nend", "t.frm:2: unexpected character '\"'"},
      {"object F: TF\n  object B: TButton\n  end\nend", "t.frm:2: unknown class 'TButton'"},
      {"object F: TF\n  object B: TImage\n  end\n  object B: TImage\n  end\nend", "t.frm:4: a component named 'B' exists already"},
      {"object F: TF\n  object B: TImage\n    object C: TImage\n    end\n  end\nend", "t.frm:3: a TImage holds no components"},
      {"object F: TF\n  object B: TImage\n  end\n", "t.frm:4: 'F' is not closed with 'end'"},
      {"object F: TF\nend\nend", "t.frm:3: text after the root object's 'end'"},
      {"object F: TF\n  Icon.Data = {00}\nend", "t.frm:2: unexpected character '{'"},
      {"object F: TF\n  Icon.Data = 'x.ico'\nend", "t.frm:2: Icon.Data takes file('name')"},
      {"object F: TF\n  Icon.Data = file('missing.ico')\nend", "t.frm:2: 'missing.ico': No such file or directory"},
      {"object F: TF\n  object P: TImage\n    Picture.Data = file('g.bmp')\n  end\nend", "t.frm:3: 'g.bmp': PNG: bad signature"},
      {"object F: TF\n  object B: TSpeedButton\n    Glyph.Data = file('g24.bmp')\n  end\nend", "t.frm:3: 'g24.bmp': BMP: 24 bits per pixel"},
  };
  // g.bmp is a sound BMP, so the TImage case fails because a picture has to be a PNG.
  FileReader files = Files({{"g.bmp", BmpFile32(Gradient(2, 2, true), true)}, {"g24.bmp", bmp24}});
  for (const Case& c : cases) {
    try {
      CompileForm(c.text, "t.frm", files);
      ADD_FAILURE() << "compiled: " << c.text;
    } catch (const CompileError& e) {
      // rfind with position 0 can match nowhere but at the start, which makes this a prefix test.
      // A plain runtime_error from the file reader isn't caught here, so the compiler has to turn
      // it into a CompileError with the line in front.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u)
          << "for: " << c.text << "\n got: " << e.what() << "\nwant: " << c.message;
    }
  }
}

// That the bindings compile, and that a name the class lacks fails the build at the
// description's line, is the compiler's to show: bindings_fail_the_build.sh.
TEST(FormCompiler, ListsAHandlerBoundTwiceOnceAndNoTablesWithoutBindings) {
  // FormCreate is bound by the form and again by the button, Image7Click once. With the two
  // components that makes two fields and two methods, the counts expected in kBindings below.
  CompiledForm form = CompileForm(
      "object Form1: TForm1\n"
      "  OnCreate = FormCreate\n"
      "  object Image7: TImage\n"
      "    OnClick = Image7Click\n"
      "  end\n"
      "  object SpeedButton1: TSpeedButton\n"
      "    OnClick = FormCreate\n"
      "  end\n"
      "end\n",
      "ui/form1.frm", Files({}));
  std::string source = GeneratedSource(form, "ui/form1.h", "ui/form1.frm");
  const std::string row = "FormMethod<&TForm1::FormCreate>(\"FormCreate\")";
  std::size_t first = source.find(row);
  EXPECT_NE(first, std::string::npos) << source;
  // If the row wasn't found at all, first + 1 wraps round to 0 and this search finds nothing
  // either, so the failure is reported once, by the check above.
  EXPECT_EQ(source.find(row, first + 1), std::string::npos) << source;
  EXPECT_NE(source.find("kBindings{kFields, 2, kMethods, 2}"), std::string::npos) << source;

  // No empty arrays, which C++ does not allow.
  std::string none = GeneratedSource(CompileForm("object F: TF\nend\n", "f.frm", Files({})),
                                     "f.h", "f.frm");
  EXPECT_NE(none.find("kBindings{nullptr, 0, nullptr, 0}"), std::string::npos) << none;
}

}  // namespace
