// Starting threads where the system may refuse some (a limit on processes or
// on address space): a program goes on with the threads it got instead of
// ending on the std::system_error that std::thread throws.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

// Up to count threads that each run work(); fewer, down to none, when the
// system refuses to start more.
template <class Work>
std::vector<std::thread> StartThreads(size_t count, const Work& work) {
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  return threads;
}
