// Switch dispatch: the summary of a switch's case groups (default group, count, lowest and
// highest label, label set) and the jump-table entries of its labels. Both walk the pending
// list of the switch's groups; break, continue and return holes are passed over.
#include <cstdint>

#include "codegen/codegen.h"
#include "codegen/pending.h"
#include "rules/frame.h"
#include "runtime/sets.h"
#include "runtime/tree.h"

using pending::Is;
using pending::Part;
using pending::Value;

namespace {

// The summary of a list with no case group.
constexpr int32_t NoLowest = 65536;
constexpr int32_t NoHighest = -65536;

// A hole entry ex, nx or rt: only its rest is read here.
bool IsHole(Node* entry) {
  return Is(entry, kEx) || Is(entry, kNx) || Is(entry, kRt);
}

}  // namespace

// CaseRange(out default, count, min, max, labels; in list) =
//     no(a, b)          the summaries of a and b: a's default first, counts added, the
//                       lower min, the higher max, the union of the label sets
//   | ex(rest, slot)    the summary of rest
//   | nx(rest, slot)    the summary of rest
//   | rt(rest, slot)    the summary of rest
//   | cs{group}(rest, label)
//                       the summary of rest; then a default group (child 2 empty) becomes the
//                       default, a group labelled cn{v} adds v to count, limits and set
//   | empty             no default, count 0, min 65536, max -65536, no labels
int CaseRange(Node** dflt, int32_t* count, int32_t* min, int32_t* max, Node** labels,
              Node* list) {
  Rule r("CaseRange", TreeArg(list));
  const auto summary = [&](Node* rest) { return CaseRange(dflt, count, min, max, labels, rest); };
  const bool ok = r.Choice(
      [&] {
        Node* da = nullptr;
        Node* db = nullptr;
        Node* la = nullptr;
        Node* lb = nullptr;
        int32_t ca = 0, cb = 0, mina = 0, minb = 0, maxa = 0, maxb = 0;
        return Is(list, kNo) &&
               CaseRange(&da, &ca, &mina, &maxa, &la, Part(list, 1)) &&
               CaseRange(&db, &cb, &minb, &maxb, &lb, Part(list, 2)) && Do([&] {
                 *dflt = da != nullptr ? da : db;
                 *count = static_cast<int32_t>(static_cast<uint32_t>(ca) + static_cast<uint32_t>(cb));
                 *min = mina < minb ? mina : minb;
                 *max = maxa > maxb ? maxa : maxb;
               }) &&
               SetUnion(la, lb, labels);
      },
      [&] { return Is(list, kEx) && summary(Part(list, 1)); },
      [&] { return Is(list, kNx) && summary(Part(list, 1)); },
      [&] { return Is(list, kRt) && summary(Part(list, 1)); },
      [&] {
        Node* group = Part(list, 0);
        Node* label = Part(group, 2);
        return Is(list, kCs) && Is(group, kCs) && summary(Part(list, 1)) &&
               r.MarkedChoice(
                   [&] { return label == nullptr && Do([&] { *dflt = group; }); },
                   [&] {
                     const int32_t v = Value(label);
                     return Is(label, kCn) && addset(v, *labels, labels) && Do([&] {
                              if (v < *min) *min = v;
                              if (v > *max) *max = v;
                              *count = static_cast<int32_t>(static_cast<uint32_t>(*count) + 1u);
                            });
                   });
      },
      [&] {
        return list == nullptr && Do([&] {
                 *dflt = nullptr;
                 *count = 0;
                 *min = NoLowest;
                 *max = NoHighest;
                 *labels = nullptr;
               });
      });
  return r.Exit(ok, TreeArg(dflt), IntArg(count), IntArg(min), IntArg(max), TreeArg(labels));
}

// CaseJumps(in table, min, list) =
//     no(a, b)                    a, then b
//   | ex | nx | rt (rest, slot)   rest
//   | cs{group}(rest, label)      rest; then, for a group labelled cn{v}, the table entry of v
//                                 at table + 2 (v - min) becomes a JMP to the group's entry
//   | empty                       nothing
int CaseJumps(int32_t table, int32_t min, Node* list) {
  Rule r("CaseJumps", TreeArg(list), IntArg(table), IntArg(min));
  const bool ok = r.Choice(
      [&] {
        return Is(list, kNo) && CaseJumps(table, min, Part(list, 1)) &&
               CaseJumps(table, min, Part(list, 2));
      },
      [&] { return IsHole(list) && CaseJumps(table, min, Part(list, 1)); },
      [&] {
        Node* group = Part(list, 0);
        Node* label = Part(group, 2);
        return Is(list, kCs) && Is(group, kCs) &&
               CaseJumps(table, min, Part(list, 1)) &&
               r.MarkedChoice([&] { return label == nullptr; },
                              [&] {
                                const uint32_t at = static_cast<uint32_t>(table) +
                                                    2u * (static_cast<uint32_t>(Value(label)) -
                                                          static_cast<uint32_t>(min));
                                return Is(label, kCn) &&
                                       JumpTo(1, static_cast<int32_t>(at), Value(group));
                              });
      },
      [&] { return list == nullptr; });
  return r.Exit(ok);
}
