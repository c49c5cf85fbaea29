// The box with a continuation, for the widget sets whose system waits for the answer.
#include "toolkit/widgetset/widgetset.h"

namespace ws {

void ShowMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                    MsgButtons buttons, MsgAnswered answered) {
  MsgResult answer = ShowMessageBox(text, title, icon, buttons);
  if (answered) answered(answer);
}

}  // namespace ws
