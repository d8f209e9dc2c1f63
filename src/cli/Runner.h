// Runs the job list on a pool of threads. Each job loads its picture (BMP or
// PNG), converts it and writes its files through the safe output file, so an
// interrupted run leaves every file whole or as it was. Jobs are taken in the
// list's order; the bytes of every file are the same for any job count.
#pragma once

#include "cli/JobList.h"
#include "cli/MemoryGate.h"
#include "cli/Options.h"
#include "cli/Progress.h"
#include "picture/Format.h"

#include <string>
#include <vector>

// The number of jobs that failed; each failure went to progress. The jobs'
// outputs are options' formats in options' output directory, and options.jobs
// pictures (0: one per core) are converted at once.
size_t RunJobs(const std::vector<TJob>& jobs, const TOptions& options, TMemoryGate& gate,
               TProgress& progress);

// What one job holds at its peak for a picture of size, converted with
// settings and written as formats, its conversion and files on threads
// threads (1: the job's own thread alone):
// - while it is read: the picture at 3 bytes a pixel and what the reader
//   holds beside it (size.readerBytes: a progressive JPEG's coefficients);
// - then the picture with the conversion's images: for the one pass the
//   conversion at one byte a pixel (only the conversion asked for is made,
//   and no gray image beside it); else the stage's picture, the screen's
//   pixels and cells, and the preview (24-bit with the Spectrum palette),
//   which outweighs the refinement's copy of the screen, made and gone
//   before the preview; with a fit, the fit's rows and images of 256 x 192;
// - and, while its files are written, the encoders' buffers: on one thread
//   the MLT file, made whole before it is written; on several, every file at
//   once, a big one mapped whole;
// - beside it all, each thread's buffers (the diffusion's rows, the
//   refinement's tiles).
// The stacks of threads it starts are not in it: the runner adds them, this
// size each, as main.cpp makes them under an address-space limit.
inline constexpr size_t kThreadStackBytes = size_t(2) << 20;
uint64_t JobBytes(const TPictureSize& size, const TConvertSettings& settings,
                  const std::vector<const TFormat*>& formats, int threads);
