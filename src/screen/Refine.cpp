// Direct-search refinement of a dithered screen (see Refine.h).
//
// Scales, chosen so every sum fits 64 bits: light in 12 bits, the blur's taps
// summing to 64 along each axis (4096 in all), so a blurred light Bs is the
// light times 4096; its sRGB value F(Bs) in 1/16 of a level (a table made
// from kLinearLight, the same on every system). The objective J sums
// (F(Bs) - F(Bo))^2 over the picture's pixels and channels, Bo the blurred
// original. A move is kept only when J, computed exactly over the move's
// window, falls. The pairs a cell tries are ranked by J made linear around
// the current screen: a change d of one pixel's light changes J by about
// (2 d c + d^2 k) / 2^20, c = sum G r S and k = sum G^2 S^2 / 2^20 around it,
// r = F(Bs) - F(Bo) and S the curve's slope at Bs (256ths of F per light step).
#include "screen/Refine.h"

#include "platform/WorkerPool.h"
#include "screen/RefineModel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <limits>
#include <vector>

namespace {

// One tile's view, indexed by region position (the tile's origin at kHalo,
// kHalo), per channel: the blurred screen Bs = Bo + G * (shown - original)
// (Bo the blurred original; held as one sum, as every measure reads it so),
// F(Bo), and r = F(Bs) - F(Bo) (the slope S at Bs is looked up only where
// the ranking needs it).
// Positions outside the picture have inside 0 and count nowhere.
template <int C>
struct TTileState {
  int x0 = 0, y0 = 0;  // the region's origin in the picture (may be negative)
  std::vector<int32_t> bs, fo, r;
  std::vector<uint8_t> inside;
  const TCurve& curve = Curve();
  // Each block's summed error, blocks of the tile.
  int64_t mean[C][kBlocks][kBlocks] = {};
  int64_t& Mean(int c, int rx, int ry) { return mean[c][(ry - kHalo) / kBlock][(rx - kHalo) / kBlock]; }
  int64_t Mean(int c, int rx, int ry) const { return mean[c][(ry - kHalo) / kBlock][(rx - kHalo) / kBlock]; }
  TTileState() : bs(C * kRegion * kRegion), fo(bs.size()), r(bs.size()), inside(kRegion * kRegion) {}
  static size_t At(int c, int rx, int ry) {
    return (size_t(c) * kRegion + size_t(ry)) * kRegion + size_t(rx);
  }
  // J's change at p if Bs there changed by v.
  int64_t Gain(size_t p, int32_t v) const {
    const int64_t after = curve.value[CurveIndex(int64_t(bs[p]) + v)] - fo[p];
    return after * after - int64_t(r[p]) * r[p];
  }
  // After Bs changed at at.
  void Update(size_t at) {
    const int i = CurveIndex(bs[at]);
    r[at] = curve.value[i] - fo[at];
  }
};

template <class Source>
class TRefiner {
 public:
  static constexpr int C = Source::kChannels;

  TRefiner(const Source& source, TWork& work, const TRefineSettings& settings)
      : source_(source),
        work_(work),
        candidates_(std::clamp(settings.candidates, 0, kMaxCandidates)),
        swaps_(settings.swaps),
        avx2_(VectorCode() >= TVectorCode::Avx2) {
    // The entries a cell may show, for the pairs' table.
    bool used[kMaxEntries] = {};
    for (const TEntryPair& p : *work_.pairs) {
      used[p.first] = used[p.second] = true;
    }
    for (int e = 0; e < kMaxEntries; ++e) {
      if (used[e]) {
        members_.push_back(uint8_t(e));
      }
    }
  }

  // The tile at (tx, ty) (in tiles, the grid moved up and left by shift
  // pixels): its state from the screen, one pass over its cells, then one
  // over its pixels' swaps.
  void Tile(int tx, int ty, int shift) {
    TTileState<C>& t = state_;
    const int xa = std::max(0, tx * kTile - shift), xb = std::min(work_.width, (tx + 1) * kTile - shift);
    const int ya = std::max(0, ty * kTile - shift), yb = std::min(work_.height, (ty + 1) * kTile - shift);
    if (xa >= xb || ya >= yb) {
      return;
    }
    t.x0 = tx * kTile - shift - kHalo;
    t.y0 = ty * kTile - shift - kHalo;
    Load(t);
    const int k = work_.cellHeight;
    for (int cy = ya / k; cy < std::min(work_.cellRows, (yb + k - 1) / k); ++cy) {
      for (int cx = xa / 8; cx < xb / 8; ++cx) {
        Cell(t, cx, cy);
      }
    }
    if (swaps_) {
      Swaps(t, xa, xb, ya, yb);
    }
  }

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < work_.width && y < work_.height; }
  uint8_t& Entry(int x, int y) { return work_.entry[size_t(y) * size_t(work_.width) + size_t(x)]; }

  void Load(TTileState<C>& t) {
    const int W = work_.width, H = work_.height;
    // The original (edges repeated) and e = shown - original (0 outside).
    std::vector<int32_t>& o = original_;
    std::vector<int32_t>& e = error_;
    o.resize(size_t(C) * kRegion * kRegion);
    e.resize(o.size());
    for (int ry = 0; ry < kRegion; ++ry) {
      const int y = t.y0 + ry;
      const int cy = std::clamp(y, 0, H - 1);
      for (int rx = 0; rx < kRegion; ++rx) {
        const int x = t.x0 + rx;
        const int cx = std::clamp(x, 0, W - 1);
        const bool inside = Inside(x, y);
        t.inside[size_t(ry) * kRegion + size_t(rx)] = inside;
        const uint8_t entry = inside ? Entry(x, y) : 0;
        for (int c = 0; c < C; ++c) {
          const int32_t light = source_.Light(cx, cy, c);
          o[t.At(c, rx, ry)] = light;
          e[t.At(c, rx, ry)] = inside ? work_.lights.value[entry][c] - light : 0;
        }
      }
    }
    for (int c = 0; c < C; ++c) {
      for (int by = 0; by < kBlocks; ++by) {
        for (int bx = 0; bx < kBlocks; ++bx) {
          int64_t m = 0;
          for (int y = 0; y < kBlock; ++y) {
            for (int x = 0; x < kBlock; ++x) {
              m += e[t.At(c, kHalo + kBlock * bx + x, kHalo + kBlock * by + y)];
            }
          }
          t.mean[c][by][bx] = m;
        }
      }
    }
    // Both blurred over the region less one reach.
    std::vector<int32_t>& tmpO = tmpO_;
    std::vector<int32_t>& tmpE = tmpE_;
    tmpO.assign(o.size(), 0);
    tmpE.assign(o.size(), 0);
    const TCurve& curve = Curve();
    for (int c = 0; c < C; ++c) {
      for (int ry = 0; ry < kRegion; ++ry) {
        for (int rx = kRadius; rx < kRegion - kRadius; ++rx) {
          int32_t so = 0, se = 0;
          for (int i = 0; i < 5; ++i) {
            so += kTaps[i] * o[t.At(c, rx + i - kRadius, ry)];
            se += kTaps[i] * e[t.At(c, rx + i - kRadius, ry)];
          }
          tmpO[t.At(c, rx, ry)] = so;
          tmpE[t.At(c, rx, ry)] = se;
        }
      }
      for (int ry = kRadius; ry < kRegion - kRadius; ++ry) {
        for (int rx = kRadius; rx < kRegion - kRadius; ++rx) {
          int32_t so = 0, se = 0;
          for (int i = 0; i < 5; ++i) {
            so += kTaps[i] * tmpO[t.At(c, rx, ry + i - kRadius)];
            se += kTaps[i] * tmpE[t.At(c, rx, ry + i - kRadius)];
          }
          const size_t at = t.At(c, rx, ry);
          t.bs[at] = so + se;
          t.fo[at] = curve.value[CurveIndex(so)];
          if (t.inside[size_t(ry) * kRegion + size_t(rx)]) {
            t.Update(at);
          } else {
            t.r[at] = 0;
          }
        }
      }
    }
  }

  static constexpr int kWindowWidth = 8 + 2 * kRadius;
  static constexpr int kWindowRows = kMaxCell / 8 + 2 * kRadius;
  // Bs and r over a cell's window (one reach around the cell: all that its
  // pixels' changes reach) and the block sums.
  struct TSnapshot {
    int32_t bs[C][kWindowRows][kWindowWidth];
    int32_t r[C][kWindowRows][kWindowWidth];
    int64_t mean[C][kBlocks][kBlocks];
  };
  static void Save(const TTileState<C>& t, int rx0, int ry0, int rows, TSnapshot& s) {
    for (int ch = 0; ch < C; ++ch) {
      for (int y = 0; y < rows + 2 * kRadius; ++y) {
        const size_t at = t.At(ch, rx0 - kRadius, ry0 - kRadius + y);
        std::copy_n(&t.bs[at], kWindowWidth, s.bs[ch][y]);
        std::copy_n(&t.r[at], kWindowWidth, s.r[ch][y]);
      }
    }
    std::copy_n(&t.mean[0][0][0], C * kBlocks * kBlocks, &s.mean[0][0][0]);
  }
  static void Restore(TTileState<C>& t, int rx0, int ry0, int rows, const TSnapshot& s) {
    for (int ch = 0; ch < C; ++ch) {
      for (int y = 0; y < rows + 2 * kRadius; ++y) {
        const size_t at = t.At(ch, rx0 - kRadius, ry0 - kRadius + y);
        std::copy_n(s.bs[ch][y], kWindowWidth, &t.bs[at]);
        std::copy_n(s.r[ch][y], kWindowWidth, &t.r[at]);
      }
    }
    std::copy_n(&s.mean[0][0][0], C * kBlocks * kBlocks, &t.mean[0][0][0]);
  }

  // r S and S^2 over a cell's window (the cell at region position (rx0,
  // ry0), rows high, and one reach around it), for Gradient.
  struct TSlopes {
    int64_t rs[C][kWindowRows][kWindowWidth];
    int64_t ss[C][kWindowRows][kWindowWidth];
  };
  void Slopes(const TTileState<C>& t, int rx0, int ry0, int rows, TSlopes& s) const {
    for (int ch = 0; ch < C; ++ch) {
      for (int y = 0; y < rows + 2 * kRadius; ++y) {
        const int ry = ry0 - kRadius + y;
        const size_t at = t.At(ch, rx0 - kRadius, ry);
        const uint8_t* inside = &t.inside[size_t(ry) * kRegion + size_t(rx0 - kRadius)];
        for (int x = 0; x < kWindowWidth; ++x) {
          const size_t p = at + size_t(x);
          const int32_t slope = inside[x] ? t.curve.slope[CurveIndex(t.bs[p])] : 0;
          s.rs[ch][y][x] = int64_t(t.r[p] * slope);
          s.ss[ch][y][x] = int64_t(slope) * slope;
        }
      }
    }
  }

  // c and k of the cell's pixel i (its window's slopes s), the block mean's
  // share included.
  void Gradient(const TTileState<C>& t, const TSlopes& s, int i, int rx, int ry, int64_t* c,
                int64_t* k) const {
    const int wx = i % 8, wy = i / 8;
    for (int ch = 0; ch < C; ++ch) {
      int64_t sc = 0, sk = 0;
      for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
          sc += kBlur.tap[dy][dx] * s.rs[ch][wy + dy][wx + dx];
          sk += kBlur.tapSquare[dy][dx] * s.ss[ch][wy + dy][wx + dx];
        }
      }
      c[ch] = sc + (t.Mean(ch, rx, ry) << 20 >> work_.meanShift);
      k[ch] = (sk >> 20) + (int64_t(1) << 20 >> work_.meanShift);
    }
  }

  // J's change if the pixel at (rx, ry) changed its light by d, exactly:
  // the block mean's share and the blurred window's.
  int64_t PixelChange(const TTileState<C>& t, int rx, int ry, const int32_t* d) const {
    return MeanChange(t, rx, ry, d) + WindowChange(t, rx, ry, d);
  }
  int64_t MeanChange(const TTileState<C>& t, int rx, int ry, const int32_t* d) const {
    int64_t total = 0;
    for (int c = 0; c < C; ++c) {
      if (d[c] != 0) {
        const int64_t m = t.Mean(c, rx, ry);
        total += work_.MeanTerm(m + d[c]) - work_.MeanTerm(m);
      }
    }
    return total;
  }
  int64_t WindowChange(const TTileState<C>& t, int rx, int ry, const int32_t* d) const {
    int64_t total = 0;
    for (int c = 0; c < C; ++c) {
      if (d[c] == 0) {
        continue;
      }
      const size_t at = t.At(c, rx - kRadius, ry - kRadius);
      const uint8_t* inside = &t.inside[size_t(ry - kRadius) * kRegion + size_t(rx - kRadius)];
#ifdef VELMORA_AVX2
      if (avx2_) {
        total += WindowGainAvx2(&t.bs[at], &t.fo[at], &t.r[at], inside, d[c], t.curve);
        continue;
      }
#endif
      for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
          if (inside[dy * kRegion + dx]) {
            total += t.Gain(at + size_t(dy * kRegion + dx), d[c] * kBlur.tap[dy][dx]);
          }
        }
      }
    }
    return total;
  }

  // WindowChange for two changes d1 and d2 of one pixel.
  void WindowChanges(const TTileState<C>& t, int rx, int ry, const int32_t* d1, const int32_t* d2,
                     int64_t& change1, int64_t& change2) const {
#ifdef VELMORA_AVX2
    if (avx2_) {
      change1 = change2 = 0;
      for (int c = 0; c < C; ++c) {
        if (d1[c] == 0 && d2[c] == 0) {
          continue;
        }
        const size_t at = t.At(c, rx - kRadius, ry - kRadius);
        const uint8_t* inside = &t.inside[size_t(ry - kRadius) * kRegion + size_t(rx - kRadius)];
        int64_t g1 = 0, g2 = 0;
        WindowGainsAvx2(&t.bs[at], &t.fo[at], &t.r[at], inside, d1[c], d2[c], t.curve, g1, g2);
        change1 += g1;
        change2 += g2;
      }
      return;
    }
#endif
    change1 = WindowChange(t, rx, ry, d1);
    change2 = WindowChange(t, rx, ry, d2);
  }

  // The window shares measured for a cell's pixels, each pixel showing its
  // entry from the cell's start and no pixel within two reaches of it
  // changed (all that the share depends on), so the candidates and the
  // flips after them measure each such change once.
  struct TTrials {
    int64_t gain[kMaxCell][kMaxEntries];
    bool known[kMaxCell][kMaxEntries];
    // The pixels changed from the start, as positions in the cell.
    int changed[kMaxCell];
    int changes = 0;
    bool Clean(int i) const {
      for (int j = 0; j < changes; ++j) {
        const int dx = changed[j] % 8 - i % 8, dy = changed[j] / 8 - i / 8;
        if (dx >= -2 * kRadius && dx <= 2 * kRadius && dy >= -2 * kRadius && dy <= 2 * kRadius) {
          return false;
        }
      }
      return true;
    }
  };

  // The window share of pixel i (at region position rx, ry, showing from)
  // changing to the members a and, unless b is null, b.
  void Trial(TTileState<C>& t, TTrials& trials, int i, int rx, int ry, uint8_t from, uint8_t a,
             int64_t& gainA, const uint8_t* b, int64_t* gainB) const {
    const bool clean = trials.Clean(i);
    const bool knownA = clean && trials.known[i][a];
    const bool knownB = b == nullptr || (clean && trials.known[i][*b]);
    int32_t da[3], db[3];
    Difference(a, from, da);
    if (b != nullptr) {
      Difference(*b, from, db);
    }
    if (!knownA && !knownB) {
      WindowChanges(t, rx, ry, da, db, gainA, *gainB);
    } else {
      gainA = knownA ? trials.gain[i][a] : WindowChange(t, rx, ry, da);
      if (b != nullptr) {
        *gainB = knownB ? trials.gain[i][*b] : WindowChange(t, rx, ry, db);
      }
    }
    if (clean) {
      trials.gain[i][a] = gainA;
      trials.known[i][a] = true;
      if (b != nullptr) {
        trials.gain[i][*b] = *gainB;
        trials.known[i][*b] = true;
      }
    }
  }

  // A pixel's light changed by d: Bs and what follows from it around it.
  void Apply(TTileState<C>& t, int rx, int ry, const int32_t* d) {
    for (int c = 0; c < C; ++c) {
      if (d[c] == 0) {
        continue;
      }
      t.Mean(c, rx, ry) += d[c];
      const size_t at = t.At(c, rx - kRadius, ry - kRadius);
      const uint8_t* inside = &t.inside[size_t(ry - kRadius) * kRegion + size_t(rx - kRadius)];
#ifdef VELMORA_AVX2
      if (avx2_) {
        WindowApplyAvx2(&t.bs[at], &t.fo[at], &t.r[at], inside, d[c], t.curve);
        continue;
      }
#endif
      for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
          const size_t p = at + size_t(dy * kRegion + dx);
          t.bs[p] += d[c] * kBlur.tap[dy][dx];
          if (inside[dy * kRegion + dx]) {
            t.Update(p);
          }
        }
      }
    }
  }

  void Difference(uint8_t to, uint8_t from, int32_t* d) const {
    for (int c = 0; c < C; ++c) {
      d[c] = work_.lights.value[to][c] - work_.lights.value[from][c];
    }
  }

  void Cell(TTileState<C>& t, int cx, int cy) {
    const int k = work_.cellHeight;
    const int px0 = 8 * cx, py0 = cy * k;
    const int rows = std::min(k, work_.height - py0);
    const int n = 8 * rows;
    const int rx0 = px0 - t.x0, ry0 = py0 - t.y0;
    const size_t cellIndex = size_t(cy) * size_t(work_.columns) + size_t(cx);
    uint8_t now[kMaxCell];
    for (int i = 0; i < n; ++i) {
      now[i] = Entry(px0 + i % 8, py0 + i / 8);
    }
    TTrials& trials = trials_;
    std::fill_n(&trials.known[0][0], kMaxCell * kMaxEntries, false);
    bool kept = false;
    if (candidates_ > 0) {
      int64_t grad[kMaxCell][3];
      int64_t kk[kMaxCell][3];
      TSlopes slopes;
      Slopes(t, rx0, ry0, rows, slopes);
      for (int i = 0; i < n; ++i) {
        Gradient(t, slopes, i, rx0 + i % 8, ry0 + i / 8, grad[i], kk[i]);
      }
      // Each member's change for each pixel alone, as J made linear says.
      int64_t alone[kMaxEntries][kMaxCell];
      for (const uint8_t m : members_) {
        for (int i = 0; i < n; ++i) {
          int32_t d[3];
          Difference(m, now[i], d);
          int64_t s = 0;
          for (int c = 0; c < C; ++c) {
            s += 2 * d[c] * grad[i][c] + int64_t(d[c]) * d[c] * kk[i][c];
          }
          alone[m][i] = s;
        }
      }
      // The pairs that look best with every pixel alone, least first.
      TEntryPair ranked[kMaxCandidates];
      int64_t scores[kMaxCandidates];
      int count = 0;
      const TEntryPair current = work_.pair[cellIndex];
      for (const TEntryPair& p : *work_.pairs) {
        if (p.first == current.first && p.second == current.second) {
          continue;  // the flips below try it
        }
        int64_t s = 0;
#ifdef VELMORA_AVX2
        if (avx2_) {
          s = MinSumAvx2(alone[p.first], alone[p.second], n);
        } else
#endif
        {
          for (int i = 0; i < n; ++i) {
            s += std::min(alone[p.first][i], alone[p.second][i]);
          }
        }
        if (count < candidates_ || s < scores[count - 1]) {
          int j = std::min(count, candidates_ - 1);
          for (; j > 0 && s < scores[j - 1]; --j) {
            scores[j] = scores[j - 1];
            ranked[j] = ranked[j - 1];
          }
          scores[j] = s;
          ranked[j] = p;
          count = std::min(count + 1, candidates_);
        }
      }
      // Each candidate's members chosen with the pixels' effect on each
      // other; the best whole change, measured exactly, kept if it lowers J.
      // The tile's state around the cell is kept and put back after each
      // candidate (cheaper than undoing its pixels one by one), the best's
      // kept to be put in place at the end.
      int64_t bestChange = 0;
      int best = -1;
      uint8_t bestNext[kMaxCell];
      TSnapshot start, bestState;
      Save(t, rx0, ry0, rows, start);
      for (int r = 0; r < count; ++r) {
        uint8_t next[kMaxCell];
        const int64_t change = Choose(t, trials, ranked[r], n, rx0, ry0, now, next);
        if (change < bestChange) {
          bestChange = change;
          best = r;
          std::copy_n(next, n, bestNext);
          Save(t, rx0, ry0, rows, bestState);
        }
        Restore(t, rx0, ry0, rows, start);
      }
      if (best >= 0) {
        kept = true;
        const TEntryPair p = ranked[best];
        Restore(t, rx0, ry0, rows, bestState);
        for (int i = 0; i < n; ++i) {
          now[i] = bestNext[i];
          Entry(px0 + i % 8, py0 + i / 8) = now[i];
        }
        if (p.first != work_.pair[cellIndex].first || p.second != work_.pair[cellIndex].second) {
          work_.pair[cellIndex] = p;
          work_.bright[cellIndex] = work_.brightOnly || p.first >= 8 || p.second >= 8;
        }
      }
    }
    // Single flips to the other member.
    const TEntryPair p = work_.pair[cellIndex];
    if (p.first == p.second) {
      return;
    }
    // The shares the candidates measured hold while the cell is as it was.
    trials.changes = 0;
    for (int i = 0; i < n; ++i) {
      const int rx = rx0 + i % 8, ry = ry0 + i / 8;
      const uint8_t other = now[i] == p.first ? p.second : p.first;
      int32_t d[3];
      Difference(other, now[i], d);
      int64_t change = 0;
      if (kept) {
        change = WindowChange(t, rx, ry, d);
      } else {
        Trial(t, trials, i, rx, ry, now[i], other, change, nullptr, nullptr);
      }
      if (change + MeanChange(t, rx, ry, d) < 0) {
        Apply(t, rx, ry, d);
        now[i] = other;
        Entry(px0 + i % 8, py0 + i / 8) = other;
        trials.changed[trials.changes++] = i;
      }
    }
  }

  bool InPair(int x, int y, uint8_t e) const {
    const TEntryPair& p = work_.pair[size_t(y / work_.cellHeight) * size_t(work_.columns) + size_t(x / 8)];
    return p.first == e || p.second == e;
  }

  // Neighbours that trade their entries, where both cells' pairs allow it
  // (moving a dot without the loss a single flip would see first).
  void Swaps(TTileState<C>& t, int xa, int xb, int ya, int yb) {
    static constexpr int kOffsets[][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    for (int y = ya; y < yb; ++y) {
      for (int x = xa; x < xb; ++x) {
        for (const auto& o : kOffsets) {
          const int x2 = x + o[0], y2 = y + o[1];
          if (x2 < xa || x2 >= xb || y2 >= yb) {
            continue;
          }
          const uint8_t a = Entry(x, y), b = Entry(x2, y2);
          if (a == b || !InPair(x, y, b) || !InPair(x2, y2, a)) {
            continue;
          }
          int32_t d[3], back[3];
          Difference(b, a, d);
          for (int c = 0; c < C; ++c) {
            back[c] = -d[c];
          }
          if (TwoChange(t, x - t.x0, y - t.y0, x2 - t.x0, y2 - t.y0, d) < 0) {
            Apply(t, x - t.x0, y - t.y0, d);
            Apply(t, x2 - t.x0, y2 - t.y0, back);
            Entry(x, y) = b;
            Entry(x2, y2) = a;
          }
        }
      }
    }
  }

  // J's change, exactly, if the pixel at region position (ax, ay) changed
  // its light by d and the one at (bx, by) by -d (at most one apart).
  int64_t TwoChange(const TTileState<C>& t, int ax, int ay, int bx, int by, const int32_t* d) const {
    constexpr int kSide = 2 * kRadius + 2;
    const int x0 = std::min(ax, bx) - kRadius, y0 = std::min(ay, by) - kRadius;
    int64_t total = 0;
    for (int c = 0; c < C; ++c) {
      if (d[c] == 0) {
        continue;
      }
      if ((ax - kHalo) / kBlock != (bx - kHalo) / kBlock || (ay - kHalo) / kBlock != (by - kHalo) / kBlock) {
        const int64_t ma = t.Mean(c, ax, ay), mb = t.Mean(c, bx, by);
        total +=
            work_.MeanTerm(ma + d[c]) - work_.MeanTerm(ma) + work_.MeanTerm(mb - d[c]) - work_.MeanTerm(mb);
      }
      alignas(32) int32_t db[kSide][8] = {};
      for (int dy = 0; dy < 5; ++dy) {
        for (int dx = 0; dx < 5; ++dx) {
          db[ay - y0 + dy - kRadius][ax - x0 + dx - kRadius] += d[c] * kBlur.tap[dy][dx];
          db[by - y0 + dy - kRadius][bx - x0 + dx - kRadius] -= d[c] * kBlur.tap[dy][dx];
        }
      }
      const size_t at = t.At(c, x0, y0);
      const uint8_t* inside = &t.inside[size_t(y0) * kRegion + size_t(x0)];
#ifdef VELMORA_AVX2
      if (avx2_) {
        total += PairGainAvx2(&t.bs[at], &t.fo[at], &t.r[at], inside, db, t.curve);
        continue;
      }
#endif
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const int32_t v = db[y][x];
          if (v != 0 && inside[size_t(y) * kRegion + size_t(x)]) {
            total += t.Gain(at + size_t(y) * kRegion + size_t(x), v);
          }
        }
      }
    }
    return total;
  }

  // The members of pair for the cell's pixels (n, 8 a row, from region
  // position (rx0, ry0)), now showing now: one pixel after another, each
  // outside the pair takes the member that lowers J more, each in it flips
  // where that lowers J, measured exactly with the choices before it in
  // place (a second round gains next to nothing: the flips after the move
  // do the same). The tile is left with next in place. Returns J's change
  // from now to next: the sum of the steps' exact changes.
  int64_t Choose(TTileState<C>& t, TTrials& trials, TEntryPair pair, int n, int rx0, int ry0,
                 const uint8_t* now, uint8_t* next) {
    std::copy_n(now, n, next);
    trials.changes = 0;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
      const int rx = rx0 + i % 8, ry = ry0 + i / 8;
      int32_t d[3];
      if (next[i] != pair.first && next[i] != pair.second) {
        int32_t d2[3];
        Difference(pair.first, next[i], d);
        Difference(pair.second, next[i], d2);
        int64_t first = 0, other = 0;
        Trial(t, trials, i, rx, ry, next[i], pair.first, first, &pair.second, &other);
        first += MeanChange(t, rx, ry, d);
        other += MeanChange(t, rx, ry, d2);
        const bool second = other < first;
        total += second ? other : first;
        Apply(t, rx, ry, second ? d2 : d);
        next[i] = second ? pair.second : pair.first;
        trials.changed[trials.changes++] = i;
      } else if (pair.first != pair.second) {
        const uint8_t other = next[i] == pair.first ? pair.second : pair.first;
        Difference(other, next[i], d);
        int64_t change = 0;
        Trial(t, trials, i, rx, ry, next[i], other, change, nullptr, nullptr);
        change += MeanChange(t, rx, ry, d);
        if (change < 0) {
          total += change;
          Apply(t, rx, ry, d);
          next[i] = other;
          trials.changed[trials.changes++] = i;
        }
      }
    }
    return total;
  }

  const Source& source_;
  TWork& work_;
  int candidates_;
  bool swaps_;
  bool avx2_;
  std::vector<uint8_t> members_;
  TTileState<C> state_;
  TTrials trials_;
  std::vector<int32_t> original_, error_, tmpO_, tmpE_;
};

// A rectangle of pixels, ends exclusive.
struct TRect4 {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};
// The tiles of one phase that are refined: tx0..tx1, ty0..ty1 (ends
// exclusive) in that phase's grid, of the phase's parity.
struct TTileSpan {
  int tx0 = 0, tx1 = 0, ty0 = 0, ty1 = 0;
};
inline int PhaseShift(int q) { return q / 4 % 2 == 0 ? 0 : kTile / 2; }

// The tiles each phase refines so that the part's rectangle gets the whole
// refinement's bytes, and the rectangle whose dithering they read. Walked
// from the last phase back: a tile refined reads its own pixels and kHalo
// around them as the phases before left them, so those pixels' tiles are
// refined before it.
std::vector<TTileSpan> PhaseSpans(int width, int height, const TScreenPart& part, int sweeps, TRect4& reach) {
  TRect4 need{std::clamp(part.left, 0, width), part.right < 0 ? width : std::clamp(part.right, 0, width),
              std::clamp(part.top, 0, height), part.bottom < 0 ? height : std::clamp(part.bottom, 0, height)};
  const int phases = 4 * std::max(sweeps, 0);
  std::vector<TTileSpan> spans(static_cast<size_t>(phases));
  for (int q = phases - 1; q >= 0; --q) {
    if (need.x0 >= need.x1 || need.y0 >= need.y1) break;
    const int shift = PhaseShift(q), phase = q % 4;
    const auto span = [shift](int a, int b, int parity, int& t0, int& t1) {
      t0 = (a + shift) / kTile;
      t1 = (b - 1 + shift) / kTile + 1;
      if (t0 % 2 != parity) ++t0;
      if (t1 > t0 && (t1 - 1) % 2 != parity) --t1;
    };
    TTileSpan& s = spans[size_t(q)];
    span(need.x0, need.x1, phase % 2, s.tx0, s.tx1);
    span(need.y0, need.y1, phase / 2, s.ty0, s.ty1);
    if (s.tx0 >= s.tx1 || s.ty0 >= s.ty1) {
      s = {};
      continue;
    }
    need.x0 = std::min(need.x0, std::max(0, s.tx0 * kTile - shift - kHalo));
    need.x1 = std::max(need.x1, std::min(width, s.tx1 * kTile - shift + kHalo));
    need.y0 = std::min(need.y0, std::max(0, s.ty0 * kTile - shift - kHalo));
    need.y1 = std::max(need.y1, std::min(height, s.ty1 * kTile - shift + kHalo));
  }
  reach = need;
  return spans;
}

template <class Source>
void Refine(const Source& source, TWork& work, TWorkerPool* pool, const TRefineSettings& settings,
            const TScreenPart& part) {
  if (work.width == 0 || work.height == 0 || settings.sweeps <= 0) {
    return;
  }
  const int threads = pool != nullptr ? pool->Threads() : 1;
  TRect4 reach;
  const std::vector<TTileSpan> spans = PhaseSpans(work.width, work.height, part, settings.sweeps, reach);
  // One refiner (its buffers) per running part; parts take the tiles of a
  // phase in turn, and tiles of one phase never touch each other's values.
  // Every other sweep moves the tiles' grid by half a tile, so no pixel
  // stays on a tile's edge.
  for (int q = 0; q < int(spans.size()); ++q) {
    const int shift = PhaseShift(q);
    const TTileSpan& span = spans[size_t(q)];
    std::vector<std::array<int, 2>> tiles;
    for (int ty = span.ty0; ty < span.ty1; ty += 2) {
      for (int tx = span.tx0; tx < span.tx1; tx += 2) {
        tiles.push_back({tx, ty});
      }
    }
    const int parts = std::min<int>(int(tiles.size()), threads);
    // Each part takes the next tile not yet taken: a thread the system gives
    // less time to (a busy machine) takes fewer, and no phase waits on it.
    std::atomic<size_t> next{0};
    auto run = [&](int) {
      TRefiner<Source> refiner(source, work, settings);
      for (size_t j = next.fetch_add(1, std::memory_order_relaxed); j < tiles.size() && !part.Stopped();
           j = next.fetch_add(1, std::memory_order_relaxed)) {
        refiner.Tile(tiles[j][0], tiles[j][1], shift);
      }
    };
    if (pool != nullptr && parts > 1) {
      pool->Run(parts, run);
    } else {
      for (int i = 0; i < parts; ++i) {
        run(i);
      }
    }
  }
}

}  // namespace

TScreenPart RefineReach(const TScreen& screen, const TRefineSettings& settings) {
  TRect4 reach;
  PhaseSpans(screen.width, screen.height, screen.part, settings.sweeps, reach);
  TScreenPart part = screen.part;
  part.left = reach.x0;
  part.right = reach.x1;
  part.top = reach.y0;
  part.bottom = reach.y1;
  return part;
}

namespace {
TRefineSettings gSettings;

}  // namespace

const TRefineSettings& RefineSettings() { return gSettings; }
void SetRefineSettings(const TRefineSettings& settings) { gSettings = settings; }

void RefineSpectrumScreen(const TBitmap& colour, TScreen& screen, bool brightOnly, TWorkerPool* pool,
                          const TRefineSettings& settings, const std::vector<TEntryPair>* pairs) {
  // A part reads and writes only the rows of cells its refinement reaches.
  TCellRows rows{0, -1};
  if (!screen.part.Whole()) {
    TScreen reach;
    reach.width = screen.width, reach.height = screen.height, reach.cellHeight = screen.cellHeight;
    reach.part = RefineReach(screen, settings);
    rows = PartCellRows(reach);
  }
  TWork work = ReadScreen(screen, brightOnly, rows, pool);
  if (pairs != nullptr) work.pairs = pairs;
  Refine(TColourSource{colour}, work, pool, settings, screen.part);
  WriteScreen(work, screen, rows, pool);
}
