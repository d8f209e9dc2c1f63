#include "widgets/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_ != nullptr) {
    owner_->components_.push_back(this);
  }
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_ != nullptr) {
    auto& siblings = owner_->components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    delete components_.back();  // its destructor takes it off the list
  }
}

TRect TRect::Intersected(const TRect& other) const {
  const TRect cut{std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
                  std::min(Bottom, other.Bottom)};
  return cut.Empty() ? TRect{} : cut;
}

TRect TRect::United(const TRect& other) const {
  if (Empty()) return other;
  if (other.Empty()) return *this;
  return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
          std::max(Bottom, other.Bottom)};
}
