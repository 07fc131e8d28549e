// What KELMORN's progress display costs: one UpdateProgress that changes no
// cell, and the bytes a terminal receives during a run of a million
// UpdateProgress and ten thousand ShowZoneNet calls. The terminal is a
// temporary file standing in for it (same renderer, same refresh rule).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "kelmorn/driver.h"
#include "kelmorn/screen.h"

namespace {

struct FakeTerminal {
  FakeTerminal() {
    file = std::tmpfile();
    s.display.output.kind = platform::DisplayOutput::Kind::kFd;
    s.display.output.fd = fileno(file);
    s.display.output.in_fd = -1;  // WaitForEnter ends at once
    kelmorn::OpenScreen(s);
    kelmorn::OpenTitleBar(s, kelmorn::kProgramTitle, kelmorn::kProgramVersion, kelmorn::kTitleNotice);
    kelmorn::OpenWorkWindow(s, 29, 12, 52, 12);
    kelmorn::OpenProgress(s, "Reading C:\\FIDO\\NODELIST.001");
  }
  // Closes every window and the screen; the bytes written from the start.
  uint64_t Finish() {
    if (file == nullptr) return 0;
    kelmorn::CloseProgress(s);
    kelmorn::CloseWorkWindow(s);
    kelmorn::CloseTitleBar(s);
    kelmorn::CloseScreen(s);
    uint64_t bytes = s.display.bytes_written;
    std::fclose(file);
    file = nullptr;
    return bytes;
  }
  ~FakeTerminal() { Finish(); }
  std::FILE* file;
  kelmorn::Screen s;
};

// Counts that all give a bar of 25 cells, as between two bar steps of a scan.
void BM_UpdateProgressNoChange(benchmark::State& state) {
  FakeTerminal terminal;
  kelmorn::UpdateProgress(terminal.s, 500'000, 1'000'000);
  int32_t i = 0;
  for (auto _ : state) {
    kelmorn::UpdateProgress(terminal.s, 500'000 + (i++ & 1023), 1'000'000);
  }
}
BENCHMARK(BM_UpdateProgressNoChange);

// A scan of a million lines with ten thousand zone, region and host lines.
// pause_ms > 0 spreads the run over time (a pause every 10,000 lines), as on
// a slow machine, so that the refresh rule rather than the speed decides.
uint64_t ScanDisplayBytes(int pause_ms, uint64_t* whole_run) {
  uint64_t start = 0, during = 0;
  {  // the run, from OpenScreen to CloseScreen
    FakeTerminal terminal;
    start = terminal.s.display.bytes_written;
    constexpr int32_t kLines = 1'000'000;
    for (int32_t line = 1; line <= kLines; ++line) {
      kelmorn::UpdateProgress(terminal.s, line, kLines);
      if (line % 100 == 0) {
        kelmorn::ShowZoneNet(terminal.s, static_cast<uint8_t>(1 + line / 400'000), static_cast<uint16_t>(line / 100));
      }
      if (pause_ms > 0 && line % 10'000 == 0) usleep(pause_ms * 1000);
    }
    kelmorn::WaitForEnter(terminal.s);  // the refresh before a wait; input is at its end
    during = terminal.s.display.bytes_written - start;
    *whole_run = terminal.Finish();
  }
  return during;
}

void BM_ScanDisplayBytes(benchmark::State& state) {
  uint64_t during = 0, whole = 0;
  for (auto _ : state) during = ScanDisplayBytes(static_cast<int>(state.range(0)), &whole);
  state.counters["progress_bytes"] = static_cast<double>(during);
  state.counters["whole_run_bytes"] = static_cast<double>(whole);
}
BENCHMARK(BM_ScanDisplayBytes)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScanDisplayBytes)->Arg(35)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
