// What a long step of KELMORN reports while it works, so that it never
// draws itself (the scan, the sort pass): how far it has got, and for the
// nodelist scan the zone and net after each line that shows them. Plain
// function references with a context; an empty one is not called, so a
// test or a benchmark runs the step without a screen. A step that reports
// often tells its advance again only from the count the last report gave
// back: before it, what is shown would not change.
#ifndef KELMORN_PROGRESS_H_
#define KELMORN_PROGRESS_H_

#include <cstdint>
#include <limits>

namespace kelmorn {

struct Progress {
  void* context = nullptr;
  // count out of total done (bytes of the nodelist, records in and out);
  // gives back the count, past this one, from which a report may change
  // what is shown.
  int64_t (*advanced)(void* context, int64_t count, int64_t total) = nullptr;
  void (*zone_net)(void* context, uint8_t zone, uint16_t net) = nullptr;
};

inline int64_t ReportAdvance(const Progress& p, int64_t count, int64_t total) {
  return p.advanced ? p.advanced(p.context, count, total) : std::numeric_limits<int64_t>::max();
}
inline void ReportZoneNet(const Progress& p, uint8_t zone, uint16_t net) {
  if (p.zone_net) p.zone_net(p.context, zone, net);
}

}  // namespace kelmorn

#endif  // KELMORN_PROGRESS_H_
