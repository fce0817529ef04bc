// Output writers: decimal text of ints and the writers of the output file.
#pragma once
#include <cstdint>

extern int OutStream;

const char* IntToText(int32_t n);
void OutStr(const char* text);
int OutInt(int32_t n);
