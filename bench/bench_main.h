// The entry point of a benchmark program that prints summary lines (ratios
// against its peers) after the benchmarks have run.
#pragma once
#include <benchmark/benchmark.h>

inline int Bench_RunThenSummarise(int argc, char** argv, void (*summary)()) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
