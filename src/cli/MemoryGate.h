// Room for the pictures of parallel jobs. A job reserves what its images will
// take before it allocates them: while the reservations of running jobs leave
// too little of the free memory, it waits for them to finish; only a picture
// that does not fit with no other job running is refused. Reservations are
// served in the order asked, so a large picture is never passed over for ever.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TMemoryGate {
 public:
  // available: the memory the system can still give (AvailableMemory()).
  explicit TMemoryGate(std::function<uint64_t()> available);

  class TReservation {
   public:
    TReservation() = default;
    TReservation(TReservation&& other) noexcept;
    TReservation& operator=(TReservation&& other) noexcept;
    ~TReservation();
    bool Held() const { return gate_ != nullptr; }

   private:
    friend class TMemoryGate;
    TReservation(TMemoryGate* gate, uint64_t bytes) : gate_(gate), bytes_(bytes) {}
    TMemoryGate* gate_ = nullptr;
    uint64_t bytes_ = 0;
  };

  // Blocks until bytes fit; throws Exception "Not enough memory for a picture
  // of W x H pixels" when they cannot fit even alone.
  TReservation Reserve(uint64_t bytes, int width, int height);
  // The same once no other job holds a reservation: for a job that ran short
  // of memory beside others (what they held was more than their reservations
  // said), so that it fails only where it would fail alone. Jobs that ask
  // after it wait for it.
  TReservation ReserveAlone(uint64_t bytes, int width, int height);

  // Whether a job other than the one holding mine (which may be empty) holds
  // a reservation.
  bool OthersHold(const TReservation& mine);

  // Whether Reserve(bytes) would return at once now: no job waits for room
  // and bytes fit (for a reservation the core never asks about, whatever
  // the queue, which then only passes). A job that would wait first lets go
  // of what it keeps.
  bool FitsNow(uint64_t bytes);

  // What one reservation could take now, whatever the running jobs hold: the
  // free figure less kToSpare (one reading of it). A job picks by it how many
  // threads to start, then waits in Reserve for the others as any job does; a
  // reservation below kAskAbove fits whatever it says.
  uint64_t RoomAlone();

  // Jobs waiting in Reserve.
  uint64_t Waiting();

  // Kept free beside every reservation, as the core keeps it beside a picture.
  static constexpr uint64_t kToSpare = uint64_t(64) << 20;
  // Smaller pictures are never held back, as the core never asks for them.
  static constexpr uint64_t kAskAbove = uint64_t(1) << 20;

 private:
  TReservation DoReserve(uint64_t bytes, int width, int height, bool alone);
  void Release(uint64_t bytes);
  bool FitsLocked(uint64_t bytes, uint64_t free) const;

  std::function<uint64_t()> available_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t held_ = 0;
  int holders_ = 0;
  uint64_t nextTicket_ = 0;
  uint64_t serving_ = 0;
  bool starved_ = false;  // the job served waits for room
};
