// The application object.
#include "toolkit/forms/application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  ws::SetAppTitle(title);
}

void TApplication::Initialize() {
  ws::Initialize();
  has_icon_ = ws::LoadAppIcon("MAINICON");
  initialized_ = true;
}

void TApplication::AddForm(TForm& form) {
  if (!main_form_) {
    main_form_ = &form;
    form.SetCloseHandler(TNotifyEvent::Of<&TApplication::MainFormClosed>(this));
  }
  form.ReadFromResource();
  try {
    form.DoCreate();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

// Closing the main form ends the application.
void TApplication::MainFormClosed(TComponent*) { Terminate(); }

void TApplication::Run() { ws::RunLoop(); }

void TApplication::Terminate() { ws::QuitLoop(); }

namespace {

// What an exception says to the user: its message, or for a failed allocation, whose what()
// names only its type, the words for it.
const char* MessageOf(const std::exception& e) noexcept {
  return dynamic_cast<const std::bad_alloc*>(&e) ? "not enough memory" : e.what();
}

std::string Sentence(const std::string& message) {
  std::string sentence = message;
  if (sentence.empty() || sentence.back() != '.') sentence += '.';
  return sentence;
}

}  // namespace

std::string ExceptionBoxText(const std::string& message) {
  return Sentence(message) + "\r\n\r\n" + "Press OK to ignore and risk data corruption." +
         "\r\n" + "Press Cancel to kill the program.";
}

void TApplication::HandleException(const std::exception& e) {
  // Before initialisation there is no application window yet: a plain box.
  ws::MsgIcon icon = initialized_ ? ws::MsgIcon::kError : ws::MsgIcon::kNone;
  try {
    ws::ShowMessageBox(ExceptionBoxText(MessageOf(e)), title_, icon, ws::MsgButtons::kOkCancel,
                       [](ws::MsgResult answer) {
                         if (answer == ws::MsgResult::kCancel) std::_Exit(0);
                       });
  } catch (const ws::MessageBoxNotShown& why) {
    throw EErrorNotShown(MessageOf(e), why.what());
  }
}

namespace {

// Standard error, for a program whose error no box could show. Not fprintf: its formatter
// would double the size of the Windows executable.
void SayUnshown(const char* program, const char* error, const char* reason) {
  for (const char* part : {program, ": ", error, "\n"}) std::fputs(part, stderr);
  // No display, say, is both why the program failed and why there was no box: said once.
  if (std::strcmp(reason, error) != 0)
    for (const char* part : {program, ": no error box could be shown: ", reason, "\n"})
      std::fputs(part, stderr);
  std::fflush(stderr);
}

}  // namespace

int TApplication::ReportFatalError(const std::exception& e, const char* program) noexcept {
  constexpr int kFailed = 1;
  if (const auto* unshown = dynamic_cast<const EErrorNotShown*>(&e)) {
    SayUnshown(program, unshown->what(), unshown->Reason().c_str());
    return kFailed;
  }
  try {
    ws::ShowMessageBox(Sentence(MessageOf(e)), title_, ws::MsgIcon::kError, ws::MsgButtons::kOk, {});
  } catch (const std::exception& why) {
    SayUnshown(program, MessageOf(e), MessageOf(why));
  } catch (...) {
    SayUnshown(program, MessageOf(e), "unknown failure");
  }
  return kFailed;
}

TApplication& Application() {
  // Freed at normal termination with the forms it owns; widget sets keep their state alive
  // until then.
  static TApplication application;
  return application;
}

const TClassInfo TApplication::kClassInfo{"TApplication", nullptr, nullptr};
