// The start rule: one whole compile, from the built-in environment to the text disk image.
//
// The output (".ftx") holds the line "Text Floppy Disk Image", a symbol-listing block per
// function body, the global listing block, then the image bytes in decimal, 16 to a line,
// each after a blank, and a final line end.
#include "codegen/codegen.h"
#include "codegen/image.h"
#include "parser/nodes.h"
#include "parser/parser.h"
#include "rules/frame.h"
#include "runtime/driver.h"
#include "runtime/streams.h"
#include "runtime/symlist.h"
#include "runtime/trace.h"
#include "runtime/treeprint.h"
#include "runtime/writers.h"
#include "scanner/scanner.h"
#include "semantics/semantics.h"

namespace {

constexpr int32_t ImageBytesPerLine = 16;
constexpr int32_t TraceDumpMark = 0xA6;
constexpr int32_t EnvWatchSlot = 9;

constexpr Message kStartMessages[] = {
    {1, "There is no 'void main()'"},
    {2, "Code generation failed"},
};

int YRNangErr(int32_t err) { return ReportMessage(kStartMessages, err); }

// Whether def is `void main()`: a method (fn) whose signature's result type equals the void
// type and that takes no parameters, with its procedure-number node in *number.
bool IsVoidMain(Node* def, Node* voidType, Node** number) {
  Node* signature = nullptr;
  Node* none = nullptr;
  return IsNode(def, kFn) && treepart(def, 92, kXf, &signature) &&
         TreeEq(Slot(signature, 1), voidType) && treepart(signature, 92, -1, &none) &&
         treepart(def, 94, kFn, number);
}

}  // namespace

// YRNang =
//   BuiltinTypes(-; types) BasicInOutSyms(types; env, mainName) DumpTable(env)
//   From(7, env; voidType)  bind -5 ProcCounter fn{1}; open; -1 owner; -2 no(); -6 pool
//   tk(-, -); -4 global counter lc{6}(dl{1}, -)
//   restart the scanner on the source  [ "?" TraceLevel:=2 ]  header line
//   { ImportDeclaration(env, code; code, env) }  [ "?" TraceLevel:=2 0xA6 DumpTable(env) ]
//   line:=LineNo line > 1 line:=line-1
//   { WatchTree(env, 9) TypeDeclaration(-, env, code; code, env) }
//   CopyOver(env, 9, -; program, lineNode, code) [ lineNode not empty Decorate(line, lineNode) ]
//   ShoSyms(env, 0, 1) [ "?" TraceLevel:=2 PrintTree(program) ] [ "!" TraceLevel:=0 ]
//   AllocImage(32768) From(-5, env; counter) [ HEX(w) PutIntger(w, 0x7FF6) ]
//   NewProcNo(nproc, counter)
//   !1 From(mainName, env; main) main is void main() ConstantPool(-1, 2 nproc + 2; cpEnd, pool)
//   !2 ProcTable[0]:=cpEnd-2  word 0:=main's number  20 02 at cpEnd
//      StartupSlots(the global counter's end)  CodeGen FwdJumps DoLibe(; size)  word 0:=size
//   TraceLevel:=0  the image bytes  line end
int YRNang() {
  Rule r("YRNang", YRNangErr);
  Node* types = nullptr;
  Node* env = nullptr;
  Node* voidType = nullptr;
  Node* pool = nullptr;
  Node* code = nullptr;
  Node* program = nullptr;
  Node* lineNode = nullptr;
  Node* counter = nullptr;
  Node* globals = nullptr;  // the global area's location counter, patched in place
  Node* mainDef = nullptr;
  Node* mainNumber = nullptr;
  Node* pending = nullptr;
  int32_t mainName = 0;
  int32_t level = 0;
  int32_t line = 0;
  int32_t nproc = 0;
  int32_t cpEnd = 0;
  int32_t mainNo = 0;
  int32_t start = 0;
  int32_t codeStart = 0;
  int32_t codeEnd = 0;
  int32_t size = 0;
  int32_t end = 0;
  int32_t i = 0;
  const bool ok =
      BuiltinTypes(nullptr, &types) && BasicInOutSyms(types, &env, &mainName) &&
      DumpTable(env) && From(KeyVoid, env, &voidType, &level) &&
      into(KeyProcCounter, env, MakeNode(kFn, MakeIntLeaf(1)), &env) &&
      open(env, &env) && into(KeyOwner, env, nullptr, &env) &&
      into(KeyBreakContext, env, MakeNode(kNo, nullptr), &env) &&
      Do([&] { pool = MakeNode(kTk, nullptr, nullptr, nullptr); }) &&
      into(KeyLiteralPool, env, pool, &env) &&
      into(KeyLocationCounter, env,
           globals = MakeNode(kLc, MakeIntLeaf(FirstGlobalOffset),
                              MakeNode(kDl, MakeIntLeaf(1)), nullptr),
           &env) &&
      Do([] { RestartScanner(); }) &&
      r.Option([&] { return Tok("?") && Do([] { TraceLevel = 2; }); }) && Do([] { OutHeader(); }) &&
      r.Repeat([&] { return ImportDeclaration(env, code, &code, &env) != 0; }) &&
      r.Option([&] {
        return Tok("?") && Do([&] {
                 TraceLevel = 2;
                 PutCh(TraceStream, TraceDumpMark);
                 DumpTable(env);
               });
      }) &&
      Do([&] { line = LineNo; }) && line > 1 && Do([&] { --line; }) && r.Repeat([&] {
        return Do([&] { WatchTree(env, EnvWatchSlot); }) &&
               TypeDeclaration(nullptr, env, code, &code, &env);
      }) &&
      CopyOver(env, 9, nullptr, &program, &lineNode, code) &&
      r.Option([&] { return lineNode != nullptr && Decorate(line, lineNode); }) &&
      ShoSyms(env, 0, 1) && r.Option([&] {
        return Tok("?") && Do([&] {
                 TraceLevel = 2;
                 PrintTree(program, 999, 0);
               });
      }) &&
      r.Option([&] { return Tok("!") && Do([] { TraceLevel = 0; }); }) &&
      AllocImage(ImageCells) && From(KeyProcCounter, env, &counter, &level) && r.Option([&] {
        int32_t window = 0;
        return MatchHEX(&window) && PutScratchWord(window, TraceWindowAddr, &end);
      }) &&
      NewProcNo(&nproc, counter) &&
      // A missing main, or one that returns a value or takes parameters, ends here.
      r.Arm(1) && From(mainName, env, &mainDef, &level) &&
      IsVoidMain(mainDef, voidType, &mainNumber) &&
      ConstantPool(-1, 2 * nproc + 2, &cpEnd, pool) && LeafVal(mainNumber, &mainNo) &&
      r.Arm(2) && PutIntger(cpEnd - 2, ProcTableAddr, &end) && PutIntger(mainNo, SizeWordAddr, &end) &&
      PutConstant(0, cpEnd, &start) && PutBy(2, start, &codeStart) &&
      Do([&] { StartupSlots(LeftmostValue(globals)); }) &&
      CodeGen(codeStart, &codeEnd, &pending, program) && FwdJumps(pending) &&
      DoLibe(codeEnd, &size) && PutIntger(size, SizeWordAddr, &end) && Do([] { TraceLevel = 0; }) &&
      Do([&] { i = 0; }) && r.Repeat([&] {
        return i < size && r.Option([&] {
                 return i % ImageBytesPerLine == 0 && Do([] { OutLineEnd(); });
               }) &&
               i >= 0 && i < ImageSize && Do([&] {
                 OutStr(" ");
                 OutInt(ImageMemory[i]);
                 ++i;
               });
      }) &&
      Do([] { OutLineEnd(); });
  return r.Exit(ok);
}
