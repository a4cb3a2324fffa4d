#pragma once
// Answers the modal dialogs a test expects, in order, and fails the test on
// any other; the generation progress dialog is let through and counted, so
// that it really runs its worker and timer. A generation shorter than the
// dialog's delay shows none: tests that count the generations by their
// dialogs show them at once.

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "app/report_generation.h"

struct SeenMessage {
  wxString message;
  wxString caption;
  long style = 0;
};

// For its lifetime every generation shows its dialog at once, as a slow
// one does after the delay.
class GenerationDialogsAtOnce {
 public:
  GenerationDialogsAtOnce() : delay(GenerationDialogDelay()) {
    SetGenerationDialogDelayForTesting(std::chrono::milliseconds(0));
  }
  ~GenerationDialogsAtOnce() { SetGenerationDialogDelayForTesting(delay); }
  GenerationDialogsAtOnce(const GenerationDialogsAtOnce&) = delete;
  GenerationDialogsAtOnce& operator=(const GenerationDialogsAtOnce&) = delete;

 private:
  std::chrono::milliseconds delay;
};

class ModalScript : public wxModalDialogHook {
 public:
  using Answer = std::function<int(wxDialog*)>;

  ModalScript() { Register(); }
  ~ModalScript() override {
    Unregister();
    EXPECT_EQ(next, answers.size()) << "expected dialogs that never came";
  }

  // A message box answered with the button id (wxID_OK, wxID_YES, wxID_NO).
  ModalScript& Message(int answer = wxID_OK) {
    answers.push_back([this, answer](wxDialog* dialog) {
      auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
      if (!box) {
        ADD_FAILURE() << "expected a message box, got " << dialog->GetTitle();
        return static_cast<int>(wxID_CANCEL);
      }
      messages.push_back({box->GetMessage(), box->GetTitle(), box->GetMessageDialogStyle()});
      return answer;
    });
    return *this;
  }
  // A file dialog that ends with OK on the path and filter.
  ModalScript& File(const wxString& path, int filterIndex = 0) {
    answers.push_back([this, path, filterIndex](wxDialog* dialog) {
      auto* files = dynamic_cast<wxFileDialog*>(dialog);
      if (!files) {
        ADD_FAILURE() << "expected a file dialog, got " << dialog->GetTitle();
        return static_cast<int>(wxID_CANCEL);
      }
      fileDialogs.push_back({files->GetMessage(), files->GetWildcard(), files->GetFilename(), files->GetName()});
      files->SetPath(path);
      files->SetFilterIndex(filterIndex);
      // GTK's chooser takes an existing file in only once it has read the
      // file's folder, in the event loop.
      if (wxFileExists(path)) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (files->GetPath() != path && std::chrono::steady_clock::now() < end) {
          wxYield();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      return static_cast<int>(wxID_OK);
    });
    return *this;
  }
  ModalScript& Cancel() {
    answers.push_back([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
    return *this;
  }
  ModalScript& Custom(Answer answer) {
    answers.push_back(std::move(answer));
    return *this;
  }

  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<ReportGenerationDialog*>(dialog)) {
      ++generationDialogs;
      return wxID_NONE;
    }
    if (next >= answers.size()) {
      wxString text;
      if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) text = box->GetMessage();
      ADD_FAILURE() << "unexpected dialog \"" << dialog->GetTitle() << "\" " << text;
      return wxID_CANCEL;
    }
    return answers[next++](dialog);
  }
  void Exit(wxDialog*) override {}

  struct FileDialogSeen {
    wxString caption;
    wxString wildcard;
    wxString defaultFile;
    wxString name;
  };

  int generationDialogs = 0;  // shown
  std::vector<SeenMessage> messages;
  std::vector<FileDialogSeen> fileDialogs;

 private:
  std::vector<Answer> answers;
  size_t next = 0;
};
