/*
 * Plays a signal through one analyser instance in this process and reports in text what the
 * analyser's editor pages show. Measure checks its input, creates the plug-in and streams the
 * whole signal once for each of four pages, with a Session keeping the order: start the page,
 * stream, then read. Level maxima and scope markers are gathered after every block, while spectra,
 * histograms and the remaining readings are taken once when a page's stream has ended. LoadSignal
 * supplies the samples beforehand, and PrintMeasurement formats the filled Measurement afterwards.
 */
#include "tools/measure/Measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "analysis/processor/AnalyserProcessor.h"
#include "analysis/editor_model/WindowlessEditor.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"

namespace ZovMeasure {

namespace {

// Both bounds are inclusive and serve LoadSignal as well as Measure. Measure's error message
// spells the two numbers out as text, so a change here has to be made there too.
constexpr double kMinRate = 1000.0;
constexpr double kMaxRate = 1536000.0;

// Linear search for an exact key match. Empty slots and parameters without a key are passed over,
// and nullptr means that no parameter has the key.
Framework::IPluginParameter* FindParameter(Framework::IPluginBase& plugin, const char* key) {
  for (int32_t i = 0; i < plugin.getParameterCount(); ++i) {
    Framework::IPluginParameter* p = plugin.getParameter(i);
    const char* k = p ? p->getKey() : nullptr;
    if (k && std::strcmp(k, key) == 0) return p;
  }
  return nullptr;
}

// Called once per block, so the readings follow two rules: peak and rmsMax grow through std::max,
// while rmsEnd and overs are overwritten and end up with the values after the last block.
void TakeLevels(Analysis::LevelMeterModel& meter, LevelReading& r) {
  // Attack 0: the hold maximum is the largest chunk peak since the reset.
  r.peak = std::max(r.peak, meter.shown().hold);
  // Only the magnitude of the RMS is used, so a negative value neither loses the comparison for
  // rmsMax nor shows up in rmsEnd.
  const float rms = meter.lastRms();
  r.rmsMax = std::max(r.rmsMax, std::fabs(rms));
  r.rmsEnd = std::fabs(rms);
  r.overs = meter.shown().overCount;
}

// Condenses the histogram to its occupied range and its fullest bin. The low edge comes from the
// first occupied bin and the high edge from the last, which relies on the bins being in rising
// level order. Counts of 0, 3, 5, 5 give 3 bins, from the low edge of the second to the high edge
// of the fourth.
void TakeHistogram(Analysis::LevelMeterModel& meter, LevelReading& r) {
  Analysis::HistogramBin histogram[Analysis::kMeterHistogramBins];
  meter.histogram(histogram);
  r.histogramBins = 0;
  int32_t fullest = 0;
  for (const Analysis::HistogramBin& bin : histogram) {
    if (bin.count <= 0) continue;
    if (r.histogramBins == 0) r.histogramLowDb = bin.lowDb;
    r.histogramHighDb = bin.highDb;
    // The strict comparison lets the lower bin win a tie; with counts 3, 5, 5 the mode is the low
    // edge of the first bin holding 5.
    if (bin.count > fullest) {
      fullest = bin.count;
      r.histogramModeDb = bin.lowDb;
    }
    ++r.histogramBins;
  }
}

// Per-block readings of a stereo meter (after every process call).
void ReadMeter(EditorModel::StereoMeter* meter, LevelReading& a, LevelReading& b) {
  // Without a meter the readings keep the defaults that Measure gave them.
  if (!meter) return;
  TakeLevels(meter->left, a);
  TakeLevels(meter->right, b);
}

void ReadHistograms(EditorModel::StereoMeter* meter, LevelReading& a, LevelReading& b) {
  if (!meter) return;
  TakeHistogram(meter->left, a);
  TakeHistogram(meter->right, b);
}

// Finds the strongest bin between DC and half the sample rate. The band lock is held until return,
// because the magnitudes are read through a pointer into the shared data rather than from a copy.
SpectrumPeak ReadSpectrum(EditorModel::Spectrum* view, double sampleRate) {
  SpectrumPeak peak;
  if (!view) return peak;
  Analysis::SpectrumBandData& data = view->data;
  Core::ScopedLock guard(data.bandLock());
  // An invalid bin layout counts as zero bins, so the result then has an FFT size of 0 and found
  // stays false.
  const int32_t n = data.binLayoutValid() ? data.binCount() : 0;
  peak.fftSize = n;
  if (n < 2) return peak;
  peak.binHz = sampleRate / n;
  // Bin 0 is the fixed DC level; bins above N/2 carry no result. The
  // display's floor stands for no signal.
  const float* bins = data.magnitudes();
  // Starting at the floor with a strict comparison means that a bin lying at the floor is not
  // chosen. If none rises above it, `at` stays -1 and the peak is reported as not found.
  float best = Analysis::kSpectrumFloorDb;
  int32_t at = -1;
  for (int32_t k = 1; k <= n / 2; ++k) {
    if (bins[k] > best) {
      best = bins[k];
      at = k;
    }
  }
  if (at > 0) {
    peak.found = true;
    // The frequency is that of the bin itself, without interpolation, so it is only as fine as
    // binHz. At 48000 Hz and 4096 points a bin is 11.72 Hz wide, and a 1 kHz tone peaking in bin
    // 85 reads 996.1 Hz.
    peak.frequencyHz = at * peak.binHz;
    peak.levelDb = best;
  }
  return peak;
}

// One analyser instance, its editor model and the host side of the block
// loop.
class Session {
 public:
  Session(Framework::IPluginBase* plugin, AnalyserProcessor* processor, WindowlessEditor* editor)
      : plugin_(plugin), processor_(processor), editor_(editor) {}
  // Also runs when setUp fails half way, so the editor is closed and the processor gets its
  // earlier threading setting back on every way out of Measure.
  ~Session() {
    if (editor_) editor_->close();
    if (processor_) processor_->setThreadingEnabled(wasThreaded_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool setUp(double rate, double tempo, bool femaleEss, std::string& error) {
    rate_ = rate;
    tempo_ = tempo;
    // The old setting has to be read before threading is switched off, since the destructor
    // restores it from wasThreaded_.
    wasThreaded_ = processor_->isThreadingEnabled();
    processor_->setThreadingEnabled(false);
    // The window is open while the host prepares, so the system page gets
    // the rate and block size as they are set.
    editor_->open(nullptr);
    plugin_->setSampleRate(rate);
    plugin_->setBlockSize(kHostBlock);
    // As a scope 1000 pixels wide: 5 ms a point at the default 5 s.
    processor_->scopeDisplay().setPointCount(kScopePoints);
    struct Choice {
      const char* key;
      const char* text;
      double normalized;
    };
    // An entry with a text is set through that text and its normalized value is ignored, hence the
    // -1.0. An entry without one uses the normalized value. Just one of the two 'Ess' detectors is
    // switched on, picked by femaleEss.
    const Choice choices[] = {
        {"GlobalMeteringMode", "Histogram", -1.0},  // the histogram is only kept in this mode
        {femaleEss ? "DedazDeEsserFemale" : "DedazDeEsserMale", nullptr, 1.0},
    };
    for (const Choice& c : choices) {
      Framework::IPluginParameter* p = FindParameter(*plugin_, c.key);
      if (!p) {
        error = std::string("the analyser has no parameter ") + c.key;
        return false;
      }
      if (c.text)
        p->setValueFromText(c.text);
      else
        p->setNormalized(c.normalized, 0);
    }
    return true;
  }

  // The block size announced to the plug-in, the size of the buffers in stream and the largest
  // block passed to process. These must agree, and Measure also refuses signals shorter than this.
  static constexpr int32_t kHostBlock = 512;
  static constexpr int32_t kScopePoints = 1000;

  // Selects the page as its button does and starts the signal afresh: a
  // host reset, the over counters and the meters' maxima cleared.
  void startPage(int32_t page) {
    editor_->selectPage(page);
    plugin_->reset();
    editor_->notify(editor_, "kNotifyResetInputVU");
    for (EditorModel::StereoMeter* meter : {editor_->inputMeter.get(), editor_->midSideMeter.get()}) {
      if (!meter) continue;
      meter->left.restartMaxima();
      meter->right.restartMaxima();
    }
    // The marker count restarts along with the plug-in. An 'Ess' section still open at the end of
    // the last page would otherwise hide the start of one at the beginning of the next.
    essOpen_ = false;
    seenIndex_ = 0;
  }

  // Streams the signal in host blocks with a playing transport; `after`
  // runs after each process call.
  template <typename After>
  void stream(const float* left, const float* right, int64_t frames, After after) {
    // The signal is copied into these buffers block by block, so the plug-in works on writable
    // memory and the caller's samples stay unchanged for the next page.
    std::vector<float> inL(kHostBlock), inR(kHostBlock), outL(kHostBlock), outR(kHostBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int64_t at = 0; at < frames; at += kHostBlock) {
      // The last block holds just what is left: 1300 frames go out as 512, 512 and 276.
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(kHostBlock, frames - at));
      std::copy(left + at, left + at + n, inL.begin());
      std::copy(right + at, right + at + n, inR.begin());
      Framework::CProcessContext context(in, 2, out, 2, nullptr, n);
      context.setTempo(tempo_);
      context.playing = 1;
      context.samplePosition = static_cast<double>(at);
      // Seconds times quarter notes per second: at 48000 Hz and 120 bpm, frame 24000 lies at 0.5 s
      // and thus at quarter note 1.0.
      context.ppqPosition = static_cast<double>(at) / rate_ * tempo_ / 60.0;
      plugin_->process(&context);
      after();
    }
  }

  // Ruriz page, after each call: the points the scope provider pushed since
  // the last look. The free-running picture is a ring whose oldest point
  // comes first, so the new points are the last ones of the picture.
  void countMarkers(Measurement& m) {
    const AnalyserProcessor::ScopeFigures figures = processor_->scopeFigures();
    const int32_t points = figures.pointCount;
    // Until the scope has points and its full set of layers there is nothing to read. seenIndex_
    // is left alone, so a later call still counts from the old position.
    if (points < 1 || figures.layerCount < kScopeLayerCount) return;
    const int32_t index = figures.writeIndex;
    m.scopePointMs = figures.samplesPerPoint * 1000.0 / rate_;
    Analysis::IScopeDataProvider& provider = processor_->scopeDisplay();
    // Distance the write index moved, taken around the ring. With 1000 points, going from 998 to 3
    // gives -995, and adding 1000 makes 5 new points. A full turn between two looks would give 0,
    // so fewer than `points` points may arrive per call.
    const int32_t fresh = ((index - seenIndex_) % points + points) % points;
    if (fresh == 0) return;
    const size_t size = 2 * static_cast<size_t>(points);
    // Each point takes two floats, the low value and then the high one. The loop below tests the
    // high value, at the odd index.
    for (std::vector<float>& layer : markerLayers_) layer.resize(size);
    if (!provider.tryLock()) return;  // drawn now: the points are read next time
    for (int32_t l = 0; l < 3; ++l) provider.getLayerData(3 + l, markerLayers_[l].data(), points);
    provider.unlock();
    // Moved on only after the layers have been copied, so a failed tryLock leaves the new points
    // to be counted by the next call.
    seenIndex_ = index;
    const double pointSeconds = m.scopePointMs * 0.001;
    for (int32_t i = points - fresh; i < points; ++i) {
      const size_t high = 2 * static_cast<size_t>(i) + 1;
      if (markerLayers_[0][high] > 0.5f) ++m.transients;
      const bool open = markerLayers_[1][high] > 0.5f;
      // Sections are counted on the change from closed to open, and essOpen_ carries the state
      // across calls so that one spanning several blocks counts once. Gate values 0, 1, 1, 0, 1
      // make two sections, and at 5 ms a point they add 15 ms to essSeconds.
      if (open && !essOpen_) ++m.essSections;
      if (open) m.essSeconds += pointSeconds;
      essOpen_ = open;
      if (markerLayers_[2][high] > 0.5f) m.clipSeconds += pointSeconds;
    }
  }

  void readScope(Measurement& m) {
    Analysis::IScopeDataProvider& provider = processor_->scopeDisplay();
    const AnalyserProcessor::ScopeFigures figures = processor_->scopeFigures();
    m.scopeLayers = figures.layerCount;
    m.scopePoints = figures.pointCount;
    // The processor's own period is the fallback; where a scope view exists, the period it
    // displays replaces it.
    m.syncPeriodMs = processor_->snapshotResults().syncPeriodMs;
    if (EditorModel::ScopeDisplay* view = editor_->scopeView.get()) {
      Core::ScopedLock guard(view->lock);
      m.syncPeriodMs = view->visiblePeriodMs;
    }
    if (m.scopeLayers < 1 || m.scopePoints < 1) return;
    std::vector<float> pairs(2 * static_cast<size_t>(m.scopePoints), 0.0f);
    if (!provider.tryLock()) return;
    provider.getLayerData(0, pairs.data(), m.scopePoints);
    provider.unlock();
    // Set only once the layer has been read, so an early return leaves the default range in place.
    // At least one point exists here, so real values take over from these extreme starting values.
    m.scopeLow = std::numeric_limits<float>::max();
    m.scopeHigh = std::numeric_limits<float>::lowest();
    for (int32_t i = 0; i < m.scopePoints; ++i) {
      m.scopeLow = std::min(m.scopeLow, pairs[2 * static_cast<size_t>(i)]);
      m.scopeHigh = std::max(m.scopeHigh, pairs[2 * static_cast<size_t>(i) + 1]);
    }
  }

  void readStereofield(Measurement& m) {
    m.midSpectrum = ReadSpectrum(editor_->midSpectrumView.get(), rate_);
    m.sideSpectrum = ReadSpectrum(editor_->sideSpectrumView.get(), rate_);
    if (EditorModel::CorrelationMeter* meter = editor_->correlationMeter.get()) m.correlation = meter->model.value();
    if (EditorModel::Goniometer* g = editor_->goniometer.get()) {
      const std::vector<Analysis::GoniometerPoint> points = g->model.points();
      m.goniometerPoints = static_cast<int32_t>(points.size());
      const double w = g->model.halfWidth();
      const double h = g->model.halfHeight();
      // Turns picture coordinates into distances from the centre, as fractions of half the width
      // or height, and keeps the largest of each. With a half width of 100, x = 150 gives a side
      // extent of 0.5; y = 0, the top edge, gives a mid extent of 1.0.
      for (const Analysis::GoniometerPoint& p : points) {
        // Guards the divisions below against a picture without size.
        if (!(w > 0.0 && h > 0.0)) break;
        const double side = std::fabs((p.x - w) / w);
        const double mid = std::fabs((h - p.y) / h);
        m.goniometerSide = std::max(m.goniometerSide, static_cast<float>(side));
        m.goniometerMid = std::max(m.goniometerMid, static_cast<float>(mid));
      }
    }
  }

  void readSystem(Measurement& m) {
    if (EditorModel::SystemInfo* info = editor_->systemInfo.get()) {
      Core::ScopedLock guard(info->lock);
      m.systemSampleRate = info->sampleRate;
      m.systemBlockSize = info->blockSize;
      m.systemTempo = info->tempo;
    }
  }

  WindowlessEditor& editor() { return *editor_; }
  AnalyserProcessor& processor() { return *processor_; }

 private:
  // These three pointers are borrowed: the plug-in and its editor must outlive the session, whose
  // destructor still calls them.
  Framework::IPluginBase* plugin_;
  AnalyserProcessor* processor_;
  WindowlessEditor* editor_;
  double rate_ = 44100.0;
  double tempo_ = 120.0;
  bool wasThreaded_ = true;
  bool essOpen_ = false;
  int32_t seenIndex_ = 0;
  std::vector<float> markerLayers_[3];  // transients, 'Ess' gate, clip flags
};

// Looks up the text of the mode in the processor's latest snapshot. A missing table or a mode
// outside it gives "?" instead of an out-of-range read.
const char* SyncModeName(AnalyserProcessor& processor) {
  int32_t count = 0;
  const char* const* names = OptionTexts(kParamSyncMode, &count);
  const int32_t mode = processor.snapshotResults().syncMode;
  return names && mode >= 0 && mode < count ? names[mode] : "?";
}

}  // namespace

double ToDecibels(double v) { return v > 0.0 ? 20.0 * std::log10(v) : -std::numeric_limits<double>::infinity(); }

// An empty path selects the generated signal, for which `rate` is used and a `seconds` of 0 or
// less means 4 s. For a file the rate comes from the file, `rate` is ignored, and a `seconds` of 0
// or less keeps the full length.
bool LoadSignal(const std::string& path, double seconds, double rate, ZovHost::Channels& audio, double& sampleRate,
                std::string& source, std::string& error) {
  if (path.empty()) {
    const double length = seconds > 0.0 ? seconds : 4.0;
    // The frame limit keeps the conversion to int below in range. Writing the tests as negated
    // conditions also turns away a rate that is not a number.
    if (!(rate >= kMinRate && rate <= kMaxRate) || !(length * rate < 1.0e9)) {
      error = "test signal rate or length out of range";
      return false;
    }
    sampleRate = rate;
    audio = ZovHost::makeTestSignal(2, static_cast<int>(length * rate), rate);
    source = "the test signal (440 Hz left, 1 kHz right, a 3 kHz burst every 0.5 s)";
    return true;
  }
  if (!ZovHost::readAudioFile(path, audio, sampleRate, error)) return false;
  if (seconds > 0.0 && sampleRate > 0.0) {
    const double limit = seconds * sampleRate;
    // Channels are only ever cut, not padded: 0.5 s at 44100 Hz leaves at most 22050 samples, and
    // a shorter channel keeps its length.
    for (std::vector<float>& channel : audio)
      if (static_cast<double>(channel.size()) > limit) channel.resize(static_cast<size_t>(limit));
  }
  source = path + " (" + std::to_string(audio.size()) + (audio.size() == 1 ? " channel)" : " channels)");
  return true;
}

// Each `return false` comes before the first field of `out` is filled, so a failed call leaves a
// default Measurement and the reason in `error`.
bool Measure(const ZovHost::Channels& input, double sampleRate, const Settings& settings, Measurement& out,
             std::string& error) {
  out = Measurement();
  if (input.empty()) {
    error = "the signal has no channels";
    return false;
  }
  if (!(sampleRate >= kMinRate && sampleRate <= kMaxRate)) {
    error = "sample rate out of range (1000 .. 1536000 Hz)";
    return false;
  }
  if (!(settings.tempo > 0.0 && settings.tempo <= 999.0)) {
    error = "tempo out of range (above 0, at most 999 bpm)";
    return false;
  }
  const std::vector<float>& left = input[0];
  // A mono signal is fed to both sides, so its side signal is zero. Channels beyond the second are
  // ignored, and the shorter of the two used sets the length.
  const std::vector<float>& right = input.size() > 1 ? input[1] : input[0];
  const int64_t frames = static_cast<int64_t>(std::min(left.size(), right.size()));

  std::unique_ptr<Framework::IPluginBase> plugin;
  try {
    plugin.reset(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
  } catch (const std::bad_alloc&) {
    error = "out of memory creating the analyser";
    return false;
  }
  // Both casts must succeed, because the readings come from these concrete classes and not from
  // the general plug-in interface.
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  auto* editor = processor ? dynamic_cast<WindowlessEditor*>(processor->getEditor()) : nullptr;
  if (!processor || !editor) {
    error = "the plug-in is not the analyser, or it has no editor";
    return false;
  }

  // Declared after `plugin` and therefore destroyed before it, so the session's destructor still
  // finds the processor and editor alive.
  Session session(plugin.get(), processor, editor);
  if (!session.setUp(sampleRate, settings.tempo, settings.femaleEss, error)) return false;
  if (frames < Session::kHostBlock) {
    error = "the signal is shorter than one host block (512 frames)";
    return false;
  }
  out.sampleRate = sampleRate;
  out.blockSize = Session::kHostBlock;
  out.frames = frames;
  out.tempo = settings.tempo;
  out.femaleEss = settings.femaleEss;
  const float* l = left.data();
  const float* r = right.data();

  // The input meters and their histograms have to be read before the next startPage, which resets
  // the plug-in and clears the meters' maxima.
  session.startPage(kPageRuriz);
  session.stream(l, r, frames, [&] {
    ReadMeter(editor->inputMeter.get(), out.input[0], out.input[1]);
    session.countMarkers(out);
  });
  ReadHistograms(editor->inputMeter.get(), out.input[0], out.input[1]);
  out.syncMode = SyncModeName(*processor);
  session.readScope(out);

  session.startPage(kPageSpectrum);
  session.stream(l, r, frames, [] {});
  out.spectrum = ReadSpectrum(editor->spectrumView.get(), sampleRate);

  session.startPage(kPageStereofield);
  session.stream(l, r, frames, [&] { ReadMeter(editor->midSideMeter.get(), out.mid, out.side); });
  ReadHistograms(editor->midSideMeter.get(), out.mid, out.side);
  session.readStereofield(out);

  session.startPage(kPageSystem);
  session.stream(l, r, frames, [] {});
  session.readSystem(out);

  out.lostFrames = processor->lostFrames();
  return true;
}

namespace {

// Both branches fill at least six characters, which keeps the columns aligned: 1.0 becomes "
// +0.0" and silence "  -inf".
std::string Db(double linear) {
  const double d = ToDecibels(linear);
  char text[32];
  if (std::isinf(d))
    std::snprintf(text, sizeof text, "  -inf");
  else
    std::snprintf(text, sizeof text, "%+6.1f", d);
  return text;
}

// The bin count is tested before the histogram's levels are printed, because TakeHistogram sets
// those levels only when it meets an occupied bin.
void PrintLevels(std::FILE* to, const char* name, const LevelReading& r, bool histogram) {
  std::fprintf(to, "  %-6s peak %s dBFS  RMS max %s, end %s dBFS  overs %d\n", name, Db(r.peak).c_str(),
               Db(r.rmsMax).c_str(), Db(r.rmsEnd).c_str(), r.overs);
  if (!histogram) return;
  if (r.histogramBins == 0)
    std::fprintf(to, "         histogram (last 1 s): empty (below -96 dB)\n");
  else
    std::fprintf(to, "         histogram (last 1 s): %+.0f .. %+.0f dB in %d bins, fullest %+.0f dB\n",
                 static_cast<double>(r.histogramLowDb), static_cast<double>(r.histogramHighDb), r.histogramBins,
                 static_cast<double>(r.histogramModeDb));
}

void PrintSpectrum(std::FILE* to, const char* name, const SpectrumPeak& s) {
  if (!s.found) {
    std::fprintf(to, "  %-6s spectrum: FFT %d points, silent (every bin at the floor)\n", name, s.fftSize);
    return;
  }
  std::fprintf(to, "  %-6s spectrum: FFT %d points (%.2f Hz bins), strongest %.1f Hz at %+.1f dB (held)\n", name,
               s.fftSize, s.binHz, s.frequencyHz, static_cast<double>(s.levelDb));
}

}  // namespace

// Expects a Measurement filled by a successful Measure call, since the seconds per page are found
// by dividing by its sample rate.
void PrintMeasurement(const Measurement& m, const std::string& source, std::FILE* to) {
  std::fprintf(to, "zov-measure: ZOV Azido on %s\n", source.c_str());
  std::fprintf(to, "  %.0f Hz, %.2f s per page, host blocks of %d frames, tempo %.1f bpm, transport playing\n",
               m.sampleRate, static_cast<double>(m.frames) / m.sampleRate, m.blockSize, m.tempo);
  std::fprintf(to, "Ruriz page (input meters, scope)\n");
  PrintLevels(to, "Left", m.input[0], true);
  PrintLevels(to, "Right", m.input[1], true);
  std::fprintf(to, "  scope: sync %s, period %.0f ms, %d layers x %d points, picture %+.3f .. %+.3f\n",
               m.syncMode.c_str(), m.syncPeriodMs, m.scopeLayers, m.scopePoints, static_cast<double>(m.scopeLow),
               static_cast<double>(m.scopeHigh));
  std::fprintf(to, "  markers (%.1f ms points): transients %d, %s 'Ess' sections %d (%.2f s), clip flags %.2f s\n",
               m.scopePointMs, m.transients, m.femaleEss ? "female" : "male", m.essSections, m.essSeconds,
               m.clipSeconds);
  std::fprintf(to, "Spectrum page\n");
  PrintSpectrum(to, "Mid", m.spectrum);
  std::fprintf(to, "Stereofield page (mid/side meters, spectra, correlation, goniometer)\n");
  PrintLevels(to, "Mid", m.mid, true);
  PrintLevels(to, "Side", m.side, true);
  PrintSpectrum(to, "Mid", m.midSpectrum);
  PrintSpectrum(to, "Side", m.sideSpectrum);
  std::fprintf(to, "  correlation %+.2f\n", static_cast<double>(m.correlation));
  std::fprintf(to, "  goniometer: %d points, extent mid %.2f, side %.2f\n", m.goniometerPoints,
               static_cast<double>(m.goniometerMid), static_cast<double>(m.goniometerSide));
  std::fprintf(to, "System page\n");
  std::fprintf(to, "  sample rate %.0f Hz, block size %d, tempo %.1f bpm\n", static_cast<double>(m.systemSampleRate),
               m.systemBlockSize, static_cast<double>(m.systemTempo));
  // Shown only when frames were lost, so a complete run has no such line.
  if (m.lostFrames > 0)
    std::fprintf(to, "  %lld frames were not analysed (analysis stalled)\n", static_cast<long long>(m.lostFrames));
}

}  // namespace ZovMeasure
