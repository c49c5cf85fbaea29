// The stream reader: descriptions read back into forms, and the streams it refuses.
#include <gtest/gtest.h>

#include "form_compiler.h"
#include "runtime.h"
#include "stream_builder.h"
#include "test_files.h"
#include "test_form.h"
#include "toolkit/controls/standard_classes.h"
#include "toolkit/forms/form_reader.h"
#include "toolkit/graphics/picture.h"
#include "toolkit/widgetset/headless/headless.h"
#include "tests/window_layout.h"
#include "ui/form1.h"

namespace {

using stream::Tag;

// Without a reader of its own, a test gets one that throws, so a description that unexpectedly
// names a file fails with a message instead of calling an empty function.
Bytes Compile(const std::string& text, const FileReader& files = nullptr) {
  return CompileForm(text, "t.frm", files ? files : [](const std::string&) -> Bytes {
    throw std::runtime_error("no files here");
  }).stream;
}

// Sends one description through the compiler and then the reader, and checks the form at the far
// end. A mistake made alike in both would pass here, which is why the compiler's bytes are also
// checked by themselves in its own test.
TEST(FormReader, ReadsBackWhatTheCompilerWrote) {
  // The three images differ in size and format, so one landing in another's property would show.
  Bytes png = PngFile(Gradient(4, 2, false), 3);
  Bytes bmp = BmpFile32(Gradient(3, 3, true), true);
  Bytes ico = IcoFileWithPng(PngFile(Gradient(8, 8, true), 4), 8);
  // "t.frm" has no directory, so the reader below sees the bare file names; whatever is neither
  // the icon nor the PNG gets the bitmap.
  Bytes data = Compile(
      "object Main: TTestForm\n"
      "  Left = 471\n  Top = 94\n"
      "  Caption = 'Fennrake III'\n"
      "  ClientWidth = 594\n  ClientHeight = 519\n"
      "  BorderStyle = bsSingle\n  BorderIcons = [biSystemMenu, biMinimize]\n"
      "  Position = poScreenCenter\n  Color = clBtnFace\n"
      "  Font.Color = clWhite\n  Font.Height = -11\n  Font.Name = 'MS Sans Serif'\n"
      "  HorzScrollBar.Page = 585\n  HorzScrollBar.Range = 585\n  VertScrollBar.Visible = False\n"
      "  Icon.Data = file('i.ico')\n  OnCreate = Created\n"
      "  object Picture1: TImage\n"
      "    Left = 1\n    Top = 2\n    Width = 704\n    Height = 512\n"
      "    Stretch = True\n    Proportional = True\n    Center = False\n"
      "    Picture.Data = file('p.png')\n    OnClick = Clicked\n"
      "  end\n"
      "  object Button1: TSpeedButton\n"
      "    Caption = 'Go'\n    Font.Height = -13\n    Font.Name = 'Arial'\n"
      "    Glyph.Data = file('g.bmp')\n    Layout = blGlyphTop\n    Margin = -1\n    Spacing = 7\n"
      "    Flat = True\n    Transparent = True\n    NumGlyphs = 1\n    OnClick = Clicked\n"
      "  end\n"
      "end\n",
      [&](const std::string& path) { return path == "i.ico" ? ico : path == "p.png" ? png : bmp; });
  TTestForm form(nullptr);
  ReadForm(form, data.data(), data.size());

  EXPECT_EQ(form.Name(), "Main");
  // The form's Left and Top from the description arrive in DesignLeft and DesignTop.
  EXPECT_EQ(form.DesignLeft, 471);
  EXPECT_EQ(form.DesignTop, 94);
  EXPECT_EQ(form.Caption, "Fennrake III");
  EXPECT_EQ(form.ClientWidth, 594);
  EXPECT_EQ(form.ClientHeight, 519);
  EXPECT_EQ(form.BorderStyle, TFormBorderStyle::bsSingle);
  EXPECT_EQ(form.BorderIcons, (TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize}));
  EXPECT_EQ(form.Position, TPosition::poScreenCenter);
  EXPECT_EQ(form.Color, gfx::colors::kBtnFace);
  EXPECT_EQ(form.Font, (gfx::Font{"MS Sans Serif", -11, gfx::colors::kWhite}));
  EXPECT_EQ(form.HorzScrollBar.Page, 585);
  EXPECT_EQ(form.HorzScrollBar.Range, 585);
  // The description is silent about this one, so it shows that reading HorzScrollBar.Page and
  // Range leaves the default of its neighbour alone.
  EXPECT_TRUE(form.HorzScrollBar.Visible);
  EXPECT_FALSE(form.VertScrollBar.Visible);
  EXPECT_EQ(form.Icon.width, 8);

  ASSERT_NE(form.Picture1, nullptr);
  ASSERT_NE(form.Button1, nullptr);
  EXPECT_EQ(form.Picture1->Owner(), &form);
  EXPECT_EQ(form.Picture1->Parent(), &form);
  // The order of the controls is the order of the description.
  EXPECT_EQ(form.Controls(), (std::vector<TControl*>{form.Picture1, form.Button1}));
  // The description gives a width and height, the rectangle holds edges: 1 + 704 = 705 and 2 + 512
  // = 514.
  EXPECT_EQ(form.Picture1->BoundsRect(), (gfx::Rect{1, 2, 705, 514}));
  EXPECT_TRUE(form.Picture1->Stretch);
  EXPECT_TRUE(form.Picture1->Proportional);
  EXPECT_FALSE(form.Picture1->Center);
  EXPECT_EQ(form.Picture1->Picture.rgba, Gradient(4, 2, false).rgba);
  EXPECT_EQ(form.Button1->Caption, "Go");
  // The button's description sets a height and a face but no colour, so the colour stays kDefault;
  // the white of the form's font must not leak in.
  EXPECT_EQ(form.Button1->Font, (gfx::Font{"Arial", -13, gfx::colors::kDefault}));
  // ParentFont isn't mentioned in the description, yet it has to be false here, or the button's
  // own font would not count.
  EXPECT_FALSE(form.Button1->ParentFont);
  EXPECT_EQ(form.Button1->Glyph.rgba, Gradient(3, 3, true).rgba);
  EXPECT_EQ(form.Button1->Layout, TButtonLayout::blGlyphTop);
  EXPECT_EQ(form.Button1->Margin, -1);
  EXPECT_EQ(form.Button1->Spacing, 7);
  EXPECT_TRUE(form.Button1->Flat);
  EXPECT_TRUE(form.Button1->Transparent);

  // Events are bound to the form's handlers by name, with the control as sender.
  EXPECT_EQ(form.OnCreate, TNotifyEvent::Of<&TTestForm::Created>(&form));
  EXPECT_EQ(form.Picture1->OnClick, TNotifyEvent::Of<&TTestForm::Clicked>(&form));
  // Calls the events by hand to prove that the bindings reach the methods. OnCreate runs once
  // here, so a created of 1 also means that reading the form didn't fire it. Both controls share
  // Clicked, which gives 2, and the button is called last, so it is the last sender.
  form.OnCreate(&form);
  form.Picture1->OnClick(form.Picture1);
  form.Button1->OnClick(form.Button1);
  EXPECT_EQ(form.created, 1);
  EXPECT_EQ(form.clicked, 2);
  EXPECT_EQ(form.last_sender, form.Button1);
}

// Reads the program's real main window instead of a made-up one. Many of the expected values come
// from tests/window_layout.h, so a change to the description has to be matched there or in the
// literals below.
TEST(FormReader, TheMainWindowDescriptionHoldsEveryProperty) {
  ws::headless::Reset();
  TForm1 form(nullptr);
  form.ReadFromResource();
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Caption, LAYOUT_TITLE);
  EXPECT_EQ(form.ClientWidth, LAYOUT_CLIENT_WIDTH);
  EXPECT_EQ(form.ClientHeight, LAYOUT_CLIENT_HEIGHT);
  EXPECT_EQ(form.DesignLeft, 471);
  EXPECT_EQ(form.DesignTop, 94);
  EXPECT_EQ(form.BorderStyle, TFormBorderStyle::bsSingle);
  EXPECT_EQ(form.BorderIcons, (TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize}));
  EXPECT_EQ(form.Position, TPosition::poScreenCenter);
  EXPECT_EQ(form.Color, gfx::colors::kBtnFace);
  EXPECT_EQ(form.Font, (gfx::Font{"MS Sans Serif", -11, gfx::colors::kWhite}));
  EXPECT_EQ(form.HorzScrollBar.Range, 585);
  EXPECT_EQ(form.HorzScrollBar.Page, 585);
  EXPECT_FALSE(form.VertScrollBar.Visible);
  EXPECT_EQ(form.Icon.width, 256);
  EXPECT_EQ(form.Icon.height, 256);
  EXPECT_TRUE(form.Icon.has_alpha);
  EXPECT_EQ(form.OnCreate, TNotifyEvent::Of<&TForm1::FormCreate>(&form));

  ASSERT_NE(form.Image7, nullptr);
  EXPECT_EQ(form.Image7->Name(), "Image7");
  // The macro stands for a list of numbers, not a rectangle, hence the braces around it.
  EXPECT_EQ(form.Image7->BoundsRect(), (gfx::Rect{LAYOUT_PICTURE_BOUNDS}));
  EXPECT_TRUE(form.Image7->Stretch);
  EXPECT_TRUE(form.Image7->Proportional);
  EXPECT_FALSE(form.Image7->Center);
  EXPECT_EQ(form.Image7->Picture.width, LAYOUT_PICTURE_SOURCE_WIDTH);
  EXPECT_EQ(form.Image7->Picture.height, LAYOUT_PICTURE_SOURCE_HEIGHT);
  EXPECT_FALSE(form.Image7->Picture.has_alpha);
  // Unlike the bounds, this is the area the picture fills once Stretch and Proportional have been
  // applied; with Center off, it isn't centred in what is left over.
  EXPECT_EQ(form.Image7->DestRect(), (gfx::Rect{LAYOUT_PICTURE_SCALED}));
  EXPECT_EQ(form.Image7->OnClick, TNotifyEvent::Of<&TForm1::Image7Click>(&form));

  ASSERT_NE(form.SpeedButton1, nullptr);
  // The ASSERT above leaves the test if the button is missing, so the reference is never taken
  // from a null pointer.
  TSpeedButton& b = *form.SpeedButton1;
  EXPECT_EQ(b.BoundsRect(), (gfx::Rect{LAYOUT_BUTTON_BOUNDS}));
  EXPECT_EQ(b.Caption, LAYOUT_BUTTON_CAPTION);
  // The layout header gives the font height as a positive number, while the font holds it negated.
  // The colour is kDefault although the form's own font is white.
  EXPECT_EQ(b.Font,
            (gfx::Font{LAYOUT_BUTTON_FONT_FACE, -LAYOUT_BUTTON_FONT_HEIGHT, gfx::colors::kDefault}));
  EXPECT_FALSE(b.ParentFont);
  EXPECT_EQ(b.Glyph.width, LAYOUT_BUTTON_GLYPH_WIDTH);
  EXPECT_EQ(b.Glyph.height, LAYOUT_BUTTON_GLYPH_HEIGHT);
  // The glyph's alpha channel and the button's Transparent property are separate things: the first
  // is expected here, the second is off.
  EXPECT_TRUE(b.Glyph.has_alpha);
  EXPECT_EQ(b.NumGlyphs, 1);
  EXPECT_FALSE(b.Transparent);
  EXPECT_FALSE(b.Flat);
  EXPECT_EQ(b.Layout, TButtonLayout::blGlyphLeft);
  EXPECT_EQ(b.Margin, -1);
  EXPECT_EQ(b.Spacing, LAYOUT_BUTTON_SPACING);
  // The handler's name has nothing to do with the component's: SpeedButton1 is bound to
  // BitBtn1Click because the description says so. Renaming the method without the description
  // breaks the binding.
  EXPECT_EQ(b.OnClick, TNotifyEvent::Of<&TForm1::BitBtn1Click>(&form));
  EXPECT_EQ(form.Controls(), (std::vector<TControl*>{form.Image7, form.SpeedButton1}));
}

// A valid stream, from which the broken ones below differ in one place each.
StreamBuilder Valid() {
  // The one End closes the form's properties, and the list of children is still open. The "no end
  // of children" case uses the bytes as they are; "trailing bytes" adds the second End and then
  // one byte too many.
  StreamBuilder s;
  s.Signature().Object("TTestForm", "F").String("Caption", "x").End();
  return s;
}

// Each broken stream must end in an EReadError whose text leads to the spot. Before the root
// object's name is known, the message speaks of the "TTestForm stream"; after that it gives class
// and name, and the property where there is one.
TEST(FormReader, RefusesBrokenStreamsNamingTheItem) {
  // The lengths agree, 1 + 7 + 4 = 12 for the name's length byte, "TGifPic" and an empty file's
  // length, so the unknown graphic class is what stops the reader.
  Bytes picture_of_gif = StreamBuilder()
                             .Signature()
                             .Object("TTestForm", "F").End()
                             .Object("TImage", "Picture1")
                             .Short("Picture.Data").Tag(Tag::kBinary).Le(1 + 7 + 4, 4)
                             .Short("TGifPic").Le(0, 4)
                             .End().End().End()
                             .Bytes();
  // The counts in the streams are chosen to fail at one check. "truncated name" is four signature
  // bytes, a length of 9 and five letters, so the data runs out at byte 10. "file length" has an
  // outer 5 = 4 + 1 that fits, but an inner 9 that doesn't. "undecodable icon" has lengths that
  // agree, 6 = 4 + 2, so it gets as far as the ICO decoder.
  struct Case {
    const char* name;
    Bytes stream;
    // The start of the message, as in the compiler's test; the byte position is left off where the
    // case isn't about it.
    const char* message;
  } cases[] = {
      {"empty", {}, "TTestForm stream: bad signature (expected \"TPF0\")"},
      {"signature", StreamBuilder().Signature("TPF1").Object("TTestForm", "F").End().End().Bytes(),
       "TTestForm stream: bad signature"},
      {"root class", StreamBuilder().Signature().Object("TOther", "F").End().End().Bytes(),
       "TOther \"F\": the stream's root class is not TTestForm"},
      {"truncated name", StreamBuilder().Signature().Byte(9).Raw("TTest").Bytes(),
       "TTestForm stream: stream truncated at byte 10"},
      {"no end of children", Valid().Bytes(), "TTestForm \"F\": stream truncated at byte"},
      {"trailing bytes", Valid().End().Byte(0).Bytes(), "TTestForm \"F\": data after the end"},
      {"unknown property", StreamBuilder().Signature().Object("TTestForm", "F").Int("Wdith", 1).End().End().Bytes(),
       "TTestForm \"F\".Wdith: unknown property"},
      {"wrong type", StreamBuilder().Signature().Object("TTestForm", "F").Bool("Caption", true).End().End().Bytes(),
       "TTestForm \"F\".Caption: expected a string, found true"},
      {"integer as string", StreamBuilder().Signature().Object("TTestForm", "F").String("ClientWidth", "5").End().End().Bytes(),
       "TTestForm \"F\".ClientWidth: expected an integer, found string"},
      {"unknown ident", StreamBuilder().Signature().Object("TTestForm", "F").Ident("BorderStyle", "bsRound").End().End().Bytes(),
       "TTestForm \"F\".BorderStyle: unknown value \"bsRound\""},
      {"unknown colour", StreamBuilder().Signature().Object("TTestForm", "F").Ident("Color", "clPink").End().End().Bytes(),
       "TTestForm \"F\".Color: unknown colour \"clPink\""},
      {"unknown handler", StreamBuilder().Signature().Object("TTestForm", "F").Ident("OnCreate", "FormCreate").End().End().Bytes(),
       "TTestForm \"F\".OnCreate: unknown handler \"FormCreate\" (not a method of TTestForm)"},
      {"unknown class", StreamBuilder().Signature().Object("TTestForm", "F").End().Object("TButton", "Button1").End().End().End().Bytes(),
       "TButton \"Button1\": unknown class"},
      {"no field", StreamBuilder().Signature().Object("TTestForm", "F").End().Object("TImage", "Image2").End().End().End().Bytes(),
       "TImage \"Image2\": no field \"Image2\" in TTestForm"},
      {"field of another class", StreamBuilder().Signature().Object("TTestForm", "F").End().Object("TImage", "Button1").End().End().End().Bytes(),
       "TImage \"Button1\": field \"Button1\" of TTestForm is of another class"},
      {"child property", StreamBuilder().Signature().Object("TTestForm", "F").End().Object("TImage", "Picture1").Int("Margin", 1).End().End().End().Bytes(),
       "TImage \"Picture1\".Margin: unknown property"},
      {"nested child", StreamBuilder().Signature().Object("TTestForm", "F").End().Object("TImage", "Picture1").End().Object("TImage", "X").End().End().End().End().Bytes(),
       "TImage \"Picture1\": a TImage holds no components"},
      {"graphic class", picture_of_gif, "TImage \"Picture1\".Picture.Data: unknown graphic class \"TGifPic\""},
      {"binary length", StreamBuilder().Signature().Object("TTestForm", "F").Short("Icon.Data").Tag(Tag::kBinary).Le(100, 4).Bytes(),
       "TTestForm \"F\".Icon.Data: stream truncated"},
      {"file length", StreamBuilder().Signature().Object("TTestForm", "F").Short("Icon.Data").Tag(Tag::kBinary).Le(5, 4).Le(9, 4).Byte(0).End().End().Bytes(),
       "TTestForm \"F\".Icon.Data: file length 9 does not match the data"},
      {"undecodable icon", StreamBuilder().Signature().Object("TTestForm", "F").Short("Icon.Data").Tag(Tag::kBinary).Le(6, 4).Le(2, 4).Byte(1).Byte(2).End().End().Bytes(),
       "TTestForm \"F\".Icon.Data: ICO: bad header"},
  };
  for (const Case& c : cases) {
    // A new form for each case, so that nothing an earlier, broken stream has set can influence
    // the next one.
    TTestForm form(nullptr);
    try {
      // For the "empty" case the vector's data() may be null with a size of 0, and the reader has
      // to report a bad signature for that too.
      ReadForm(form, c.stream.data(), c.stream.size());
      ADD_FAILURE() << c.name << ": read";
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u)
          << c.name << "\n got: " << e.what() << "\nwant: " << c.message;
    }
  }
}

// A class registered under a control's name is the one streams create, whether the toolkit's
// own registration (at the first read) comes before or after it. In a process of its own, where
// nothing has been read yet.
TEST(ClassRegistryDeathTest, ARegisteredClassReplacesAToolkitOneInEitherOrder) {
  // In this style the child process starts the test program afresh and runs just this test,
  // instead of forking with a registry that earlier tests have already filled. Both orders below
  // depend on starting with nothing registered.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Static because the check compares addresses: the registry hands back a pointer to this very
  // object, which therefore has to outlive its registration.
  static const TClassInfo kOtherImage{"TImage", &TGraphicControl::kClassInfo, nullptr};
  // Reports through the exit code, 0 when the lookup yields the class above and 1 otherwise. _Exit
  // ends the child at once, without running static destructors or exit handlers.
  auto found_other = [] { std::_Exit(FindClass("TImage") == &kOtherImage ? 0 : 1); };
  // First order: the toolkit's later registration must leave the class that already holds the name
  // in place. The empty pattern accepts whatever the child prints.
  EXPECT_EXIT_OR_SKIP(
      {
        RegisterClass(kOtherImage);
        RegisterStandardClasses();
        found_other();
      },
      ::testing::ExitedWithCode(0), "")
      << "registered before";
  // Second order: the name is already taken by the toolkit's own class, and the explicit
  // registration has to displace it. This runs in another new process, so the first order leaves
  // no trace in it.
  EXPECT_EXIT_OR_SKIP(
      {
        RegisterStandardClasses();
        RegisterClass(kOtherImage);
        found_other();
      },
      ::testing::ExitedWithCode(0), "")
      << "registered after";
}

}  // namespace
