// The form class of the unit tests: one picture, one button and two handlers.
object Main: TTestForm
  OnCreate = Created
  object Picture1: TImage
    OnClick = Clicked
  end
  object Button1: TSpeedButton
    OnClick = Clicked
  end
end
