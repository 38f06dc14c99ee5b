#pragma once
// Analog-prototype IIR design: Butterworth, Chebyshev type I and type II
// prototypes (plain and shelving), frequency transformation to the band type,
// bilinear transform and grouping into second-order sections.
//
// A design object is a small value on the designing thread's stack; it keeps
// every pole and zero in fixed arrays, so a design allocates nothing.

#include <cstdint>

struct ComplexValue {
  double re = 0.0;
  double im = 0.0;
  ComplexValue() = default;
  ComplexValue(double r, double i) : re(r), im(i) {}
  // A zero at infinity is stored as +inf + 0j.
  bool isInfinite() const;
};

// e^re * (cos im + j sin im)
ComplexValue ComplexExp(double re, double im);

// Analog low-pass prototype normalised to 1 rad/s.
struct CAnalogPrototype {
  static constexpr int kMaxOrder = 25;  // 12 pairs and a real entry
  static constexpr int kSlots = 13;

  int32_t order = 2;
  int32_t kind = 1;                                 // 1 Butterworth, 2 Chebyshev I, 3 Chebyshev II
  int32_t family = 1;                               // 1 plain low-pass, 2 shelving
  double passbandAttenuation = 3.0102999566398125;  // dB, Chebyshev I ripple
  double stopbandAttenuation = 60.0;                // dB, Chebyshev II depth
  double shelfGain = 0.0;                           // G, dB
  double referenceGain = 0.0;                       // G0, dB (-inf: plain)
  double typeIBandEdgeShare = 0.95;
  double typeIIBandEdgeShare = 0.05;
  int32_t pairs = 1;
  int32_t odd = 0;
  int32_t poleCount = 0;
  int32_t zeroCount = 0;
  ComplexValue zeros[kSlots];
  ComplexValue poles[kSlots];
  bool dirty = true;
};

// Computes the prototype's poles and zeros when it is dirty; clears the flag.
void DesignFilterLayout(CAnalogPrototype& prototype);

class CIIRFilterDesign {
 public:
  enum BandType {
    kFlat = 0,
    kLowPass = 1,
    kHighPass = 2,
    kBandPass = 3,
    kBandStop = 4,
    kLowShelf = 5,
    kHighShelf = 6,
    kBandShelf = 7
  };
  // Digital order bound: prototype order 25, doubled by the band types.
  static constexpr int kMaxPoles = 2 * CAnalogPrototype::kMaxOrder;
  static constexpr int kMaxSections = kMaxPoles / 2;

  CIIRFilterDesign();
  ~CIIRFilterDesign() = default;

  void setSampleRate(double hz);           // taken only above 0
  void setFrequency(double hz);            // also recomputes the band edges
  void setBandwidth(double octaves);       // taken only above 0; band edges follow
  void setGain(double db);                 // gain of the shelving band types
  void setOrder(int32_t order);            // taken only for 1..25
  void setPrototypeKind(int32_t kind);     // 1..3
  void setBandType(int32_t type);          // taken only for 0..7
  void setPassbandAttenuation(double db);  // Chebyshev I ripple, above 0
  void setStopbandAttenuation(double db);  // Chebyshev II depth, above 0

  double sampleRate() const { return sampleRate_; }
  double frequency() const { return frequency_; }
  double bandwidth() const { return bandwidth_; }
  double lowerEdge() const { return lowerEdge_; }
  double upperEdge() const { return upperEdge_; }
  double gain() const { return gain_; }
  int32_t bandType() const { return bandType_; }
  int32_t order() const { return order_; }
  const CAnalogPrototype& prototype() const { return prototype_; }

  // Digital poles and zeros per section count M = order (doubled for
  // band-pass, band-stop and band shelf); each array needs M entries.
  int32_t digitalOrder() const;
  int32_t sectionCount() const { return (digitalOrder() + 1) / 2; }
  void getPolesAndZeros(ComplexValue* poles, ComplexValue* zeros);

  // One entry per section into each array (sectionCount() entries, or just
  // the first entry for the flat cases). Section transfer function:
  // (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
  void getCoefficients(double* b0, double* b1, double* b2, double* a1, double* a2);

 private:
  void updateBandEdges();
  int32_t familyForBandType() const;

  double sampleRate_ = 44100.0;
  double frequency_ = 1000.0;
  double bandwidth_ = 1.0;
  double lowerEdge_ = 0.0;
  double upperEdge_ = 0.0;
  double gain_ = -12.041199826559248;
  int32_t bandType_ = kLowPass;
  int32_t order_ = 2;
  CAnalogPrototype prototype_;
  // Clamped band edges of the last pole/zero computation (band types 3, 4, 7).
  double lastLower_ = 0.0;
  double lastUpper_ = 0.0;
};
