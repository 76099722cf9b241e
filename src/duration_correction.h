// Duration correction: within a run of output periods that share one
// duration factor, each period's factor follows the spectral change between
// it and its predecessor, fitted so that the run keeps its mean factor.
#pragma once

#include "periods.h"
#include "synthstate.h"

#include <cstdint>
#include <vector>

// Correction methods: 0 correlation, 1 and 2 Euclidean distance over the
// previous window's length, 3 Euclidean distance over 20 coefficients.

// The plug-in feature extractor: this system's returns none (empty).
std::vector<float> null_features(const int16_t* samples, int count, int method);
// Euclidean distance over n values; 1 (logged) when either vector is missing.
float euclid_distance(const float* a, const float* b, int n);
// Correlation coefficient over n values; 0.5 (logged) when either is missing.
float correlation(const float* a, const float* b, int n);
// The mean of values[i] raised to x.
float power_mean(const std::vector<float>& values, int n, float x);
// Fits one exponent so that the weights' power mean is r, and rewrites them.
void fit_exponent(std::vector<float>& weights, int n, float r);

// The pass over a unit's `count` new samples before they are synthesised.
void duration_correction(Synthstate& state, const int16_t* fresh, int count, Periodlist& periods, int method);
