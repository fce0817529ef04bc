// The start rule: drives one whole compile.
#pragma once

int YRNang();
