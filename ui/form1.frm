// The main window: a title picture filling it and one large button over it.
object Form1: TForm1
  Left = 471
  Top = 94
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Fennrake III'
  ClientHeight = 519
  ClientWidth = 594
  Color = clBtnFace
  Font.Color = clWhite
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  HorzScrollBar.Page = 585
  HorzScrollBar.Range = 585
  VertScrollBar.Visible = False
  Icon.Data = file('art/emblem-256.ico')
  OnCreate = FormCreate
  Position = poScreenCenter
  object Image7: TImage
    Left = 0
    Top = 0
    Width = 704
    Height = 512
    Center = False
    Proportional = True
    Stretch = True
    Picture.Data = file('art/title.png')
    AccessibleName = 'Fennrake III title screen'
    OnClick = Image7Click
  end
  object SpeedButton1: TSpeedButton
    Left = 96
    Top = 296
    Width = 400
    Height = 56
    Caption = 'Fatal! Wrong OS Version Detected!'
    Font.Height = -13
    Font.Name = 'Arial'
    ParentFont = False
    Glyph.Data = file('art/emblem-32.bmp')
    NumGlyphs = 1
    Transparent = False
    Flat = False
    Layout = blGlyphLeft
    Margin = -1
    Spacing = 4
    OnClick = BitBtn1Click
  end
end
