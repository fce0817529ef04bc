// The case groups of a switch statement and their labels.
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/functors.h"
#include "semantics/semantics.h"

namespace {

constexpr Message kSwitchBlockGroupMessages[] = {
    {1, "Missing break at end of case"},
};

constexpr Message kSwitchLabelMessages[] = {
    {1, "Case label must be a constant same type as switch expression"},
    {2, "Colon expected after case label"},
    {3, "Colon expected here"},
};

int SwitchBlockGroupErr(int32_t err) { return ReportMessage(kSwitchBlockGroupMessages, err); }
int SwitchLabelErr(int32_t err) { return ReportMessage(kSwitchLabelMessages, err); }

}  // namespace

// SwitchBlockGroup(in env, in selType, in groups; out newGroups) =
//   SwitchLabel(env, selType; label) chain:=- reach:=1
//   { Statment(-, env, reach, -chain-, -; chain, reach) }
//   !1 reach = 0 newGroups:=cs(groups, label, chain)
//
// Control must not run off the end of a group: its last statement's end is unreachable.
int SwitchBlockGroup(Node* env, Node* selType, Node* groups, Node** newGroups) {
  Rule r("SwitchBlockGroup", SwitchBlockGroupErr, EnvArg(env), TreeArg(selType), TreeArg(groups));
  Node* label = nullptr;
  Node* chain = nullptr;
  int32_t reach = 1;
  const bool ok = SwitchLabel(env, selType, &label) && r.Repeat([&] {
    Node* next = nullptr;
    int32_t nextReach = 0;
    return Statment(nullptr, env, reach, chain, nullptr, &next, &nextReach) && Do([&] {
             chain = next;
             reach = nextReach;
           });
  }) && r.Arm(1) &&
                  reach == 0 &&
                  Do([&] { *newGroups = MakeNode(kCs, nullptr, groups, label, chain); });
  return r.Exit(ok, TreeArg(newGroups));
}

// SwitchLabel(in env, in selType; out label) =
//     "case" !1 ConstExpn(env; tree, type, v) IsScalar(type) Comparable(env, selType, type; common)
//       label:=cn{v}(-) !2 ":"
//   | "default" label:=- !3 ":"
int SwitchLabel(Node* env, Node* selType, Node** label) {
  Rule r("SwitchLabel", SwitchLabelErr, EnvArg(env), TreeArg(selType));
  const bool ok = r.Choice(
      [&] {
        Node* tree = nullptr;
        Node* labelType = nullptr;
        Node* common = nullptr;
        int32_t v = 0;
        return Tok("case") && r.Arm(1) && ConstExpn(env, &tree, &labelType, &v) &&
               IsScalar(labelType) && Comparable(env, selType, labelType, &common) &&
               Do([&] { *label = MakeNode(kCn, MakeIntLeaf(v), nullptr); }) && r.Arm(2) && Tok(":");
      },
      [&] { return Tok("default") && Do([&] { *label = nullptr; }) && r.Arm(3) && Tok(":"); });
  return r.Exit(ok, TreeArg(label));
}
