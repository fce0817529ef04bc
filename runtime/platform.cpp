// Linux stand-ins for the file dialog and the millisecond tick count.
#include "runtime/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
int64_t FixedTick = -1;
}

uint32_t TickCountMs() {
  if (FixedTick >= 0) return static_cast<uint32_t>(FixedTick);
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // Offset by 16 so that the reading divided by 16 is above 0 even right after boot.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms) + 16u);
}

void SetFixedTick(int64_t ms) { FixedTick = ms; }

void ApplyTickSetting() {
  const char* text = std::getenv("YRNC_TICK_MS");
  if (text == nullptr || *text == '\0') return;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (*end == '\0' && v >= 0 && v <= 0xFFFFFFFFll) SetFixedTick(v);
}

bool PromptForFileName(std::string& name) {
  name.clear();
  std::fputs("Source file: ", stderr);
  std::fflush(stderr);
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') name.push_back(static_cast<char>(c));
  if (!name.empty() && name.back() == '\r') name.pop_back();
  return !name.empty();
}
