#include "export/RoutineTape.h"
#include "machine/DisplayRoutine.h"
#include "machine/Snapshot.h"

#include "support/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

// A screen whose lines all have attributes of their own, as cells of 8 x k
// inside columns and 8 x 8 outside.
TZxScreen Cells(int k, TRoutineColumns columns, unsigned seed = 1) {
  TZxScreen noisy{};
  std::mt19937 random(seed);
  for (uint8_t& b : noisy.bitmap) b = uint8_t(random());
  for (uint8_t& a : noisy.attributes) a = uint8_t(random() & 0x7F);
  TZxScreen screen = noisy;
  for (int y = 0; y < 192; ++y) {
    for (int c = 0; c < 32; ++c) {
      const int from = columns.Holds(c) ? y / k * k : y / 8 * 8;
      screen.attributes[size_t(y) * 32 + size_t(c)] = noisy.attributes[size_t(from) * 32 + size_t(c)];
    }
  }
  return screen;
}

TDisplayRoutine RoutineFor(const TMachine& machine, int k, unsigned seed = 1) {
  const TRoutineColumns columns = RoutineColumns(machine.model, k);
  return MakeDisplayRoutine(machine, Cells(k, columns, seed), k, columns);
}

// Every machine and cell height: the generator's routine shows every cell at
// every HALT phase and start shift (it throws otherwise), small and within
// the frame.
TEST(DisplayRoutine, EveryLayoutHoldsInTheModel) {
  for (const TMachine& machine : Machines()) {
    for (const int k : {1, 2, 4}) {
      SCOPED_TRACE(std::string(machine.name) + " 8x" + std::to_string(k));
      const TRoutineColumns columns = RoutineColumns(machine.model, k);
      ASSERT_GE(columns.Count(), k == 1 ? 18 : 30);
      for (const unsigned seed : {1u, 2u}) {
        const TDisplayRoutine routine = RoutineFor(machine, k, seed);
        EXPECT_LT(routine.codeBytes, 10240u);
        EXPECT_LT(routine.frameWork, 60000);
        EXPECT_GE(routine.spareT, 0);
        const TBeamVerdict verdict = JudgeOnEveryPhase(routine, machine);
        EXPECT_EQ(verdict.wrongCells, 0) << verdict.Describe();
        EXPECT_EQ(verdict.wrongBitmapBytes, 0) << verdict.Describe();
      }
    }
  }
}

// The model catches mistimed code: the 48K's routine on the 128K's timing,
// and the other way round, shows wrong cells.
TEST(DisplayRoutine, OtherMachinesTimingShowsWrongCells) {
  const TDisplayRoutine routine48 = RoutineFor(MachineOf(TMachineModel::Spectrum48), 2);
  EXPECT_GT(JudgeOnEveryPhase(routine48, MachineOf(TMachineModel::Spectrum128)).wrongCells, 0);
  const TDisplayRoutine routine128 = RoutineFor(MachineOf(TMachineModel::Spectrum128), 2);
  EXPECT_GT(JudgeOnEveryPhase(routine128, MachineOf(TMachineModel::Spectrum48)).wrongCells, 0);
}

// A routine's memory with one attribute changed is judged wrong where the
// picture differs: the judge reads what the routine writes.
TEST(DisplayRoutine, JudgeSeesAWrongExpectation) {
  const TMachine& machine = MachineOf(TMachineModel::Spectrum48);
  TDisplayRoutine routine = RoutineFor(machine, 2);
  const int c = RoutineColumns(machine.model, 2).first;
  routine.expected[size_t(100) * 32 + size_t(c)] ^= 0x07;
  const TBeamVerdict verdict = JudgeOnEveryPhase(routine, machine);
  EXPECT_EQ(verdict.wrongCells, 4 * (kShiftTo - kShiftFrom + 1));
  EXPECT_EQ(verdict.firstWrongLine, 100);
  EXPECT_EQ(verdict.firstWrongColumn, c);
  // And a bitmap byte the routine does not leave at 0x4000.
  routine.bitmap[1234] ^= 0x10;
  EXPECT_EQ(JudgeOnEveryPhase(routine, machine).wrongBitmapBytes, 4);
}

// The judge keeps F as the Z80 sets it: a handler pushes AF after XOR A,
// AND n, CPL, POP AF, EX AF,AF' and LDIR into row 0's attributes, which
// every line of the row then shows.
TEST(DisplayRoutine, JudgeKeepsTheFlags) {
  TMemory memory{};
  const auto put = [&](uint16_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), memory.begin() + at);
  };
  // DI, LD SP,0x9000, LD A,0xFE, LD I,A, IM 2, EI; HALT; JR back.
  put(0x8000, {0xF3, 0x31, 0x00, 0x90, 0x3E, 0xFE, 0xED, 0x47, 0xED, 0x5E, 0xFB, 0x76, 0x18, 0xFD});
  put(0xFEFF, {0x00, 0x81});  // the vector: the handler at 0x8100
  put(0x9100, {0xD7, 0x5A, 0x81, 0x3C});
  put(0x9200, {0x11, 0x0E});
  put(0x8100, {
                  0x31, 0x20, 0x58,        // LD SP,0x5820
                  0xAF, 0xF5,              // XOR A: PUSH AF
                  0x3E, 0x0F, 0xE6, 0x3F,  // LD A,0x0F: AND 0x3F
                  0xF5,                    // PUSH AF
                  0x2F, 0xF5,              // CPL: PUSH AF
                  0x31, 0x00, 0x91,        // LD SP,0x9100
                  0xF1, 0x08, 0xF1, 0x08,  // POP AF: EX AF,AF': POP AF: EX AF,AF'
                  0x31, 0x1A, 0x58,        // LD SP,0x581A
                  0xF5, 0x08, 0xF5,        // PUSH AF: EX AF,AF': PUSH AF
                  0x21, 0x00, 0x92,        // LD HL,0x9200
                  0x11, 0x00, 0x93,        // LD DE,0x9300
                  0x01, 0x02, 0x00,        // LD BC,2
                  0xED, 0xB0, 0xF5,        // LDIR: PUSH AF
                  0x31, 0xFE, 0x8F,        // LD SP,0x8FFE (the interrupt's return)
                  0xFB, 0xC9,              // EI: RET
              });
  // Columns 31 down to 20: A and F of each push.
  const uint8_t pushed[] = {0x00, 0x44, 0x0F, 0x1C, 0xF0, 0x36, 0x5A, 0xD7, 0x3C, 0x81, 0x3C, 0xA9};
  std::array<uint8_t, 192 * 32> expected{};
  for (int y = 0; y < 8; ++y) {
    for (size_t j = 0; j < std::size(pushed); ++j) expected[size_t(y) * 32 + 31 - j] = pushed[j];
  }
  const std::array<uint8_t, 192 * 32> bitmap{};
  const TMachine& machine = MachineOf(TMachineModel::Spectrum48);
  const TBeamVerdict verdict = JudgeRoutine(machine, memory, 0x8000, expected, bitmap, TBeamRun{});
  EXPECT_EQ(verdict.wrongCells, 0) << verdict.Describe();
  // A flag the other way is seen.
  expected[21] ^= 0x01;
  EXPECT_EQ(JudgeRoutine(machine, memory, 0x8000, expected, bitmap, TBeamRun{}).firstWrongColumn, 21);
}

TEST(DisplayRoutine, NoRoutineForBadColumns) {
  const TMachine& machine = MachineOf(TMachineModel::Spectrum48);
  EXPECT_THROW(MakeDisplayRoutine(machine, Cells(2, {0, 31}), 2, {0, 31}), std::exception);
  EXPECT_THROW(MakeDisplayRoutine(machine, Cells(2, {3, 28}), 8, {3, 28}), std::exception);
}

std::string Save(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

// The snapshots and the tape as fuse-emulator-utils read them back.
TEST(DisplayRoutine, FormatsReadBack) {
  if (!Have("snapdump") || !Have("tzxlist") || !Have("listbasic"))
    GTEST_SKIP() << "fuse-emulator-utils missing";
  struct TCase {
    TMachineModel model;
    const char* machineName;  // as snapdump names it
  };
  for (const TCase& c :
       {TCase{TMachineModel::Spectrum48, "Spectrum 48K"}, TCase{TMachineModel::Spectrum128, "Spectrum 128K"},
        TCase{TMachineModel::Plus2A, "Spectrum +2A"}}) {
    const TDisplayRoutine routine = RoutineFor(MachineOf(c.model), 2);
    TVectorSink z80;
    EncodeZ80(routine, z80);
    const std::string dump = RunCommand("snapdump " + Save("routine.z80", z80.bytes));
    EXPECT_NE(dump.find(c.machineName), std::string::npos) << dump;
    EXPECT_EQ(dump.find("EXIT FAILED"), std::string::npos) << dump;
  }
  const TDisplayRoutine routine = RoutineFor(MachineOf(TMachineModel::Spectrum48), 2);
  TVectorSink sna;
  EncodeSna(routine, sna);
  EXPECT_EQ(sna.bytes.size(), 49179u);
  const std::string dump = RunCommand("snapdump " + Save("routine.sna", sna.bytes));
  EXPECT_NE(dump.find("Spectrum 48K"), std::string::npos) << dump;
  TVectorSink tap;
  EncodeRoutineTap(routine, "castle", tap);
  const std::string tape = Save("routine.tap", tap.bytes);
  const std::string list = RunCommand("tzxlist " + tape);
  EXPECT_EQ(list.find("EXIT FAILED"), std::string::npos) << list;
  EXPECT_NE(list.find("castle"), std::string::npos) << list;
  const std::string basic = RunCommand("listbasic " + tape);
  EXPECT_NE(basic.find("CLEAR 32767: LOAD \"\"CODE : RANDOMIZE USR " + std::to_string(routine.basicEntry)),
            std::string::npos)
      << basic;
  TVectorSink refused;
  EXPECT_THROW(EncodeSna(RoutineFor(MachineOf(TMachineModel::Spectrum128), 2), refused), std::exception);
}

}  // namespace
