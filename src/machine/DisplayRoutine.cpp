#include "machine/DisplayRoutine.h"

#include "machine/Z80Ops.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace {

using enum TZ80Op;

constexpr uint16_t kScreenAddress = 0x4000;
constexpr uint16_t kAttributeAddress = 0x5800;
constexpr uint16_t kStackTop = 0xFDF0;
constexpr uint16_t kJumpAddress = 0xFDFD;
constexpr uint16_t kVectorTable = 0xFE00;
constexpr uint8_t kVectorPage = 0xFE;

// The code as it is emitted, with the T-state its next instruction starts at
// (phase 0, no shift) where the handler's timing is followed.
class TEmitter {
 public:
  explicit TEmitter(const TMachine& machine) : machine_(machine) {}

  std::vector<uint8_t> code;
  int64_t t = 0;

  uint16_t Here() const { return uint16_t(kRoutineOrigin + code.size()); }

  // Emits op with its operand; contended: its data accesses meet contended
  // memory. Returns when each data access completes.
  std::array<int64_t, 2> Op(TZ80Op op, uint16_t operand = 0, bool contended = false) {
    const TZ80OpInfo& info = OpInfo(op);
    code.insert(code.end(), info.code.begin(), info.code.begin() + info.codeSize);
    if (info.operandSize >= 1) code.push_back(uint8_t(operand));
    if (info.operandSize == 2) code.push_back(uint8_t(operand >> 8));
    std::array<int64_t, 2> done{};
    int64_t delay = 0;
    for (int j = 0; j < info.accesses; ++j) {
      const int64_t start = t + info.accessAt[size_t(j)] + delay;
      const int d = contended ? ContentionDelay(machine_, start) : 0;
      delay += d;
      done[size_t(j)] = start + d + 3;
    }
    t += info.t + delay;
    return done;
  }
  // A relative jump back to target.
  void JumpTo(TZ80Op op, uint16_t target) {
    const int offset = int(target) - int(Here()) - 2;
    Op(op, uint16_t(uint8_t(int8_t(offset))));
  }
  // A forward jump, patched by Land.
  size_t JumpAhead(TZ80Op op) {
    Op(op, 0);
    return code.size() - 1;
  }
  void Land(size_t at) { code[at] = uint8_t(int8_t(int(code.size()) - int(at) - 1)); }
  void Patch(size_t at, uint16_t value) {
    code[at] = uint8_t(value);
    code[at + 1] = uint8_t(value >> 8);
  }

  // Burns exactly n T without touching the routine's registers (A, SP and,
  // with loops, B are free where this is called). False where n cannot be
  // made (1, 2, 3, 5, 9, or negative).
  bool Pad(int64_t n, bool loops) {
    if (loops) {
      while (n > 60) {
        // LD B,m: DJNZ $: 7 + 13 (m - 1) + 8 T.
        const int64_t rounds = std::min<int64_t>(255, (n - 30) / 13);
        Op(LdBN, uint16_t(rounds));
        const TZ80OpInfo& djnz = OpInfo(Djnz);
        code.push_back(djnz.code[0]);
        code.push_back(uint8_t(int8_t(-2)));
        t += djnz.t * (rounds - 1) + djnz.tOther;
        n -= 13 * rounds + 2;
      }
    }
    if (n < 0 || n == 1 || n == 2 || n == 3 || n == 5 || n == 9) return false;
    switch (n % 4) {
      case 1:
        Op(LdAN, 0);
        Op(IncSp);
        n -= 13;
        break;
      case 2:
        Op(IncSp);
        n -= 6;
        break;
      case 3:
        Op(LdAN, 0);
        n -= 7;
        break;
    }
    for (; n > 0; n -= 4) Op(Nop);
    return true;
  }

 private:
  const TMachine& machine_;
};

// The registers a transition pushes. AF has no immediate load: it is
// preloaded by POP AF from a table of the routine.
enum class TPair : uint8_t { Hl, De, Bc, Ix, Iy, Af };

struct TPush {
  TPair pair;
  bool alternate;  // of the second set (HL, DE, BC after an EXX; AF after an EX AF,AF')
  int high;        // the column of SP - 1; the pair's low byte goes to high - 1
  // Reload: loaded before its segment's LD SP.
  enum TSource : uint8_t { Preloaded, Inline, Reload } source;
  bool exxBefore;
  bool exAfBefore = false;
};

struct TSegment {
  int top;  // the column right of the segment: SP starts there
  std::vector<TPush> pushes;
  // One pair stored by LD (nn),rr at columns top - 2 and top - 1 (low byte
  // first), with no LD SP: the cheaper write of a lone pair.
  bool direct = false;
};

struct TPlan {
  std::vector<TSegment> segments;
  bool usesAlternate = false;
  bool endsInAlternate = false;
  bool usesAlternateAf = false;
  bool endsInAlternateAf = false;
  // AF pushes from the table (0, 1 or 2 a transition).
  int preloadedAf = 0;
};

TZ80Op LoadOf(TPair pair) {
  switch (pair) {
    case TPair::Af:
      break;
    case TPair::Hl:
      return LdHlNn;
    case TPair::De:
      return LdDeNn;
    case TPair::Bc:
      return LdBcNn;
    case TPair::Ix:
      return LdIxNn;
    case TPair::Iy:
      return LdIyNn;
  }
  return LdHlNn;
}
// LD (nn),rr of the pairs a direct segment stores.
TZ80Op StoreOf(TPair pair) {
  switch (pair) {
    case TPair::Ix:
      return LdNnFromIx;
    case TPair::Iy:
      return LdNnFromIy;
    default:
      return LdNnFromHl;
  }
}
TZ80Op PushOf(TPair pair) {
  switch (pair) {
    case TPair::Hl:
      return PushHl;
    case TPair::De:
      return PushDe;
    case TPair::Bc:
      return PushBc;
    case TPair::Ix:
      return PushIx;
    case TPair::Iy:
      return PushIy;
    case TPair::Af:
      return PushAf;
  }
  return PushHl;
}

// A transition's schedule written out, for the layouts where the generic
// plans of MakePlan fall short. Tokens in time order: "@c" LD SP to just
// right of column c (the pushes then go leftwards from c - 1); "x" EXX;
// "a" EX AF,AF'; "HL" a push of a pair, preloaded where it is its first
// use; "+HL" loaded just before its push; "=HL" loaded before the next
// LD SP, for its push in that segment; "#c" in place of "@c": the one pair
// that follows (HL, IX or IY) stored at columns c - 2 and c - 1 by
// LD (nn),rr. Throws Exception on a schedule that pushes a pair twice
// without a load, loads AF or stores another pair or more than one.
TPlan ParsePlan(const char* text) {
  TPlan plan;
  std::istringstream in(text);
  std::string token;
  bool alternate = false, alternateAf = false, exx = false, exAf = false;
  struct TState {
    bool used = false, pending = false;
  };
  // Per pair and set: pushed already, loaded and not yet pushed.
  std::array<std::array<TState, 2>, 6> state{};
  std::vector<std::pair<TPair, bool>> reloads;
  const auto fail = [&] { throw Exception("Internal error: a bad display routine schedule at " + token); };
  while (in >> token) {
    if (token == "x") {
      alternate = !alternate;
      exx = true;
      plan.usesAlternate = true;
      continue;
    }
    if (token == "a") {
      alternateAf = !alternateAf;
      exAf = true;
      plan.usesAlternateAf = true;
      continue;
    }
    if (token[0] == '@' || token[0] == '#') {
      plan.segments.push_back({std::atoi(token.c_str() + 1), {}, token[0] == '#'});
      continue;
    }
    const char load = token[0] == '+' || token[0] == '=' ? token[0] : 0;
    const std::string name = load != 0 ? token.substr(1) : token;
    static constexpr std::pair<const char*, TPair> kNames[] = {{"HL", TPair::Hl}, {"DE", TPair::De},
                                                               {"BC", TPair::Bc}, {"IX", TPair::Ix},
                                                               {"IY", TPair::Iy}, {"AF", TPair::Af}};
    const auto named =
        std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& n) { return name == n.first; });
    if (named == std::end(kNames) || (load != 0 && named->second == TPair::Af)) fail();
    const TPair pair = named->second;
    const bool set = pair == TPair::Af                          ? alternateAf
                     : (pair == TPair::Ix || pair == TPair::Iy) ? false
                                                                : alternate;
    TState& st = state[size_t(pair)][set ? 1 : 0];
    if (load == '=') {
      if (st.pending) fail();
      st.pending = true;
      reloads.push_back({pair, set});
      continue;
    }
    if (plan.segments.empty()) fail();
    if (plan.segments.back().direct && (!plan.segments.back().pushes.empty() ||
                                        (pair != TPair::Hl && pair != TPair::Ix && pair != TPair::Iy)))
      fail();
    TPush push{pair, set, 0, TPush::Preloaded, exx, exAf};
    exx = exAf = false;
    if (load == '+') {
      if (st.pending) fail();
      push.source = TPush::Inline;
    } else if (st.pending) {
      const auto at = std::find(reloads.begin(), reloads.end(), std::pair{pair, set});
      if (at == reloads.end()) fail();
      reloads.erase(at);
      push.source = TPush::Reload;
    } else if (st.used) {
      fail();
    }
    st.pending = false;
    st.used = true;
    TSegment& segment = plan.segments.back();
    push.high = segment.top - 1 - 2 * int(segment.pushes.size());
    if (push.source == TPush::Preloaded && pair == TPair::Af) ++plan.preloadedAf;
    segment.pushes.push_back(push);
  }
  if (!reloads.empty() || plan.segments.empty()) fail();
  plan.endsInAlternate = alternate;
  plan.endsInAlternateAf = alternateAf;
  return plan;
}

// The schedules written out, for the columns they cover.
// - 0-29, cells of 8 x 2 and 8 x 4 (the same transition): columns 5-0
//   behind the beam on the line before, 21-6 in its border and retrace,
//   27-22 and then 29-28 ahead of the beam on the cells' first line (those
//   two by LD (nn),HL, which writes column 28 first and needs no LD SP).
//   Nine pairs preloaded, IX loaded just before the first LD SP, the other
//   five loaded between pushes (+) or before an LD SP (=).
// - 7-24, cells of 8 x 1: a transition every line leaves time for one LD SP
//   only (nine pairs at 21 T, the one LD SP, two EXX, IY's extra 8 T and the
//   contention fill the 224 T of a 48K line), so one segment from column 24,
//   written as the beam leaves it on the line before, to column 7, just
//   ahead of the beam on the cells' line; seven pairs preloaded, the last
//   two columns' pairs loaded through HL' in between.
struct TWrittenPlan {
  TRoutineColumns columns;
  const char* text;
};
constexpr TWrittenPlan kWrittenPlans[] = {
    {{0, 29}, "=IX @6 a IX DE BC =BC @22 IY +DE HL +DE AF BC x a AF HL =HL @28 BC HL DE #30 +HL"},
    {{7, 24}, "@25 HL IY DE BC x HL DE BC +HL +HL"},
};

// Which register writes which two columns, in time order: the leftmost six
// columns first (behind the beam on the line before), then the middle, then
// the rightmost six (ahead of the beam on the cells' first line). The first
// pushes are the pairs loaded beforehand (IY, HL, DE, BC, IX, then after an
// EXX HL', DE', BC'); then immediates through HL. The last segment's three
// pairs are loaded into HL, DE and BC (of the set in use, all pushed by then)
// before its LD SP, so that its pushes follow each other.
// left and right: the columns of the first and the last segment (even).
TPlan MakePlan(TRoutineColumns columns, int left, int right) {
  TPlan plan;
  const int n = columns.Count();
  std::vector<std::pair<int, int>> ranges;  // first, last column of each segment in time order
  if (n >= left + right) {
    ranges.push_back({columns.first, columns.first + left - 1});
    if (n > left + right) ranges.push_back({columns.first + left, columns.last - right});
    ranges.push_back({columns.last - right + 1, columns.last});
  } else {
    ranges.push_back({columns.first, columns.last});
  }
  struct TQueued {
    TPair pair;
    bool alternate;
  };
  const bool reload = ranges.size() > 1;
  std::vector<TQueued> queue = {{TPair::Iy, false}, {TPair::Hl, false}, {TPair::De, false},
                                {TPair::Bc, false}, {TPair::Ix, false}, {TPair::Hl, true},
                                {TPair::De, true},  {TPair::Bc, true}};
  size_t next = 0;
  bool alternate = false;
  for (size_t s = 0; s < ranges.size(); ++s) {
    TSegment segment;
    segment.top = ranges[s].second + 1;
    const bool last = s + 1 == ranges.size();
    int reloaded = 0;
    for (int high = ranges[s].second; high > ranges[s].first; high -= 2) {
      TPush push{TPair::Hl, alternate, high, TPush::Inline, false};
      if (last && reload && reloaded < 3) {
        static constexpr TPair kReload[] = {TPair::Hl, TPair::De, TPair::Bc};
        push.pair = kReload[reloaded++];
        push.alternate = alternate;
        push.source = TPush::Reload;
      } else if (next < queue.size()) {
        push.pair = queue[next].pair;
        push.alternate = queue[next].alternate;
        push.source = TPush::Preloaded;
        if (push.alternate && !alternate) {
          push.exxBefore = true;
          alternate = true;
          plan.usesAlternate = true;
        }
        ++next;
      }
      segment.pushes.push_back(push);
    }
    plan.segments.push_back(segment);
  }
  plan.endsInAlternate = alternate;
  return plan;
}

struct TCheck {
  int64_t worst = std::numeric_limits<int64_t>::max();  // the least margin met
};

class TGenerator {
 public:
  TGenerator(const TMachine& machine, const TZxScreen& screen, int cellHeight, TRoutineColumns columns,
             TPlan plan)
      : m_(machine), screen_(screen), k_(cellHeight), columns_(columns), plan_(std::move(plan)) {}

  // Whether the plan writes each of the columns once.
  bool Covers() const {
    std::array<int, 32> writes{};
    for (const TSegment& s : plan_.segments) {
      for (const TPush& p : s.pushes) {
        if (p.high < 1 || p.high > 31) return false;
        ++writes[size_t(p.high)];
        ++writes[size_t(p.high - 1)];
      }
    }
    for (int c = 0; c < 32; ++c) {
      if (writes[size_t(c)] != (columns_.Holds(c) ? 1 : 0)) return false;
    }
    return true;
  }

  // The table POP AF preloads from: for each transition, F then A of each
  // pair, in the order Preload pops them. At is where the table will lie.
  std::vector<uint8_t> AfTable() const {
    std::vector<uint8_t> table;
    for (int i = 0; i < 192 / k_; ++i) {
      for (const bool alternate : AfOrder()) {
        for (const TSegment& s : plan_.segments) {
          for (const TPush& p : s.pushes) {
            if (p.pair != TPair::Af || p.source != TPush::Preloaded || p.alternate != alternate) continue;
            const uint16_t value = Pair(i * k_, p.high);
            table.push_back(uint8_t(value));
            table.push_back(uint8_t(value >> 8));
          }
        }
      }
    }
    return table;
  }
  void SetAfTable(uint16_t at) { afTable_ = at; }

  // The handler's code with transitions from the line before the cells'
  // first, offset T after its deadline of column 0; empty where that timing
  // cannot be made. check gets the least margin of a write in its window.
  std::optional<std::vector<uint8_t>> Handler(uint16_t at, uint16_t savedSp, int offset, int syncAt,
                                              TCheck& check) {
    TEmitter e(m_);
    e.t = 19 + 10;  // the interrupt's acceptance and the JP of the vector
    const int transitions = 192 / k_;
    e.Op(LdNnFromSp, savedSp);
    Preload(e, 0);
    Segments(e, 0, check);
    // Then the sync read: its data read starts syncAt T into display line
    // 0's first 8-T group at phase 0.
    const int64_t syncStart = m_.firstContended + syncAt - OpInfo(LdAFromNn).accessAt[0];
    // (It reads into A: AF's preload comes after it.)
    if (!e.Pad(syncStart - PreloadT(false) - e.t, true)) return std::nullopt;
    Preload(e, 1, false);
    e.Op(LdAFromNn, kScreenAddress, true);
    for (int i = 1; i < transitions; ++i) {
      const int64_t start = Deadline((i * k_) - 1, 0) + offset;
      if (i == 1) {
        // The pad may use A: AF's preload after it.
        if (!e.Pad(start - (PreloadT() - PreloadT(false)) - e.t, false)) return std::nullopt;
        PreloadAf(e, 1);
      } else if (e.t != start) {
        return std::nullopt;
      }
      Segments(e, i, check);
      if (i + 1 < transitions) {
        const int64_t nextStart = Deadline((i + 1) * k_ - 1, 0) + offset;
        if (!e.Pad(nextStart - PreloadT() - e.t, true)) return std::nullopt;
        Preload(e, i + 1);
      }
    }
    if (plan_.endsInAlternate) e.Op(Exx);
    if (plan_.endsInAlternateAf) e.Op(ExAf);
    e.Op(LdSpFromNn, savedSp);
    work_ = e.t;
    e.Op(Ei);
    e.Op(Ret);
    (void)at;
    return std::move(e.code);
  }
  int64_t Work() const { return work_; }

 private:
  const TMachine& m_;
  const TZxScreen& screen_;
  int k_;
  TRoutineColumns columns_;
  TPlan plan_;
  int64_t work_ = 0;
  uint16_t afTable_ = 0;

  // The sets of AF in the order the preload pops them: the one the last
  // transition ended in first.
  std::array<bool, 2> AfOrder() const { return {plan_.endsInAlternateAf, !plan_.endsInAlternateAf}; }

  int64_t Deadline(int y, int c) const { return AttributeDeadline(m_, y, c); }
  uint8_t Attribute(int line, int column) const {
    return screen_.attributes[size_t(line) * 32 + size_t(column)];
  }
  uint16_t Pair(int line, int high) const {
    return uint16_t(Attribute(line, high) << 8 | Attribute(line, high - 1));
  }

  int PreloadT(bool withAf = true) const {
    int t = 0;
    for (const TSegment& s : plan_.segments) {
      for (const TPush& p : s.pushes) {
        if (p.source == TPush::Preloaded && p.pair != TPair::Af) t += OpInfo(LoadOf(p.pair)).t;
      }
    }
    if (withAf && plan_.preloadedAf > 0) {
      t += OpInfo(LdSpNn).t + OpInfo(PopAf).t * plan_.preloadedAf;
      if (plan_.usesAlternateAf) t += OpInfo(ExAf).t * (plan_.endsInAlternateAf ? 1 : 2);
    }
    return t + (plan_.usesAlternate ? OpInfo(Exx).t * (plan_.endsInAlternate ? 1 : 2) : 0);
  }

  // Loads the pairs transition i pushes from registers: those of the set
  // the last transition ends in first, then the other's, and back.
  void Preload(TEmitter& e, int i, bool withAf = true) {
    const int line = i * k_;
    const bool from = plan_.endsInAlternate;
    for (const bool alternate : {from, !from}) {
      if (alternate != from) {
        if (!plan_.usesAlternate) break;
        e.Op(Exx);
      }
      for (const TSegment& s : plan_.segments) {
        for (const TPush& p : s.pushes) {
          if (p.source == TPush::Preloaded && p.pair != TPair::Af && p.alternate == alternate)
            e.Op(LoadOf(p.pair), Pair(line, p.high));
        }
      }
    }
    if (plan_.usesAlternate && !from) e.Op(Exx);
    if (withAf) PreloadAf(e, i);
  }
  // AF from the table (SP is free until the first segment's LD SP).
  void PreloadAf(TEmitter& e, int i) {
    if (plan_.preloadedAf == 0) return;
    e.Op(LdSpNn, uint16_t(afTable_ + 2 * plan_.preloadedAf * i));
    const std::array<bool, 2> order = AfOrder();
    for (const bool alternate : order) {
      if (alternate != order[0]) {
        if (!plan_.usesAlternateAf) break;
        e.Op(ExAf);
      }
      for (const TSegment& s : plan_.segments) {
        for (const TPush& p : s.pushes) {
          if (p.pair == TPair::Af && p.source == TPush::Preloaded && p.alternate == alternate) e.Op(PopAf);
        }
      }
    }
    if (plan_.usesAlternateAf && !order[0]) e.Op(ExAf);
  }

  void Segments(TEmitter& e, int i, TCheck& check) {
    const int line = i * k_;
    const int row = line / 8;
    for (const TSegment& s : plan_.segments) {
      for (const TPush& p : s.pushes) {
        if (p.source == TPush::Reload) e.Op(LoadOf(p.pair), Pair(line, p.high));
      }
      if (!s.direct) e.Op(LdSpNn, uint16_t(kAttributeAddress + 32 * row + s.top));
      for (const TPush& p : s.pushes) {
        if (p.exxBefore) e.Op(Exx);
        if (p.exAfBefore) e.Op(ExAf);
        if (p.source == TPush::Inline) e.Op(LoadOf(p.pair), Pair(line, p.high));
        if (s.direct) {
          const std::array<int64_t, 2> done =
              e.Op(StoreOf(p.pair), uint16_t(kAttributeAddress + 32 * row + p.high - 1), true);
          Check(line, p.high - 1, done[0], check);
          Check(line, p.high, done[1], check);
          continue;
        }
        const std::array<int64_t, 2> done = e.Op(PushOf(p.pair), 0, true);
        Check(line, p.high, done[0], check);
        Check(line, p.high - 1, done[1], check);
      }
    }
  }

  // A write of the cells of lines [line, line + k) in column c must land
  // after the beam has passed c on the line before (where that line shows
  // the same row) and before it reaches c on line, at every start shift.
  void Check(int line, int column, int64_t t, TCheck& check) const {
    const int64_t late = Deadline(line, column) - kShiftTo - 1 - t;
    check.worst = std::min(check.worst, late);
    if (line % 8 != 0) {
      const int64_t early = t + kShiftFrom - Deadline(line - 1, column);
      check.worst = std::min(check.worst, early);
    }
  }
};

// The offset into a contended 8-T group at which the sync read's data read
// starts at phase 0: in the middle of the longest run of starts that all end
// at the same T-state, so that phases 0-3 (and a T either side) end there.
int SyncOffset(const TMachine& machine) {
  int bestStart = 0, bestLength = 0;
  for (int start = 0; start < 8; ++start) {
    const auto end = [&](int o) { return o + machine.contention[size_t(o % 8)]; };
    int length = 1;
    while (length < 16 && end(start + length) == end(start)) ++length;
    if (length > bestLength) {
      bestLength = length;
      bestStart = start;
    }
  }
  return bestStart + std::max(0, (bestLength - 4) / 2);
}

std::array<uint8_t, 192 * 32> Expected(const TZxScreen& screen) {
  std::array<uint8_t, 192 * 32> expected{};
  std::copy(screen.attributes.begin(), screen.attributes.end(), expected.begin());
  return expected;
}

}  // namespace

TDisplayRoutine MakeDisplayRoutine(const TMachine& machine, const TZxScreen& screen, int cellHeight,
                                   TRoutineColumns columns) {
  if ((cellHeight != 1 && cellHeight != 2 && cellHeight != 4) || columns.Count() < 2 ||
      columns.Count() % 2 != 0 || columns.first < 0 || columns.last > 31) {
    throw Exception("No display routine for these cells");
  }
  TDisplayRoutine routine;
  routine.machine = &machine;
  routine.cellHeight = cellHeight;
  routine.columns = columns;
  routine.expected = Expected(screen);
  routine.bitmap = ToDisplayOrder(screen.bitmap);

  // The start (fixed size, addresses patched in below).
  TEmitter e(machine);
  routine.basicEntry = e.Here();
  const size_t basicSp = e.code.size() + 2;
  e.Op(LdNnFromSp, 0);
  e.Op(Exx);
  const size_t basicHl2 = e.code.size() + 1;
  e.Op(LdNnFromHl, 0);
  e.Op(Exx);
  e.Op(LdAN, 1);
  const size_t fromBasic1 = e.code.size() + 1;
  e.Op(LdNnFromA, 0);
  const size_t toCommon = e.JumpAhead(JrE);
  routine.snapshotEntry = e.Here();
  e.Op(XorA);
  const size_t fromBasic2 = e.code.size() + 1;
  e.Op(LdNnFromA, 0);
  e.Land(toCommon);
  e.Op(Di);
  e.Op(LdSpNn, kStackTop);
  const size_t screenFrom = e.code.size() + 1;
  e.Op(LdHlNn, 0);
  e.Op(LdDeNn, kScreenAddress);
  e.Op(LdBcNn, uint16_t(kZxStandardSize));
  e.Op(Ldir);
  e.Op(LdHlNn, kVectorTable);
  e.Op(LdHlN, 0xFD);
  e.Op(LdDeNn, uint16_t(kVectorTable + 1));
  e.Op(LdBcNn, 256);
  e.Op(Ldir);
  e.Op(LdAN, 0xC3);  // JP
  e.Op(LdNnFromA, kJumpAddress);
  const size_t handlerAt = e.code.size() + 1;
  e.Op(LdHlNn, 0);
  e.Op(LdNnFromHl, uint16_t(kJumpAddress + 1));
  e.Op(LdAN, kVectorPage);
  e.Op(LdIA);
  e.Op(Im2);
  e.Op(Ei);
  // Waits for the keys to be let go, then for one to be pressed.
  for (const TZ80Op branch : {JrNzE, JrZE}) {
    const uint16_t loop = e.Here();
    e.Op(Halt);
    e.Op(XorA);
    e.Op(InAN, 0xFE);
    e.Op(Cpl);
    e.Op(AndN, 0x1F);
    e.JumpTo(branch, loop);
  }
  e.Op(Di);
  const size_t attributesFrom = e.code.size() + 1;
  e.Op(LdHlNn, 0);
  e.Op(LdDeNn, kAttributeAddress);
  e.Op(LdBcNn, 768);
  e.Op(Ldir);
  e.Op(LdAN, 0x3F);  // the ROM's I
  e.Op(LdIA);
  e.Op(Im1);
  const size_t fromBasic3 = e.code.size() + 1;
  e.Op(LdAFromNn, 0);
  e.Op(AndN, 0xFF);
  const size_t toStay = e.JumpAhead(JrZE);
  const size_t basicHl2Back = e.code.size() + 1;
  e.Op(LdHlFromNn, 0);
  e.Op(Exx);
  e.Op(LdIyNn, 0x5C3A);  // the ROM's system variables
  const size_t basicSpBack = e.code.size() + 2;
  e.Op(LdSpFromNn, 0);
  e.Op(LdBcNn, 0);
  e.Op(Ei);
  e.Op(Ret);
  e.Land(toStay);
  const uint16_t stay = e.Here();
  e.JumpTo(JrE, stay);

  // The variables.
  const uint16_t vars = e.Here();
  const uint16_t varBasicSp = vars, varBasicHl2 = uint16_t(vars + 2), varFromBasic = uint16_t(vars + 4),
                 varSavedSp = uint16_t(vars + 5);
  e.code.resize(e.code.size() + 7, 0);
  e.Patch(basicSp, varBasicSp);
  e.Patch(basicSpBack, varBasicSp);
  e.Patch(basicHl2, varBasicHl2);
  e.Patch(basicHl2Back, varBasicHl2);
  for (const size_t at : {fromBasic1, fromBasic2, fromBasic3}) e.Patch(at, varFromBasic);

  // The handler: the transitions' timing that leaves the most margin.
  const uint16_t handler = e.Here();
  // The transitions' timing that leaves the most margin: the schedule
  // written out for these columns first, then the generic plans over the
  // sizes of the first segment (behind the beam) and the last (ahead of it),
  // those of the table's layouts first (each sweep of the offsets costs a
  // few ms), until one fits.
  const int syncAt = SyncOffset(machine);
  std::vector<TPlan> plans;
  for (const TWrittenPlan& written : kWrittenPlans) {
    if (written.columns.first == columns.first && written.columns.last == columns.last)
      plans.push_back(ParsePlan(written.text));
  }
  std::vector<std::pair<int, int>> sizes = {{6, 6}, {6, 2}, {12, 4}};
  for (int left = 2; left <= 12; left += 2) {
    for (int right = 2; right <= 6; right += 2) {
      if (std::find(sizes.begin(), sizes.end(), std::pair{left, right}) == sizes.end())
        sizes.push_back({left, right});
    }
  }
  for (const auto& [left, right] : sizes) plans.push_back(MakePlan(columns, left, right));
  std::optional<TGenerator> best;
  int bestOffset = 0;
  bool found = false;
  int64_t bestMargin = std::numeric_limits<int64_t>::min();
  for (const TPlan& plan : plans) {
    TGenerator generator(machine, screen, cellHeight, columns, plan);
    if (!generator.Covers()) continue;
    for (int offset = -48; offset <= 120; ++offset) {
      TCheck check;
      if (!generator.Handler(handler, varSavedSp, offset, syncAt, check) || check.worst <= bestMargin)
        continue;
      bestMargin = check.worst;
      bestOffset = offset;
      found = true;
      best.emplace(generator);
    }
    if (bestMargin >= 0) break;
  }
  if (!found || bestMargin < 0) {
    throw Exception("No timing of the display routine fits " + std::to_string(columns.Count()) +
                    " columns of 8 x " + std::to_string(cellHeight) + " cells on the " + machine.name + " (" +
                    (found ? std::to_string(bestMargin) : std::string("none")) + " T short)");
  }
  // Again with the table of AF's values where it lands, after the handler
  // (its address does not change the timing).
  TCheck check;
  std::vector<uint8_t> code = *best->Handler(handler, varSavedSp, bestOffset, syncAt, check);
  best->SetAfTable(uint16_t(handler + code.size()));
  code = *best->Handler(handler, varSavedSp, bestOffset, syncAt, check);
  const std::vector<uint8_t> afTable = best->AfTable();
  code.insert(code.end(), afTable.begin(), afTable.end());
  e.code.insert(e.code.end(), code.begin(), code.end());
  e.Patch(handlerAt, handler);
  routine.codeBytes = e.code.size();
  routine.spareT = int(bestMargin);
  e.Patch(screenFrom, e.Here());
  e.Patch(attributesFrom, uint16_t(e.Here() + kZxPlaneSize));
  // The multicolour bitmap as it is (the standard screen's would change the
  // lines whose attribute is not their 8 x 8 cell's), with the attributes
  // of each cell's first line.
  e.code.insert(e.code.end(), routine.bitmap.begin(), routine.bitmap.end());
  for (int row = 0; row < kZxScreenHeight / 8; ++row) {
    const auto first = screen.attributes.begin() + 8 * row * kZxCellsPerLine;
    e.code.insert(e.code.end(), first, first + kZxCellsPerLine);
  }
  routine.block = std::move(e.code);
  if (kRoutineOrigin + routine.block.size() > kStackTop - 64)
    throw Exception("The display routine is too long");

  const TBeamVerdict verdict = JudgeOnEveryPhase(routine, machine);
  if (verdict.wrongCells != 0 || verdict.bitmapWrites != 0 || verdict.wrongBitmapBytes != 0) {
    throw Exception("Internal error: the display routine for the " + std::string(machine.name) + " shows " +
                    verdict.Describe());
  }
  routine.frameWork = verdict.frameWork;
  return routine;
}

TMemory RoutineMemory(const TDisplayRoutine& routine) {
  TMemory memory{};
  std::copy(routine.block.begin(), routine.block.end(), memory.begin() + kRoutineOrigin);
  std::copy_n(routine.block.begin() + ptrdiff_t(routine.codeBytes), kZxStandardSize,
              memory.begin() + kScreenAddress);
  return memory;
}

TBeamVerdict JudgeOnEveryPhase(const TDisplayRoutine& routine, const TMachine& machine) {
  const TMemory memory = RoutineMemory(routine);
  TBeamVerdict all;
  for (int phase = 0; phase < 4; ++phase) {
    TBeamRun run;
    run.haltPhase = phase;
    run.shiftFrom = kShiftFrom;
    run.shiftTo = kShiftTo;
    const TBeamVerdict verdict =
        JudgeRoutine(machine, memory, routine.snapshotEntry, routine.expected, routine.bitmap, run);
    if (all.wrongCells == 0 && verdict.wrongCells != 0) {
      // The first wrong cell found, of the first phase that shows one.
      all.firstWrongLine = verdict.firstWrongLine;
      all.firstWrongColumn = verdict.firstWrongColumn;
      all.firstWrongShift = verdict.firstWrongShift;
      all.shown = verdict.shown;
      all.expected = verdict.expected;
    }
    all.wrongCells += verdict.wrongCells;
    all.bitmapWrites += verdict.bitmapWrites;
    all.wrongBitmapBytes += verdict.wrongBitmapBytes;
    all.frameWork = std::max(all.frameWork, verdict.frameWork);
  }
  return all;
}
