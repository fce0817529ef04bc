// Output writers: decimal text of ints and the writers of the output file.
#pragma once
#include <cstdint>

extern int OutStream;

const char* IntToText(int32_t n);
void OutStr(const char* text);
int OutInt(int32_t n);
// A line end of the output file, echoed as a trace line end while tracing.
void OutLineEnd();
// Writes the output file's first line, "Text Floppy Disk Image", and a line end.
void OutHeader();
// Set while a whole compile has its output file open and the start rule has not yet written
// the header line (it reads the source's first token first): a compile that ends before then
// (a refused first token) writes the header ahead of its message, so that the output file of
// every compile starts with it.
extern bool OutHeaderDue;
// OutHeader when it is due.
void DueOutHeader();
