#pragma once
// The model of the correlation meter: the stereo correlation it shows,
// -1 (antiphase) .. +1 (mono).
//
// Threads: offerValue runs on the analysis thread: it try-locks and keeps
// the old value when a reader holds the lock (never waits). setValue and
// value take the lock.

#include "analysis/AnalysisResults.h"
#include "core/CriticalSectionLock.h"

namespace Analysis {

class CorrelationModel {
 public:
  CorrelationModel();
  ~CorrelationModel();
  CorrelationModel(const CorrelationModel&) = delete;
  CorrelationModel& operator=(const CorrelationModel&) = delete;

  // v limited to -1..+1 (a value that is not finite counts as 0).
  void setValue(float v);
  // The same without waiting: false (value unchanged) while a reader holds
  // the lock.
  bool offerValue(float v);
  // The results' correlation.
  bool handOver(const AnalysisResults& results);
  float value();

  // Held by readers; tests hold it to stand for a busy drawing.
  Core::CriticalSectionLock& lock() { return lock_; }

 private:
  Core::CriticalSectionLock lock_;
  float value_ = 0.5f;
};

}  // namespace Analysis
