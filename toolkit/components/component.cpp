// Components: named objects that free what they own.
#include "toolkit/components/component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  while (!owned_.empty()) delete owned_.back();  // each child unlinks itself
  if (owner_) {
    auto& siblings = owner_->owned_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : owned_)
    if (c->name_ == name) return c;
  return nullptr;
}
