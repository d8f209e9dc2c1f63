#include "cli/MemoryGate.h"

#include "platform/Exception.h"

#include <chrono>
#include <string>
#include <utility>

TMemoryGate::TMemoryGate(std::function<uint64_t()> available) : available_(std::move(available)) {}

TMemoryGate::TReservation TMemoryGate::Reserve(uint64_t bytes, int width, int height) {
  return DoReserve(bytes, width, height, false);
}

TMemoryGate::TReservation TMemoryGate::ReserveAlone(uint64_t bytes, int width, int height) {
  return DoReserve(bytes, width, height, true);
}

bool TMemoryGate::OthersHold(const TReservation& mine) {
  std::lock_guard lock(mutex_);
  return holders_ > (mine.Held() ? 1 : 0);
}

TMemoryGate::TReservation TMemoryGate::DoReserve(uint64_t bytes, int width, int height, bool alone) {
  std::unique_lock lock(mutex_);
  const uint64_t ticket = nextTicket_++;
  changed_.wait(lock, [&] { return serving_ == ticket; });
  // The next in line is served however this one ends.
  struct TNext {
    TMemoryGate* gate;
    ~TNext() {
      gate->starved_ = false;
      ++gate->serving_;
      gate->changed_.notify_all();
    }
  } next{this};
  for (;;) {
    // What the running jobs hold counts as taken even where the free figure
    // already shows it used: a waiting job may wait longer than it must, but
    // never over-commits. A small picture never asks for the figure, which
    // takes the system a while to make: only the one served reads it, with
    // the others free to give back meanwhile.
    if (alone && holders_ > 0) {
      starved_ = true;
      changed_.wait_for(lock, std::chrono::milliseconds(200));
      continue;
    }
    if (bytes < kAskAbove) break;
    const uint64_t free = [&] {
      lock.unlock();
      struct TRelock {
        std::unique_lock<std::mutex>& lock;
        ~TRelock() { lock.lock(); }
      } relock{lock};
      return available_();
    }();
    if (FitsLocked(bytes, free)) break;
    if (holders_ == 0) {
      throw Exception("Not enough memory for a picture of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels");
    }
    // Woken when a job finishes; the free figure is asked again now and then,
    // since other programs change it too.
    starved_ = true;
    changed_.wait_for(lock, std::chrono::milliseconds(200));
  }
  held_ += bytes;
  ++holders_;
  return TReservation(this, bytes);
}

bool TMemoryGate::FitsLocked(uint64_t bytes, uint64_t free) const {
  const uint64_t left = free > held_ ? free - held_ : 0;
  return bytes < kAskAbove || (bytes <= left && kToSpare <= left - bytes);
}

bool TMemoryGate::FitsNow(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    if (starved_) return false;
    if (bytes < kAskAbove) return true;
    if (nextTicket_ != serving_) return false;
  }
  const uint64_t free = available_();
  std::lock_guard lock(mutex_);
  return !starved_ && nextTicket_ == serving_ && FitsLocked(bytes, free);
}

uint64_t TMemoryGate::RoomAlone() {
  const uint64_t free = available_();
  return free > kToSpare ? free - kToSpare : 0;
}

uint64_t TMemoryGate::Waiting() {
  std::lock_guard lock(mutex_);
  return nextTicket_ - serving_;
}

void TMemoryGate::Release(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
    --holders_;
  }
  changed_.notify_all();
}

TMemoryGate::TReservation::TReservation(TReservation&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

TMemoryGate::TReservation& TMemoryGate::TReservation::operator=(TReservation&& other) noexcept {
  if (this != &other) {
    if (gate_ != nullptr) gate_->Release(bytes_);
    gate_ = std::exchange(other.gate_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

TMemoryGate::TReservation::~TReservation() {
  if (gate_ != nullptr) gate_->Release(bytes_);
}
