// The application object: title, initialisation, its forms, the message loop and the
// application-wide exception handler.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "toolkit/base/error.h"
#include "toolkit/components/class_registry.h"
#include "toolkit/components/component.h"
#include "toolkit/forms/form.h"

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  static const TClassInfo kClassInfo;
  const TClassInfo& ClassInfo() const override { return kClassInfo; }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

  // Brings up the widget set and loads the executable's icon group MAINICON, if there is one.
  void Initialize();
  bool Initialized() const { return initialized_; }
  bool HasIcon() const { return has_icon_; }

  // Creates a form owned by the application and stores it in ref before it is read, as the
  // handlers may use it; the first form created is the main form. Reading the form's stream may
  // raise; its create event runs under the creation guard: an exception escaping it goes to
  // HandleException, and creation carries on (unless HandleException raises).
  template <class Form>
  void CreateForm(Form*& ref) {
    Form* form = new Form(this);
    ref = form;
    AddForm(*form);
  }
  TForm* MainForm() const { return main_form_; }

  void Run();        // until Terminate
  void Terminate();  // ends Run

  // The box for an exception nobody handled: OK goes on, Cancel ends the process with 0; where
  // the system cannot wait for the answer (Waiting, in widgetset.h), this returns with the box
  // up and the answer does that when it comes. Where no box can be shown, raises EErrorNotShown:
  // the program cannot go on with the user untold.
  void HandleException(const std::exception& e);
  // The end of a program that failed (outside the creation guard), for its entry to return:
  // the error box with the message, the error icon and OK; where no box can be shown, the
  // message on standard error as "program: message", and why there was no box. Returns the
  // exit code, 1.
  int ReportFatalError(const std::exception& e, const char* program) noexcept;

 private:
  void AddForm(TForm& form);
  void MainFormClosed(TComponent* sender);

  std::string title_;
  bool initialized_ = false;
  bool has_icon_ = false;
  TForm* main_form_ = nullptr;
};

TApplication& Application();

// An error the user could not be shown, as no box could be: the message is the error's, Reason()
// why there was no box.
class EErrorNotShown : public Exception {
 public:
  EErrorNotShown(const std::string& error, std::string reason)
      : Exception(error), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// The box's text for an exception message.
std::string ExceptionBoxText(const std::string& message);
