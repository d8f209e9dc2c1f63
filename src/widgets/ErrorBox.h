// The application's error box: a message box with a stop icon and one OK
// button. Tests capture what it would show with TErrorBoxCapture instead of
// letting it block.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The box's text: message, with a full stop appended when the message is not
// empty and its last character sorts after '.' (by unsigned byte value).
std::string ErrorBoxText(const std::string& message);

// The application title for an executable path: the file name without its
// directory, cut at its first '.', the first letter as it is and every later
// letter lower case ("/usr/bin/dapplework" gives "dapplework",
// "C:\Tools\DAPPLEWORK.EXE" gives "Dapplework").
std::string ApplicationTitleFor(const std::string& executablePath);

// The title of every error box: what the application object sets (its Title),
// else ApplicationTitleFor the running executable. The error box reads it here,
// so it needs nothing of the forms.
std::string ApplicationTitle();
// Empty: back to the executable's name.
void SetApplicationTitle(const std::string& title);

// Shows message in the error box, titled with ApplicationTitle().
void ShowErrorBox(const std::string& message);

struct TErrorBoxRecord {
  std::string title;
  std::string text;
};

// While alive, error boxes are recorded here instead of shown. Captures nest:
// the newest one records.
class TErrorBoxCapture {
 public:
  TErrorBoxCapture();
  ~TErrorBoxCapture();
  TErrorBoxCapture(const TErrorBoxCapture&) = delete;
  TErrorBoxCapture& operator=(const TErrorBoxCapture&) = delete;

  const std::vector<TErrorBoxRecord>& Boxes() const { return boxes_; }
  // The texts shown so far, oldest first.
  std::vector<std::string> Texts() const;
  void Clear() { boxes_.clear(); }

 private:
  friend void ShowErrorBox(const std::string& message);
  TErrorBoxCapture* previous_;
  std::vector<TErrorBoxRecord> boxes_;
};
