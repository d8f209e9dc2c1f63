// The roots of the class library's window half: TObject, TComponent (ownership:
// an owner destroys the components it owns, newest first), events, colours and
// fonts.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QFont;
class QColor;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

class TComponent : public TObject {
 public:
  // The owner (may be null) takes ownership: it destroys this component with itself.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int index) const { return components_.at(size_t(index)); }

  std::string Name;

 protected:
  // Destroys the owned components now, newest first (a form does this before
  // it drops its window).
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

// An event handler: called with the control that raised it.
using TNotifyEvent = std::function<void(TObject* sender)>;

enum TColor { clBtnFace, clWindow, clWindowText, clBtnShadow, clBtnHighlight, clWhite, clBlack };
QColor ToQColor(TColor color);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Height is the character height in pixels (the platform's negative Height).
struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = 11;
  bool Bold = false;
  TColor Color = clWindowText;
};
// The named face where it is installed, else a sans-serif face at the same pixel height.
QFont ToQFont(const TFont& font);
