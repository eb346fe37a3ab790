// Sample statistics of the analog procedures: the mean and spread of a histogram of raw
// ADC codes, with an optional text diagram, and two helpers over plain sample arrays.
//
// Caller pattern of a noise check: count each sample's 16-bit code in 65536 counters, build
// the table of the nonzero counters in ascending code order and call AinStatistics with
// print = bit 0 of `flags`; on a failed check call it once more with the diagram on.
#pragma once

#include "chk/contract.h"

namespace chk {

struct HistogramEntry {
  DWORD value;  // a raw code
  DWORD count;  // samples with that code
};

// Stores the mean through `mean` and returns the sample standard deviation, both in codes.
// With `print` nonzero prints the sample count, mean, deviation and a diagram of 14 lines.
// An empty table gives mean 0 and deviation 0, a single sample deviation 0.
double AinStatistics(TestParams* params, DWORD entries, const HistogramEntry* table, double* mean, int print);

// Sorts ascending, in place, as unsigned values.
void SortSamples(DWORD* values, int count);

// The number of changes to a value other than `key`; values equal to `key` are skipped.
int CountValueChanges(const DWORD* values, int count, DWORD key);

}  // namespace chk
