// One row of the benchmark table: a figure, its baseline from the same run, their ratio and
// the target. Each benchmark prints its rows with PrintRow; scripts/bench.sh gathers the rows of
// every benchmark into one table.
#pragma once

#include <string>
#include <vector>

namespace tandaro::bench {

struct BenchRow {
  std::string name;      // what was measured
  double figure = 0;     // ours
  double baseline = 0;   // the same work done the plain way, in this run
  std::string unit;      // "req/s", "ms", ...
  bool higherIsBetter = true;
  std::string target;    // e.g. ">=0.80"
};

// Prints "ROW<TAB>name<TAB>figure<TAB>baseline<TAB>unit<TAB>ratio<TAB>target" on its own line.
void PrintRow(const BenchRow& row);

// The middle value of a set of timings (the upper middle for an even count).
double Median(std::vector<double> values);

}  // namespace tandaro::bench
