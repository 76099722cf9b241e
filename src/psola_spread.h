// Where a sound's length change is spent: each output period takes a share
// of its sound's squeeze or stretch by how little its source changes from
// the periods beside it, so that transitions keep their length and the
// steady parts absorb the change.
#pragma once

#include "periods.h"

#include <cstdint>

// Sets the share of every period from `index` on whose samples lie whole in
// `input` (output positions base .. base + available) and whose position is
// at least `done_until`, which moves past them. Within each run of periods
// of one duration factor the shares average 1 over the run's samples, so
// the run's length stays what its factor asks.
void spread_length_change(Periodlist& periods, int index, const int16_t* input, long base, long available,
                          long& done_until);

// How much a period's source differs from the one before it: 0 for the
// same samples, 1 for unrelated ones of the same level.
double period_change(const int16_t* a, int na, const int16_t* b, int nb);

// The shares of one run: `change` per period (from the period before),
// `length` its samples, `factor` the run's duration factor.
// Written into `share`.
void run_shares(const double* change, const int* length, int n, float factor, float* share);
