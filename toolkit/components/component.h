// Components: named objects that free what they own.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TClassInfo;

class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // The class as the stream and the registry know it.
  virtual const TClassInfo& ClassInfo() const = 0;

  int ComponentCount() const { return int(owned_.size()); }
  TComponent* Component(int i) const { return owned_[i]; }
  TComponent* FindComponent(const std::string& name) const;

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> owned_;  // freed, last first, with the owner
};

using TNotifyEvent = std::function<void(TComponent* sender)>;
