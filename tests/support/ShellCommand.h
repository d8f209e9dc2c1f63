// A command line run through the shell, for the field's tools (tzxlist,
// listbasic, snapdump): what it printed, stdout and stderr together; a
// failing exit status fails the test that ran it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline std::string RunCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command << ":\n" << output;
  } else {
    ADD_FAILURE() << "cannot run " << command;
  }
  return output;
}
