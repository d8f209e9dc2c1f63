// From the inputs to the list of conversions: directories stand for their
// pictures, every picture gets its output names, and outputs that two inputs
// would both write are found before anything is written.
#pragma once

#include "export/Formats.h"

#include <string>
#include <vector>

struct TJob {
  std::string source;
  std::vector<std::string> outputs;  // one per format, in the formats' order
  // Jobs whose source is one of this job's outputs (a picture converted before
  // beside the same folder): they read it before this job replaces it, so every
  // picture is converted as it was when the run began, whatever the job count.
  std::vector<size_t> readers;
};

struct TJobList {
  std::vector<TJob> jobs;  // every reader before the jobs that wait for it
  // "PATH: MESSAGE" for inputs that give no job (a directory that cannot be read).
  std::vector<std::string> failures;
  // One line for each output two inputs would both write.
  std::vector<std::string> collisions;
};

// A directory's pictures are the window's list (its BMP search, in its order)
// with the PNG files merged in; a named file is taken as it is, whatever its
// name. A picture named twice (also through its directory) is converted once.
// outputDir empty: outputs beside their pictures.
TJobList MakeJobList(const std::vector<std::string>& inputs, const std::vector<const TFormat*>& formats,
                     const std::string& outputDir);
