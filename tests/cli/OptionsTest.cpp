// The command line's parts on their own: the options as parsed, the memory
// gate's waiting and refusing, and what the progress reporter writes.
#include "cli/MemoryGate.h"
#include "cli/Options.h"
#include "cli/Progress.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Joins the names with commas in the order of the vector, so a test checks order as well as
// content. The separator goes in only once something is there: bmp and mlt give "bmp,mlt", and an
// empty vector gives an empty string.
std::string Names(const std::vector<const TFormat*>& formats) {
  std::string names;
  for (const TFormat* f : formats) names += std::string(names.empty() ? "" : ",") + f->name;
  return names;
}

// Each row gives the arguments and the complete result expected from them, so a row that sets one
// option also checks that the others keep their defaults.
TEST(Options, ValuesAsTheWindowShowsThem) {
  // The rows fill these fields by position, so a new field or a changed order has to be followed
  // in every row.
  struct TCase {
    std::vector<std::string> arguments;
    int brightness, contrast;
    bool bright;
    TConversion conversion;
    std::string formats;
    std::string outputDir;
    // 0 stands for no --jobs given; the option itself accepts 1 to 1024, so the two cannot be
    // confused.
    int jobs;
    bool quiet;
    std::vector<std::string> inputs;
  };
  // The rows also cover spellings: a value after a space, after "=" or joined on as in -j8, and a
  // number with a plus sign. A repeated format counts once, at its first place, so "bmp,mlt,bmp"
  // becomes "bmp,mlt". After "--" even "--bright" is an input, and a lone "-" is an input with or
  // without it.
  const TCase cases[] = {
      {{"a.bmp"}, 0, 0, false, TConversion::MeanSplit, "mlt,raw,bmp", "", 0, false, {"a.bmp"}},
      {{"--brightness", "-250", "--contrast=250", "--bright", "x", "y"},
       -250,
       250,
       true,
       TConversion::MeanSplit,
       "mlt,raw,bmp",
       "",
       0,
       false,
       {"x", "y"}},
      {{"--method", "dominant", "--format", "bmp,mlt,bmp", "-o", "out/", "-j8", "-q", "d"},
       0,
       0,
       false,
       TConversion::Dominant,
       "bmp,mlt",
       "out/",
       8,
       true,
       {"d"}},
      {{"--method=mean-split", "--jobs", "3", "--output-dir=o", "--quiet", "--", "--bright", "-"},
       0,
       0,
       false,
       TConversion::MeanSplit,
       "mlt,raw,bmp",
       "o",
       3,
       true,
       {"--bright", "-"}},
      {{"-", "--brightness", "+7"}, 7, 0, false, TConversion::MeanSplit, "mlt,raw,bmp", "", 0, false, {"-"}},
  };
  for (const TCase& c : cases) {
    const TParsed parsed = ParseOptions(c.arguments);
    SCOPED_TRACE(c.arguments.front());
    // An assertion, since the options of a refused command line would only add misleading failures
    // below; the parser's own message is printed with it.
    ASSERT_EQ(parsed.action, TParsed::Run) << parsed.error;
    const TOptions& o = parsed.options;
    EXPECT_EQ(o.settings.brightness, c.brightness);
    EXPECT_EQ(o.settings.contrast, c.contrast);
    EXPECT_EQ(o.settings.brightBit, c.bright);
    EXPECT_EQ(o.settings.conversion, c.conversion);
    EXPECT_EQ(Names(o.formats), c.formats);
    EXPECT_EQ(o.outputDir, c.outputDir);
    EXPECT_EQ(o.jobs, c.jobs);
    EXPECT_EQ(o.quiet, c.quiet);
    EXPECT_EQ(o.inputs, c.inputs);
  }
}

// The messages are compared whole, because users read them: they quote the option as it was typed
// ("-j" or "--jobs") and the value as it was given, and list the known names where there is a
// fixed set.
TEST(Options, UsageErrorsSayWhatWasWrong) {
  struct TCase {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The numbers lie just outside their range (251, -251, 101, -181) or are no whole numbers at
  // all. 99999999999 does not fit in 32 bits and has to be refused like the rest, not wrapped into
  // the range. A missing value ("a", "--brightness") and an empty one get different messages.
  const TCase cases[] = {
      {{}, "no input: name a picture or a directory"},
      {{"-q"}, "no input: name a picture or a directory"},
      {{"--bogus", "a"}, "unknown option '--bogus'"},
      {{"-x", "a"}, "unknown option '-x'"},
      {{"--brightness", "251", "a"}, "--brightness: '251' is not a whole number from -250 to 250"},
      {{"--contrast=-251", "a"}, "--contrast: '-251' is not a whole number from -250 to 250"},
      {{"--contrast", "1.5", "a"}, "--contrast: '1.5' is not a whole number from -250 to 250"},
      {{"--brightness", "", "a"}, "--brightness: '' is not a whole number from -250 to 250"},
      {{"--brightness=99999999999", "a"},
       "--brightness: '99999999999' is not a whole number from -250 to 250"},
      {{"a", "--brightness"}, "--brightness needs a value"},
      {{"--jobs", "0", "a"}, "--jobs: '0' is not a whole number from 1 to 1024"},
      {{"-j", "x", "a"}, "-j: 'x' is not a whole number from 1 to 1024"},
      {{"--method", "floyd", "a"},
       "--method: unknown method 'floyd' (known: mean-split, dominant, best-pair)"},
      {{"--format", "mlt,gif", "a"},
       "--format: unknown format 'gif' (known: mlt, raw, bmp, zx-mlt, timex-scr, tap, scr, z80, sna, img)"},
      {{"--machine", "48k", "a"}, "--machine needs --format z80, sna or tap"},
      {{"--machine", "amiga", "--format", "z80", "a"},
       "--machine: unknown machine 'amiga' (known: 48k, 128k, plus2a)"},
      {{"--machine", "128k", "--format", "sna", "a"},
       "--format sna holds a 48K only, not --machine 128k: use --format z80"},
      {{"--cell", "8x8", "--format", "z80", "a"},
       "--cell 8x8 needs no display routine: use --format scr or tap (without --machine)"},
      {{"--fit", "stretch", "a"}, "--fit: unknown fit 'stretch' (known: none, contain, cover)"},
      {{"--pad=grey", "--fit=contain", "a"}, "--pad: unknown pad 'grey' (known: white, black)"},
      {{"--palette", "ega", "a"},
       "--palette: unknown palette 'ega' (known: gray, spectrum, gigascreen, ulaplus)"},
      {{"--dither", "", "a"},
       "--dither: unknown dither '' (known: none, ordered, diffusion, floyd-steinberg, atkinson, jarvis, "
       "stucki, sierra, blue-noise)"},
      {{"--saturation", "101", "a"}, "--saturation: '101' is not a whole number from -100 to 100"},
      {{"--gamma", "0.2", "a"}, "--gamma: '0.2' is not a number from 0.25 to 4 (at most two decimals)"},
      {{"--gamma", "1.234", "a"}, "--gamma: '1.234' is not a number from 0.25 to 4 (at most two decimals)"},
      {{"--gamma", "1,5", "a"}, "--gamma: '1,5' is not a number from 0.25 to 4 (at most two decimals)"},
      {{"--hue", "-181", "a"}, "--hue: '-181' is not a whole number from -180 to 180"},
      {{"--sharpen", "-1", "a"}, "--sharpen: '-1' is not a whole number from 0 to 100"},
      {{"--exclude", "pink", "a"},
       "--exclude: unknown colour 'pink' (known: black, blue, red, magenta, green, cyan, yellow, white, each "
       "also as bright-NAME for the bright half alone)"},
      {{"--exclude", "black,blue,red,magenta,green,cyan,yellow", "a"},
       "--exclude: 'black,blue,red,magenta,green,cyan,yellow' leaves no screen to make: only one colour is "
       "left"},
      {{"--exclude",
        "white,bright-black,bright-blue,bright-red,bright-magenta,bright-green,bright-cyan,bright-yellow",
        "a"},
       "--exclude: 'white,bright-black,bright-blue,bright-red,bright-magenta,bright-green,bright-cyan,"
       "bright-yellow' leaves no screen to make: every colour of the bright half is excluded"},
      {{"--preset", "no-such-preset.json", "a"}, "Cannot open file no-such-preset.json"},
      {{"--cell", "8x3", "a"}, "--cell: unknown cell '8x3' (known: 8x1, 8x2, 8x4, 8x8)"},
      {{"--format", "mlt,,raw", "a"}, "--format: an empty format name in 'mlt,,raw'"},
      {{"--format=", "a"}, "--format: an empty format name in ''"},
      {{"--bright=1", "a"}, "--bright takes no value"},
      {{"-o", "", "a"}, "-o: the directory name is empty"},
  };
  // The expected message names the case here, not the first argument as in the test above: the
  // first row has no arguments, and front() of an empty vector is undefined.
  for (const TCase& c : cases) {
    const TParsed parsed = ParseOptions(c.arguments);
    EXPECT_EQ(parsed.action, TParsed::UsageError) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
  // Help wins over the unknown option after it, and --version below needs no input, so neither
  // ends in a usage error.
  EXPECT_EQ(ParseOptions({"a", "--help", "--bogus"}).action, TParsed::Help);
  EXPECT_EQ(ParseOptions({"--version"}).action, TParsed::Version);
}

// Options that do not go together are refused by name, whatever their order;
// the ones that do are taken with what follows from them.
TEST(Options, ConflictsAreNamed) {
  // An empty error stands for a command line that is accepted, so one table holds both the refused
  // combinations and their nearest allowed neighbours.
  struct TCase {
    std::vector<std::string> arguments;
    std::string error;  // empty: accepted
  };
  // What was typed is treated differently from what is a default. "--palette spectrum" alone is
  // accepted although mean-split and raw are defaults, while naming either of them beside it is
  // refused. The parser therefore has to know which options were given, not only their final
  // values. The palette and method pair stands in both orders and gives the same message.
  const TCase cases[] = {
      {{"--format", "scr", "a"}, "--format scr needs --cell 8x8"},
      {{"--cell", "8x4", "--format=mlt,scr", "a"}, "--format scr needs --cell 8x8"},
      {{"--format", "scr", "--cell", "8x8", "a"}, ""},
      {{"--format=tap", "--cell=8x2", "a"}, ""},
      {{"--palette", "spectrum", "--method", "mean-split", "a"},
       "--method mean-split does not work with --palette spectrum"},
      {{"--method", "dominant", "--palette", "spectrum", "a"},
       "--method dominant does not work with --palette spectrum"},
      {{"--palette", "spectrum", "--method", "best-pair", "--format", "mlt", "a"}, ""},
      {{"--palette", "spectrum", "--format", "bmp,raw", "a"}, "--format raw is gray only"},
      {{"--palette", "spectrum", "a"}, ""},
      {{"--pad", "black", "a"}, "--pad needs --fit contain"},
      {{"--pad", "black", "--fit", "cover", "a"}, "--pad needs --fit contain"},
      {{"--pad", "black", "--fit", "contain", "a"}, ""},
      {{"--dither", "diffusion", "--method", "dominant", "--cell", "8x8", "a"}, ""},
  };
  for (const TCase& c : cases) {
    const TParsed parsed = ParseOptions(c.arguments);
    // The label takes the first two arguments, so every row needs at least two.
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    // The expected action follows from the error text. The comparison after it also checks that an
    // accepted command line leaves no error behind.
    EXPECT_EQ(parsed.action, c.error.empty() ? TParsed::Run : TParsed::UsageError);
    EXPECT_EQ(parsed.error, c.error);
  }
  // The Spectrum palette takes the one method it works with, and leaves the
  // gray-only RAW file out of the default files.
  const TParsed spectrum = ParseOptions({"--palette", "spectrum", "--bright", "a"});
  EXPECT_EQ(spectrum.options.settings.conversion, TConversion::BestPair);
  EXPECT_EQ(Names(spectrum.options.formats), "mlt,bmp");
  // With this palette --bright stays allowed and sets the same flag as with gray; ulaplus, in the
  // next test, refuses it.
  EXPECT_TRUE(spectrum.options.settings.brightBit);
  // One command line sets several modes together, to show that none of them resets another.
  const TParsed modes = ParseOptions({"--fit", "contain", "--pad", "black", "--dither", "ordered", "--cell",
                                      "8x4", "--method", "best-pair", "a"});
  const TConvertSettings& s = modes.options.settings;
  EXPECT_EQ(s.fit, TFit::Contain);
  EXPECT_EQ(s.pad, TPad::Black);
  EXPECT_EQ(s.dither, TDither::Ordered);
  // The cell height is the second number of "8x4"; the width of 8 is the same for all cells and is
  // not checked here.
  EXPECT_EQ(s.cellHeight, 4);
  EXPECT_EQ(s.conversion, TConversion::BestPair);
  // No palette was given, so best-pair is also accepted with the gray default and does not switch
  // the palette.
  EXPECT_EQ(s.palette, TPaletteKind::Gray);
  // The defaults are the window's settings.
  const TConvertSettings d = ParseOptions({"a"}).options.settings;
  // All the defaults are checked in one expression, so a failure says that one of them differs but
  // not which.
  EXPECT_TRUE(d.fit == TFit::None && d.pad == TPad::White && d.palette == TPaletteKind::Gray &&
              d.dither == TDither::None && d.cellHeight == 1 && d.conversion == TConversion::MeanSplit);
}

// The gigascreen and ULAplus palettes: 8 x 8 cells, three dithers and the
// files that hold them; anything else is refused by name.
TEST(Options, MoreColoursConflictsAreNamed) {
  struct TCase {
    std::vector<std::string> arguments;
    std::string error;  // empty: accepted
  };
  // A cell size is refused only when it is named: 8x1 is the usual default, yet "--cell 8x1" with
  // ulaplus is an error, while the rows without --cell pass. The img format is tried with gray,
  // ulaplus and spectrum, because it belongs to gigascreen alone.
  const TCase cases[] = {
      {{"--palette", "gigascreen", "--cell", "8x4", "a"},
       "--cell 8x4 does not work with --palette gigascreen: its cells are 8 x 8"},
      {{"--cell", "8x1", "--palette", "ulaplus", "a"},
       "--cell 8x1 does not work with --palette ulaplus: its cells are 8 x 8"},
      {{"--palette", "gigascreen", "--cell", "8x8", "--format", "img,tap,bmp", "a"}, ""},
      {{"--palette", "ulaplus", "--format", "scr,tap,bmp", "--dither", "ordered", "a"}, ""},
      {{"--palette", "gigascreen", "--format", "timex-scr", "a"},
       "--format timex-scr does not work with --palette gigascreen"},
      {{"--palette", "ulaplus", "--format", "bmp,zx-mlt", "a"},
       "--format zx-mlt does not work with --palette ulaplus"},
      {{"--palette", "ulaplus", "--format", "raw", "a"}, "--format raw is gray only"},
      {{"--palette", "gigascreen", "--format", "mlt", "a"},
       "--format mlt does not work with --palette gigascreen"},
      {{"--palette", "ulaplus", "--format", "z80", "a"}, "--format z80 does not work with --palette ulaplus"},
      {{"--palette", "gigascreen", "--format", "tap", "--machine", "128k", "a"},
       "--machine does not work with --palette gigascreen"},
      {{"--palette", "gigascreen", "--format", "scr", "a"},
       "--format scr does not work with --palette gigascreen: use img, which holds both screens"},
      {{"--format", "img", "a"}, "--format img needs --palette gigascreen"},
      {{"--palette", "ulaplus", "--format", "img", "a"}, "--format img needs --palette gigascreen"},
      {{"--palette", "spectrum", "--cell", "8x8", "--format", "img", "a"},
       "--format img needs --palette gigascreen"},
      {{"--palette", "ulaplus", "--bright", "a"},
       "--bright does not work with --palette ulaplus: BRIGHT and FLASH pick its palette's groups"},
      {{"--palette", "gigascreen", "--method", "dominant", "a"},
       "--method dominant does not work with --palette gigascreen"},
      {{"--palette", "ulaplus", "--dither", "atkinson", "a"},
       "--dither atkinson does not work with --palette ulaplus (none, ordered or diffusion)"},
      {{"--palette", "gigascreen", "--exclude", "red", "a"},
       "--exclude does not work with --palette gigascreen"},
      {{"--palette", "gigascreen", "--bright", "--dither", "diffusion", "a"}, ""},
  };
  for (const TCase& c : cases) {
    const TParsed parsed = ParseOptions(c.arguments);
    // Three arguments go into the label, so every row needs at least three; in the shortest,
    // "--format img a", the third is the input.
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1] + " " + c.arguments[2]);
    EXPECT_EQ(parsed.action, c.error.empty() ? TParsed::Run : TParsed::UsageError);
    EXPECT_EQ(parsed.error, c.error);
  }
  // Without --cell they take 8 x 8 and best-pair, and the default files
  // leave out the two-colour MLT and the gray RAW.
  for (const char* palette : {"gigascreen", "ulaplus"}) {
    const TParsed parsed = ParseOptions({"--palette", palette, "a"});
    EXPECT_EQ(parsed.options.settings.cellHeight, 8);
    EXPECT_EQ(parsed.options.settings.conversion, TConversion::BestPair);
    // The default list mlt,raw,bmp loses its first two entries here, whereas spectrum above loses
    // only raw.
    EXPECT_EQ(Names(parsed.options.formats), "bmp");
  }
}

// The help is made from the option table; its layout is the one users know.
TEST(Options, TheHelpFromTheTable) {
  // The whole text is compared, so a new option, a changed default or a different line break in
  // the table has to be repeated here, and the man page brought up to date through the next test.
  EXPECT_EQ(HelpText(),
            "Usage: dapplework-cli [OPTIONS] INPUT...\n"
            "Converts BMP, PNG and JPEG pictures into 8 x 1 multicolour files, as the window's\n"
            "save buttons write them, and into Spectrum screens and tapes. An INPUT is a\n"
            "picture or a directory (its *.bmp, *.png, *.jpg and *.jpeg files).\n"
            "\n"
            "  --brightness N       brightness offset, -250 to 250 (default 0)\n"
            "  --contrast N         contrast offset, -250 to 250 (default 0)\n"
            "  --bright             set the BRIGHT bit of every attribute byte;\n"
            "                       with --palette spectrum: bright colours only\n"
            "  --method M           mean-split (default), dominant or best-pair;\n"
            "                       with --palette spectrum best-pair only\n"
            "  --palette P          gray (default), spectrum, gigascreen or ulaplus:\n"
            "                       eight gray levels, the Spectrum's 15 colours, two screens\n"
            "                       mixed, or 64 colours chosen\n"
            "  --dither D           none (default), ordered, diffusion, floyd-steinberg,\n"
            "                       atkinson, jarvis, stucki, sierra or blue-noise\n"
            "  --cell C             8x1 (default), 8x2, 8x4 or 8x8: cells of 8 x k pixels\n"
            "  --machine M          48k (default), 128k or plus2a: the Spectrum the\n"
            "                       z80, sna and tap files' display routine is made for\n"
            "  --fit F              none (default), contain or cover:\n"
            "                       to the 256 x 192 screen\n"
            "  --pad COLOUR         white (default) or black: around a contained picture\n"
            "  --saturation N       saturation, -100 (gray) to 100 percent (default 0)\n"
            "  --gamma G            gamma, 0.25 to 4 (default 1): mid-tones brighter above 1\n"
            "  --hue D              hue rotation, -180 to 180 degrees (default 0)\n"
            "  --sharpen N          unsharp mask, 0 to 100 (default 0)\n"
            "  --exclude LIST       colours no cell takes, comma-separated: black, blue, red,\n"
            "                       magenta, green, cyan, yellow, white (both halves) or\n"
            "                       bright-NAME (the bright half alone)\n"
            "  --preset FILE        read options from the JSON preset FILE;\n"
            "                       those given after it win\n"
            "  --save-preset FILE   write the run's picture options to FILE as JSON\n"
            "  --format LIST        files to write, comma-separated (default mlt,raw,bmp;\n"
            "                       known: mlt, raw, bmp, zx-mlt, timex-scr, tap, scr, z80, sna, img)\n"
            "  -o, --output-dir DIR write into DIR instead of beside each picture\n"
            "  -j, --jobs N         convert N pictures at once (default: one per core)\n"
            "  -q, --quiet          no progress line on a terminal\n"
            "  -h, --help           show this help\n"
            "      --version        show the version\n"
            "\n"
            "Exit status: 0 when every picture was converted, 1 when any failed, 2 for a\n"
            "usage error or outputs that two inputs would both write.\n");
}

// The man page's OPTIONS section is made from the same table:
// VELMORA_REGENERATE_GOLDEN=1 writes it into docs/dapplework-cli.1.
TEST(Options, TheManPageHasTheTablesOptions) {
  // The source directory is set by the build, so the test reads, and may rewrite, the page in the
  // source tree and not a copy.
  const std::string path = std::string(VELMORA_SOURCE_DIR) + "/docs/dapplework-cli.1";
  std::stringstream read;
  // Binary mode keeps the line ends as they are stored, here and when writing. If the file cannot
  // be opened, the page stays empty and the search for the heading fails with the path in its
  // message.
  read << std::ifstream(path, std::ios::binary).rdbuf();
  std::string page = read.str();
  const std::string heading = ".SH OPTIONS\n";
  size_t start = page.find(heading);
  ASSERT_NE(start, std::string::npos) << path;
  // From here on the start is the first character after the heading line, so the heading itself is
  // neither compared nor replaced.
  start += heading.size();
  // The section ends where the next heading begins, so OPTIONS must not be the last section of the
  // page.
  const size_t end = page.find("\n.SH ", start);
  ASSERT_NE(end, std::string::npos);
  // The newline before the next heading belongs to the section, hence the + 1: with start 100 and
  // that newline at 150, 51 characters are taken. ManOptions() has to end with a newline to match.
  const std::string section = page.substr(start, end + 1 - start);
  // Being set is enough, whatever the value. The file is written only when the section differs, so
  // an up-to-date page is left untouched.
  if (std::getenv("VELMORA_REGENERATE_GOLDEN") != nullptr && section != ManOptions()) {
    page.replace(start, section.size(), ManOptions());
    std::ofstream(path, std::ios::binary) << page;
  }
  // The section was copied before any rewriting, so the run that regenerates a changed page still
  // reports the difference; the next run reads the new page and passes.
  EXPECT_EQ(section, ManOptions()) << "VELMORA_REGENERATE_GOLDEN=1 rewrites the section";
  for (const TOption& option : OptionTable()) {
    std::string roff;
    // The page writes a hyphen as a backslash and a hyphen, so that roff sets a plain minus:
    // save-preset is searched for as save\-preset.
    for (const char* c = option.name; *c != '\0'; ++c) roff += *c == '-' ? "\\-" : std::string(1, *c);
    EXPECT_NE(section.find(roff), std::string::npos) << option.name;
  }
}

// A free-memory figure the test sets.
struct TFakeMemory {
  // Atomic, because a thread waiting in the gate may read the figure while the test's thread
  // changes it.
  std::atomic<uint64_t> free{0};
  // The function keeps a pointer to this object, so the object has to outlive the gate. The tests
  // declare it first, and it is therefore destroyed last.
  std::function<uint64_t()> Function() {
    return [this] { return free.load(); };
  }
};

constexpr uint64_t kMiB = uint64_t(1) << 20;

// The figure does not fall when something is reserved, so the gate has to count the reservations
// itself; the test sets each limit by hand.
TEST(MemoryGate, RefusesOnlyWhatCannotFitAlone) {
  TFakeMemory memory;
  memory.free = 200 * kMiB;
  TMemoryGate gate(memory.Function());
  { const auto room = gate.Reserve(100 * kMiB, 1, 1); }  // 100 + 64 to spare fit in 200
  try {
    // 150 + 64 to spare make 214 MiB, more than the 200 there are. The first reservation ended
    // with its block, so no running job could free anything, and the gate has to throw instead of
    // waiting for ever. The last two arguments are the width and height for the message.
    gate.Reserve(150 * kMiB, 7000, 7500);
    ADD_FAILURE() << "reserved more than there is";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Not enough memory for a picture of 7000 x 7500 pixels");
  }
  // Less than the 64 MiB to spare is free now, so the half MiB below passes only because small
  // requests are let through without that sum.
  memory.free = 10 * kMiB;
  { const auto room = gate.Reserve(kMiB / 2, 1, 1); }  // small pictures are never held back
}

TEST(MemoryGate, WaitsForRunningJobsThenGoesOnInOrder) {
  // The sums in MiB, with 64 to spare: the first and the small job need 150 + 150 + 64 = 364 and
  // fit in 400; the large one needs 200 + 150 + 64 = 414 beside either of them and does not. The
  // jobs therefore run one after another once the large one waits.
  TFakeMemory memory;
  // 64 MiB are kept to spare beside every reservation: the small one fits
  // beside the first, neither fits beside the large one.
  memory.free = 400 * kMiB;
  TMemoryGate gate(memory.Function());
  auto first = gate.Reserve(150 * kMiB, 1, 1);
  std::vector<int> order;
  std::mutex orderMutex;
  const auto reserve = [&](uint64_t bytes, int name) {
    // The size and the name are copied, since they are parameters that are gone when the outer
    // lambda returns. The rest is used by reference, so the threads must be joined before the test
    // ends.
    return std::thread([&, bytes, name] {
      // The reservation is declared before the lock and so is released after it, when the name is
      // already in the list. The next job cannot get in earlier, which makes the recorded order
      // reliable.
      const auto room = gate.Reserve(bytes, 1, 1);
      std::lock_guard lock(orderMutex);
      order.push_back(name);
    });
  };
  // Waits until that many requests are queued, for ten seconds or a little more, so that a gate
  // that does not queue them fails the test instead of hanging it. The assertion leaves only this
  // lambda, not the test.
  const auto waitUntilWaiting = [&](uint64_t count) {
    for (int i = 0; i < 10000 && gate.Waiting() != count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(gate.Waiting(), count);
  };
  std::thread large = reserve(200 * kMiB, 2);  // does not fit beside the first
  // The large request has to be in the queue before the small one is made; otherwise the threads
  // could arrive in either order.
  waitUntilWaiting(1);
  std::thread small = reserve(150 * kMiB, 3);  // would fit, but asked after the large one
  waitUntilWaiting(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time to go ahead, were it let
  {
    std::lock_guard lock(orderMutex);
    EXPECT_TRUE(order.empty()) << "a job went ahead of the memory it needs";
  }
  // Assigning an empty reservation gives back the 150 MiB of the first one. The large job then
  // fits alone with 264 of 400, and the small one follows when that has ended.
  first = TMemoryGate::TReservation();  // the first job ends
  large.join();
  small.join();
  // Both threads are joined, so the list is read without the lock. The extra parentheses keep the
  // macro from taking the comma in the braces as its own.
  EXPECT_EQ(order, (std::vector<int>{2, 3}));
}

TEST(MemoryGate, AWaitingJobFailsWhenItDoesNotFitAloneEither) {
  TFakeMemory memory;
  memory.free = 300 * kMiB;
  TMemoryGate gate(memory.Function());
  // 200 + 64 fit in 300 MiB, but a second 200 would make 464. That one would fit alone, so it
  // waits and is not refused at once.
  auto first = gate.Reserve(200 * kMiB, 1, 1);
  std::string error;
  std::thread waiting([&] {
    // The exception has to be caught inside the thread, as one that leaves a thread's function
    // ends the whole program. If nothing is thrown, the text stays empty and the comparison at the
    // end fails.
    try {
      gate.Reserve(200 * kMiB, 9000, 9000);
    } catch (const Exception& e) {
      error = e.Message();
    }
  });
  // The request must already be waiting when the figure falls; otherwise it would be refused on
  // arrival, which the first gate test covers.
  for (int i = 0; i < 10000 && gate.Waiting() != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // This has to come before the release below. In the other order the waiting job could see 300
  // MiB free with nothing reserved, and go ahead.
  memory.free = 150 * kMiB;  // another program took memory meanwhile
  first = TMemoryGate::TReservation();
  waiting.join();
  EXPECT_EQ(error, "Not enough memory for a picture of 9000 x 9000 pixels");
}

// Runs the function on a temporary file and returns everything it wrote. The progress objects live
// inside the function passed in, so they are finished with the file before it is read.
std::string Written(const std::function<void(std::FILE*)>& write) {
  std::FILE* file = std::tmpfile();
  write(file);
  // Besides going back to the start, this is the step C requires between writing to a stream and
  // reading from it.
  std::rewind(file);
  std::string text;
  // The character is kept as an int so that a byte of 0xFF is not taken for EOF.
  for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
  std::fclose(file);
  return text;
}

TEST(Progress, OnlyFailuresWhenNotShown) {
  const std::string text = Written([](std::FILE* file) {
    TProgress progress(file, false, 3);
    progress.Started("a.bmp");
    progress.Finished();
    progress.Started("b.bmp");
    // A failed picture gets both calls, Failed and then Finished; the second is what counts it as
    // done.
    progress.Failed("b.bmp", "Bitmap image is not valid");
    progress.Finished();
    progress.End();
  });
  EXPECT_EQ(text, "b.bmp: Bitmap image is not valid\n");
}

TEST(Progress, TheLineIsRedrawnInPlaceAndFailuresGoAboveIt) {
  const std::string text = Written([](std::FILE* file) {
    // The true turns the progress line on, and 60 is the width of the terminal, passed in so that
    // the result does not depend on where the test runs.
    TProgress progress(file, true, 2, 60);
    progress.Started("pictures/castle.bmp");
    // The failure comes before Finished, so the line drawn again under the message still says 0/2.
    progress.Failed("pictures/castle.bmp", "Stream read error");
    progress.Finished();
    progress.Started("pictures/a-very-long-name-that-does-not-fit-on-the-line-at-all.png");
    progress.Finished();
    progress.End();
  });
  // Position 0 means that the output begins with this line. The carriage return and the escape
  // sequence go to the start of the line and clear it, so each drawing replaces the one before.
  EXPECT_EQ(text.find("\r\x1b[K0/2  pictures/castle.bmp  0.0 pictures/s"), 0u) << text;
  // The order matters: the line is cleared, the message takes its place and ends with a newline,
  // and the progress line is drawn again below it. Without the clearing, the rest of a longer line
  // would stay behind the message.
  EXPECT_NE(text.find("\r\x1b[Kpictures/castle.bmp: Stream read error\n\r\x1b[K0/2  pictures/castle.bmp"),
            std::string::npos)
      << text;
  // The last line stays: the count, the end of the long name, within 59 columns.
  const size_t last = text.rfind("\r\x1b[K2/2  ...");
  ASSERT_NE(last, std::string::npos) << text;
  // Skips the four characters that clear the line and drops the final newline: with 50 characters
  // in all and the last drawing at 20, 25 are taken from position 24, which leaves out the one at
  // 49.
  const std::string line = text.substr(last + 4, text.size() - last - 5);
  EXPECT_LE(line.size(), 59u) << line;
  // The end of the name is kept because it holds the file name and extension, and the two spaces
  // show that the rate still follows it.
  EXPECT_NE(line.find("at-all.png  "), std::string::npos) << line;
  // End() closes the line with a newline, so whatever the terminal shows next starts on a line of
  // its own.
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
