// The base of every adapter that wraps another (trace, recorders, fault injection, counters):
// each call goes on to the inner adapter unless the wrapper overrides it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "link/adapter.h"

namespace brelin {

class ForwardingAdapter : public Adapter {
 public:
  // Wraps an adapter that outlives this one.
  explicit ForwardingAdapter(Adapter& inner) : inner_(&inner) {}
  // Wraps and owns an adapter.
  explicit ForwardingAdapter(std::unique_ptr<Adapter> inner)
      : owned_(std::move(inner)), inner_(owned_.get()) {}

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                        std::uint32_t timeout) override {
    return inner_->IICInit(address, speed, timeout);
  }
  void SetAddress(AdapterHandle handle, std::uint32_t address) override {
    inner_->SetAddress(handle, address);
  }
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override {
    return inner_->SendSub(handle, sub_count, direction, buffer, length, flags);
  }
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override {
    return inner_->Send(handle, buffer, flags, length);
  }
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                        int length) override {
    return inner_->Receive(handle, buffer, flags, length);
  }
  void IICClose(AdapterHandle handle) override { inner_->IICClose(handle); }
  AdapterStatus LockBus() override { return inner_->LockBus(); }
  void UnlockBus() override { inner_->UnlockBus(); }
  std::string Describe() const override { return inner_->Describe(); }
  std::string Advice() const override { return inner_->Advice(); }
  std::string FailureDetail() const override { return inner_->FailureDetail(); }

 protected:
  Adapter& inner() { return *inner_; }
  const Adapter& inner() const { return *inner_; }
  // For a wrapper that finds its adapter only later: wraps and owns this one from now on.
  void Rewrap(std::unique_ptr<Adapter> inner) {
    owned_ = std::move(inner);
    inner_ = owned_.get();
  }

 private:
  std::unique_ptr<Adapter> owned_;
  Adapter* inner_;
};

}  // namespace brelin
