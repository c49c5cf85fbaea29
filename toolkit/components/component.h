// Components: named objects that free what they own, and the events they raise.
#pragma once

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

// An event handler: a method and the object it is called on, as one value.
class TNotifyEvent {
 public:
  TNotifyEvent() = default;

  // TNotifyEvent::Of<&TForm1::FormCreate>(form)
  template <auto Method, class Object>
  static TNotifyEvent Of(Object* object) {
    return TNotifyEvent(object, &Call<Method, Object>);
  }

  explicit operator bool() const { return code_ != nullptr; }
  void operator()(TComponent* sender) const { code_(object_, sender); }
  bool operator==(const TNotifyEvent& o) const { return object_ == o.object_ && code_ == o.code_; }
  bool operator!=(const TNotifyEvent& o) const { return !(*this == o); }

 private:
  using Code = void (*)(void* object, TComponent* sender);
  TNotifyEvent(void* object, Code code) : object_(object), code_(code) {}
  template <auto Method, class Object>
  static void Call(void* object, TComponent* sender) {
    (static_cast<Object*>(object)->*Method)(sender);
  }

  void* object_ = nullptr;
  Code code_ = nullptr;
};
