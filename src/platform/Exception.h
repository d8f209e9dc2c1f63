// The one error type of the class library: its message is the text the user
// reads in the error box, exactly as written here.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The text the user reads for e: an Exception's message, "Out of memory" for
// std::bad_alloc, what() for any other.
inline std::string ExceptionMessage(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
    return "Out of memory";
  }
  return e.what();
}

// The same for the exception being handled, "Unknown error" when it is no
// std::exception. Call it only inside a catch block.
inline std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  } catch (...) {
    return "Unknown error";
  }
}

// The text of what work throws, "" when it returns.
template <class Work>
std::string FailureOf(Work&& work) {
  try {
    work();
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  }
  return {};
}
