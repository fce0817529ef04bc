#include "gatesim/compactnet.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gatesim/netbuild.h"
#include "gatesim/netindex.h"
#include "gatesim/simulate.h"

namespace {

// Value codes: bit 0 marks a 0, bit 1 an X, so the OR of a gate's input codes
// tells whether any input is 0 and whether any is X.
constexpr uint8_t kCode0 = 1, kCode1 = 0, kCodeX = 2;
// NAND by the OR of the input codes: any 0 gives 1; else any X gives X; else 0
// (also for a gate without inputs).
constexpr uint8_t kNand[4] = {kCode0, kCode1, kCodeX, kCode1};

// Slots: the two constants, the five fixed nets, then one per entry.
constexpr uint32_t kFixedSlots = 7;
constexpr int kFixedPositions[5] = {PosClkBar, PosClk, PosReset, PosTraced, PosX};
// A pass evaluates every gate when more than one gate in this many changed in
// the step before (finding their readers would cost more).
constexpr size_t kFullPassShare = 4;
constexpr size_t kQuad = 4;

uint8_t Code(int v) { return v == 0 ? kCode0 : v < 0 ? kCodeX : kCode1; }
int Int(uint8_t code) { return code == kCode0 ? 0 : code == kCodeX ? -1 : 1; }

struct MemoryBit {
  uint32_t slot;
  int base;  // memory record base, or 0 when the entry names no memory
  int bit;
};

struct Compact {
  const int* netList = nullptr;  // the NetList this copy was made of
  const int* refused = nullptr;  // the NetList that has no compact copy
  bool fullPass = true;          // the next pass evaluates every gate
  std::vector<int> slotOf;       // NetList position -> slot, -1 when none
  std::vector<int> positionOf;   // slot -> NetList position
  // Two value buffers: after a pass, value holds this step's values and old
  // the step before's; the next pass writes into old and swaps them.
  std::vector<uint8_t> bufferA, bufferB;
  uint8_t* value = nullptr;
  uint8_t* old = nullptr;
  // Inputs: kQuad slots per gate, padded with the constant 1 (which leaves
  // the NAND as it is); a gate with more inputs is marked wide and has them
  // all in inputs, from inputFrom.
  std::vector<uint32_t> quad;
  std::vector<uint64_t> wide;
  std::vector<uint32_t> wideGates;
  std::vector<uint32_t> inputFrom;   // per slot: first input in inputs (wide gates only)
  std::vector<uint32_t> inputs;      // input slots of the wide gates
  std::vector<uint32_t> readerFrom;  // per slot: first reader in readers
  std::vector<uint32_t> readers;     // gate slots reading the slot
  std::vector<MemoryBit> memoryBits;
  // Gates to evaluate in the next pass, one bit per slot; allGates has the
  // bit of every gate.
  std::vector<uint64_t> dirty, allGates;
  std::vector<uint32_t> changed;  // the first changes slots changed in the last pass
  size_t changes = 0;
  size_t gateCount = 0;
};

Compact C;

bool IsSlotPosition(int q) {
  return q >= 0 && q < static_cast<int>(C.slotOf.size()) && C.slotOf[static_cast<size_t>(q)] >= 0;
}

uint32_t SlotOf(int q) { return static_cast<uint32_t>(C.slotOf[static_cast<size_t>(q)]); }

uint8_t MemoryBitCode(const MemoryBit& m) {
  if (m.base == 0) return kCodeX;
  const int* r = Memory + m.base;
  if (r[MrCountdown] >= 1 || r[MrAddress] < 0) return kCodeX;
  int word = Memory[r[MrDataBase] + r[MrAddress]];
  if (word == XWord) return kCodeX;
  return (static_cast<uint32_t>(word) >> (m.bit & 31)) & 1u ? kCode1 : kCode0;
}

// Remembers that the current NetList has no compact copy.
bool Refuse() {
  const int* refused = NetList;
  C = Compact();
  C.refused = refused;
  return false;
}

}  // namespace

bool CompactReady() { return C.netList != nullptr && C.netList == NetList; }

void CompactDrop() { C = Compact(); }

bool CompactCompile() {
  if (NetList != nullptr && C.refused == NetList) return false;
  CompactDrop();
  if (NetList == nullptr || NetSize < kFirstEntry) return false;
  C.slotOf.assign(static_cast<size_t>(NetSize) + 1, -1);
  C.positionOf = {PosZero, PosOne, PosClkBar, PosClk, PosReset, PosTraced, PosX};
  C.slotOf[PosZero] = 0;
  C.slotOf[PosOne] = 1;
  for (int f = 0; f < 5; f++) C.slotOf[static_cast<size_t>(kFixedPositions[f])] = 2 + f;
  // The entries, walked as the gate pass walks them.
  int p = kFirstEntry;
  while (p < NetSize && NetList[p] > 0 && p + NetList[p] <= NetSize) {
    C.slotOf[static_cast<size_t>(p)] = static_cast<int>(C.positionOf.size());
    C.positionOf.push_back(p);
    p += NetList[p];
  }
  size_t slots = C.positionOf.size();
  size_t words = (slots + 63) / 64;
  C.inputFrom.assign(slots + 1, 0);
  C.allGates.assign(words, 0);
  C.wide.assign(words, 0);
  C.quad.assign(slots * kQuad, PosOne);
  std::vector<uint32_t> readerCount(slots + 1, 0);
  for (size_t s = kFixedSlots; s < slots; s++) {
    const int* e = NetList + C.positionOf[s];
    C.inputFrom[s] = static_cast<uint32_t>(C.inputs.size());
    if (e[EntLength] == kMemBitLength && e[EntMemBase] < 0) {
      int b = -e[EntMemBase];
      bool known = b >= kFirstMemBase && b < Memory[0] && Memory[b] > 0;
      C.memoryBits.push_back({static_cast<uint32_t>(s), known ? b : 0, e[EntBit]});
      continue;
    }
    C.allGates[s / 64] |= uint64_t{1} << (s % 64);
    C.gateCount++;
    int n = e[EntLength] - 3;
    if (n > static_cast<int>(kQuad)) {
      C.wide[s / 64] |= uint64_t{1} << (s % 64);
      C.wideGates.push_back(static_cast<uint32_t>(s));
    }
    for (int i = 0; i < n; i++) {
      int q = e[EntInputs + i];
      if (!IsSlotPosition(q)) return Refuse();
      if (i < static_cast<int>(kQuad)) C.quad[s * kQuad + static_cast<size_t>(i)] = SlotOf(q);
      if (n > static_cast<int>(kQuad)) C.inputs.push_back(SlotOf(q));
      readerCount[SlotOf(q)]++;
    }
  }
  C.inputFrom[slots] = static_cast<uint32_t>(C.inputs.size());
  // Every other position the simulator reads must be a net too.
  for (int b = kFirstMemBase; b < Memory[0] && Memory[b] > 0; b += Memory[b] + 1) {
    const int* r = Memory + b;
    for (int i = 0; i < r[MrAbits] + 1 + r[MrWidth]; i++) {
      if (!IsSlotPosition(r[MrInputs + i])) return Refuse();
    }
  }
  for (int i = 0; i < TraceSize; i++) {
    if (TraceList[i] != -1 && !IsSlotPosition(TraceList[i])) return Refuse();
  }
  if (Trate < 0 && !IsSlotPosition(-Trate)) return Refuse();
  // The readers of each slot.
  C.readerFrom.assign(slots + 1, 0);
  for (size_t s = 0; s < slots; s++) C.readerFrom[s + 1] = C.readerFrom[s] + readerCount[s];
  C.readers.assign(C.readerFrom[slots], 0);
  std::vector<uint32_t> fill(C.readerFrom.begin(), C.readerFrom.end() - 1);
  for (size_t s = kFixedSlots; s < slots; s++) {
    const int* e = NetList + C.positionOf[s];
    if (e[EntLength] == kMemBitLength && e[EntMemBase] < 0) continue;
    for (int i = 0; i < e[EntLength] - 3; i++) C.readers[fill[SlotOf(e[EntInputs + i])]++] = static_cast<uint32_t>(s);
  }
  C.bufferA.assign(slots, kCodeX);
  C.bufferB.assign(slots, kCodeX);
  C.value = C.bufferA.data();
  C.old = C.bufferB.data();
  C.dirty.assign(words, 0);
  C.changed.assign(slots + 1, 0);
  C.changes = 0;
  C.netList = NetList;
  return true;
}

void CompactLoad() {
  C.value[0] = C.old[0] = kCode0;
  C.value[1] = C.old[1] = kCode1;
  for (size_t s = 2; s < C.positionOf.size(); s++) {
    int p = C.positionOf[s];
    C.value[s] = Code(NetList[p + (s < kFixedSlots ? 1 : EntCur)]);
    C.old[s] = s < kFixedSlots ? C.value[s] : Code(NetList[p + EntOld]);
  }
  C.changes = 0;
  C.fullPass = true;
}

void CompactStore() {
  for (size_t s = kFixedSlots; s < C.positionOf.size(); s++) {
    int* e = NetList + C.positionOf[s];
    e[EntOld] = Int(C.old[s]);
    e[EntCur] = Int(C.value[s]);
  }
}

void CompactGatePass() {
  uint8_t* value = C.value;
  uint8_t* next = C.old;
  // next gets this step's values: what did not change in the step before is
  // already there; the fixed nets are this step's.
  uint32_t* changed = C.changed.data();
  if (!C.fullPass) {
    for (size_t i = 0; i < C.changes; i++) next[changed[i]] = value[changed[i]];
  }
  uint64_t* dirty = C.dirty.data();
  const size_t words = C.dirty.size();
  if (C.fullPass) std::memcpy(dirty, C.allGates.data(), words * sizeof(uint64_t));
  for (uint32_t f = 0; f < 5; f++) {
    uint32_t s = 2 + f;
    uint8_t v = Code(NetList[kFixedPositions[f] + 1]);
    if (v != value[s] && !C.fullPass) {
      for (uint32_t i = C.readerFrom[s], e = C.readerFrom[s + 1]; i < e; i++) {
        uint32_t g = C.readers[i];
        dirty[g / 64] |= uint64_t{1} << (g % 64);
      }
    }
    value[s] = next[s] = v;
  }
  // The gates, from the previous step's values, then the memory bits.
  const uint32_t* inputFrom = C.inputFrom.data();
  const uint32_t* inputs = C.inputs.data();
  const uint32_t* quad = C.quad.data();
  const uint64_t* wide = C.wide.data();
  const size_t slots = C.positionOf.size();
  size_t changes = 0;
  if (C.fullPass) {
    // Every slot in order (memory bits too; they are set right after), then
    // the gates with more than kQuad inputs again with all their inputs.
    for (size_t s = kFixedSlots; s < slots; s++) {
      const uint32_t* q = quad + s * kQuad;
      next[s] = kNand[value[q[0]] | value[q[1]] | value[q[2]] | value[q[3]]];
    }
    for (uint32_t s : C.wideGates) {
      uint8_t acc = 0;
      for (uint32_t i = inputFrom[s], e = inputFrom[s + 1]; i < e; i++) acc |= value[inputs[i]];
      next[s] = kNand[acc];
    }
    for (const MemoryBit& m : C.memoryBits) next[m.slot] = MemoryBitCode(m);
    for (size_t s = kFixedSlots; s < slots; s++) changes += next[s] != value[s];
  } else {
    // The marked gates in slot order.
    for (size_t w = 0; w < words; w++) {
      uint64_t bits = dirty[w];
      dirty[w] = 0;
      while (bits) {
        uint32_t s = static_cast<uint32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
        bits &= bits - 1;
        uint8_t acc;
        if (wide[w] >> (s % 64) & 1) {
          acc = 0;
          for (uint32_t i = inputFrom[s], e = inputFrom[s + 1]; i < e; i++) acc |= value[inputs[i]];
        } else {
          const uint32_t* q = quad + s * kQuad;
          acc = value[q[0]] | value[q[1]] | value[q[2]] | value[q[3]];
        }
        uint8_t v = kNand[acc];
        next[s] = v;
        changed[changes] = s;
        changes += v != value[s];
      }
    }
    for (const MemoryBit& m : C.memoryBits) {
      uint8_t v = MemoryBitCode(m);
      next[m.slot] = v;
      changed[changes] = m.slot;
      changes += v != value[m.slot];
    }
  }
  // The readers of what changed are the gates of the next pass; when many
  // changed, evaluating every gate costs less than finding them.
  bool wasFull = C.fullPass;
  C.fullPass = changes * kFullPassShare > C.gateCount;
  if (C.fullPass) {
    changes = 0;
  } else if (wasFull) {
    changes = 0;
    for (size_t s = kFixedSlots; s < slots; s++) {
      changed[changes] = static_cast<uint32_t>(s);
      changes += next[s] != value[s];
    }
  }
  C.changes = changes;
  C.old = value;
  C.value = next;
  for (size_t c = 0; c < changes; c++) {
    uint32_t s = changed[c];
    for (uint32_t i = C.readerFrom[s], e = C.readerFrom[s + 1]; i < e; i++) {
      uint32_t g = C.readers[i];
      dirty[g / 64] |= uint64_t{1} << (g % 64);
    }
  }
}

int CompactCurrent(int q) {
  if (q < 2) return q;
  if (q < kFirstEntry) return NetList[q + 1];
  return Int(C.value[SlotOf(q)]);
}

int CompactOld(int q) {
  if (q < 2) return q;
  if (q < kFirstEntry) return NetList[q + 1];
  return Int(C.old[SlotOf(q)]);
}
