#pragma once

#include "piattaforma/valore.h"

// When a cell counts as changed. Two numbers (whole or decimal, truth values excluded) are
// equal when they differ by less than 1e-9; any other two values when their texts
// (come_testo) are equal and both or neither are empty (nothing and the empty text are
// empty). So 5, 5.0 and the text "5" are equal, nothing equals "", and true equals the text
// "True" but not the number 1. Every pending-edit decision uses this one rule.
bool valori_cella_uguali(const Valore& a, const Valore& b);

// The truth of a cell as a tick shows it: nothing, the empty text, false and zero are off;
// any other value, any non-empty text included, is on.
bool cella_vera(const Valore& v);
