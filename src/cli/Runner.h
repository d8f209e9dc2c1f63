// Runs the job list on a pool of threads. Each job loads its picture (BMP or
// PNG), converts it and writes its files through the safe output file, so an
// interrupted run leaves every file whole or as it was. Jobs are taken in the
// list's order; the bytes of every file are the same for any job count.
#pragma once

#include "cli/JobList.h"
#include "cli/MemoryGate.h"
#include "cli/Options.h"
#include "cli/Progress.h"

#include <string>
#include <vector>

// The number of jobs that failed; each failure went to progress. The jobs'
// outputs are options' formats in options' output directory, and options.jobs
// pictures (0: one per core) are converted at once.
size_t RunJobs(const std::vector<TJob>& jobs, const TOptions& options, TMemoryGate& gate,
               TProgress& progress);

// What one job holds at once for a picture of this size converted with
// settings: the picture, and for the one pass its conversion at one byte a
// pixel (only the conversion asked for is made, and no gray image beside it);
// else the stage's picture, the screen and the preview (24-bit with the
// Spectrum palette).
uint64_t JobBytes(int width, int height, const TConvertSettings& settings);
