// The files a preview can be written as: one row each, with the name --format
// takes, the name the file gets beside its picture (the picture's name, then
// suffix, then extension, through OutputPath) and the encoder that gives its
// bytes. The first three are the files of the window's save buttons, the
// others the Spectrum-ready screens and tape. Both programs write through
// WriteOutput, so their file names agree; a new format is one row.
#pragma once

#include "export/Encoders.h"
#include "picture/TBitmap.h"
#include "pipeline/ConvertPicture.h"
#include "pipeline/Settings.h"
#include "platform/ByteSink.h"

class TWorkerPool;

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The rows by name, for code that writes one format (the window's buttons).
enum class TFormatId { Mlt, Raw, Bmp, ZxMlt, TimexScr, Tap, Scr, Z80, Sna, Img };

// The formats that hold a display routine for settings.machine: z80, sna, and
// tap where a machine is set.
bool IsRoutineFormat(TFormatId id, bool machineGiven);

struct TFormat {
  TFormatId id;
  const char* name;
  const char* suffix;
  const char* extension;
  bool byDefault;     // one of the window's three, which the command line writes unless told
  const char* about;  // what the file holds, for the manual
  // preview is the conversion as it shows; screen its cells, or null for a
  // preview of gray 8 x 1 cells (Encoders.h); source the picture's path as
  // given. Throws Exception for a conversion the file cannot hold.
  void (*encode)(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings,
                 const std::string& source, TByteSink& sink);
  // For a file that can also be made in pieces side by side (else null): its
  // size, 0 where only encode makes it (a screen's cells); throws as encode
  // does. Then encodeRows puts the bytes of preview's rows [first, last) in
  // their places in file (all of its bytes), the same bytes as encode's, and
  // rowsBytes says which places those are.
  uint64_t (*piecesSize)(const TBitmap& preview, const TScreen* screen, const TConvertSettings& settings);
  void (*encodeRows)(const TBitmap& preview, const TConvertSettings& settings, int first, int last,
                     uint8_t* file);
  TRowsBytes (*rowsBytes)(const TBitmap& preview, int first, int last);
};

std::span<const TFormat> Formats();
const TFormat& FormatOf(TFormatId id);

// nullptr for a name no row has.
const TFormat* FindFormat(std::string_view name);

// The rows marked byDefault, in the table's order.
std::vector<const TFormat*> DefaultFormats();

// "mlt, raw, bmp": for messages.
std::string FormatNames();

// The path of source's file for format: beside source (OutputPath), or of the
// same name in outputDir.
std::string OutputFor(const std::string& source, const TFormat& format, const std::string& outputDir = {});

// Writes format's file of preview, the conversion of the picture at source, at
// OutputFor(source, format, outputDir) through the safe output file: a failure
// leaves the earlier file as it was and throws its Exception.
// preview holds gray 8 x 1 cells (the window's conversions).
void WriteOutput(const TBitmap& preview, const TConvertSettings& settings, const TFormat& format,
                 const std::string& source, const std::string& outputDir = {});
// Any conversion: converted is ConvertPicture's with settings.
void WriteOutput(const TConvertResult& converted, const TConvertSettings& settings, const TFormat& format,
                 const std::string& source, const std::string& outputDir = {});

// The files of formats for one conversion, as WriteOutput writes each, on
// pool's threads side by side (null: one after the other on this thread); a
// big file is filled in place by several threads at once, and each file is
// committed by the thread that did its last work, while the others go on
// (the rename over an earlier file may take a while: the system frees the
// old file's blocks there). Returns each
// format's failure, the text its Exception gives ("" where the file was
// written), in formats' order: one file that fails keeps no other from being
// written.
std::vector<std::string> WriteOutputs(const TConvertResult& converted, const TConvertSettings& settings,
                                      const std::vector<const TFormat*>& formats, const std::string& source,
                                      const std::string& outputDir, TWorkerPool* pool);
