/*
 * Prints benchmark results as tab-separated lines and picks the median of repeated timings.
 */
#include "bench/lib/report.h"

#include <algorithm>
#include <cstdio>

namespace tandaro::bench {

void PrintRow(const BenchRow& row) {
  // A baseline of zero or less gives ratio 0 instead of a division.
  const double ratio = row.baseline > 0 ? row.figure / row.baseline : 0;
  std::printf("ROW\t%s\t%.2f\t%.2f\t%s\t%.2f\t%s\n", row.name.c_str(), row.figure, row.baseline,
              row.unit.c_str(), ratio, row.target.c_str());
  std::fflush(stdout);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace tandaro::bench
