/*
 * Builds, loops and destroys one framework on a thread of its own. Other threads reach it through
 * fw_ under mutex_, and the constructor waits until that pointer is set.
 */
#include "tools/peers/peer_host.h"

#include "proto/opcode_table.h"

namespace peers {

PeerHost::PeerHost(rt::Clock* clock) {
  std::promise<void> ready;
  auto started = ready.get_future();
  thread_ = std::thread([this, clock, ready = std::move(ready)]() mutable {
    rt::net::Framework fw(clock);
    for (auto [opcode, prototype] : OuterOpcode::MessageTypes()) fw.opcodes().Register(opcode, *prototype);
    {
      std::lock_guard lock(mutex_);
      fw_ = &fw;
    }
    ready.set_value();
    while (!stop_) fw.RunUntil([this] { return stop_.load(); }, std::chrono::milliseconds(100));
    {
      // Cleared before the peers are released, so Post and Wake cannot touch a framework that is
      // going away.
      std::lock_guard lock(mutex_);
      fw_ = nullptr;
    }
    // Newest first: what was made later may use what came before.
    while (!owned_.empty()) owned_.pop_back();
  });
  started.wait();
}

PeerHost::~PeerHost() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    if (fw_) fw_->context().Wake();
  }
  thread_.join();
}

void PeerHost::Post(std::function<void(rt::net::Framework&)> fn) {
  std::lock_guard lock(mutex_);
  // After the loop has ended the work is dropped, and a waiting Run throws once its timeout
  // passes.
  if (!fw_) return;
  rt::net::Framework* fw = fw_;
  fw->context().Post([fw, fn = std::move(fn)] { fn(*fw); });
}

void PeerHost::Wake() {
  std::lock_guard lock(mutex_);
  if (fw_) fw_->context().Wake();
}

}  // namespace peers
