// What KELMORN's progress display costs: one UpdateProgress that changes no
// cell, and the bytes a terminal receives during a run of a million
// UpdateProgress and ten thousand ShowZoneNet calls. The terminal is a
// temporary file standing in for it (same renderer, same refresh rule).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "kelmorn/screen.h"

namespace {

struct FakeTerminal {
  FakeTerminal() {
    file = std::tmpfile();
    kelmorn::ResetScreenForTest();
    kelmorn::SetScreenOutputForTest(fileno(file), platform::RenderOptions{}, false);
    kelmorn::OpenScreen();
    kelmorn::OpenTitleBar("Ambrel Nodelist Index Builder", "1.0", kelmorn::kTitleNotice);
    kelmorn::OpenWorkWindow(29, 12, 52, 12);
    kelmorn::OpenProgress("Reading C:\\FIDO\\NODELIST.001");
  }
  // Closes every window and the screen; the bytes written from the start.
  uint64_t Finish() {
    if (file == nullptr) return 0;
    kelmorn::CloseProgress();
    kelmorn::CloseWorkWindow();
    kelmorn::CloseTitleBar();
    kelmorn::CloseScreen();
    uint64_t bytes = kelmorn::ScreenBytesWritten();
    kelmorn::ResetScreenForTest();
    std::fclose(file);
    file = nullptr;
    return bytes;
  }
  ~FakeTerminal() { Finish(); }
  std::FILE* file;
};

// Counts that all give a bar of 25 cells, as between two bar steps of a scan.
void BM_UpdateProgressNoChange(benchmark::State& state) {
  FakeTerminal terminal;
  kelmorn::UpdateProgress(500'000, 1'000'000);
  int32_t i = 0;
  for (auto _ : state) {
    kelmorn::UpdateProgress(500'000 + (i++ & 1023), 1'000'000);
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
    start = kelmorn::ScreenBytesWritten();
    constexpr int32_t kLines = 1'000'000;
    for (int32_t line = 1; line <= kLines; ++line) {
      kelmorn::UpdateProgress(line, kLines);
      if (line % 100 == 0) {
        kelmorn::ShowZoneNet(static_cast<uint8_t>(1 + line / 400'000), static_cast<uint16_t>(line / 100));
      }
      if (pause_ms > 0 && line % 10'000 == 0) usleep(pause_ms * 1000);
    }
    kelmorn::WaitForEnter();  // the refresh before a wait; input is at its end
    during = kelmorn::ScreenBytesWritten() - start;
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
  std::freopen("/dev/null", "r", stdin);  // WaitForEnter ends at once
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
