#pragma once

#include <cstddef>

namespace engine {

// A sine tone as samples, for the audio device's thread. The level ramps up and down over a few
// milliseconds instead of jumping, so a tone starts and stops without a click; a tone started
// while one sounds keeps its phase and only extends the time left.
class ToneSynth {
  public:
    explicit ToneSynth(int sampleRate);

    void start(float frequency, float seconds);
    // Fills `count` mono samples in -1..1; silence once the tone has faded out.
    void render(float* out, std::size_t count);
    bool isSounding() const { return left_ > 0 || level_ > 0.0f; }

    static constexpr float kVolume = 0.3f;
    static constexpr float kRampSeconds = 0.005f;

  private:
    const int sampleRate_;
    double phase_ = 0.0; // in turns, 0..1
    double step_ = 0.0;  // turns per sample
    long left_ = 0;      // samples before the level falls
    float level_ = 0.0f;
    float ramp_ = 0.0f; // level change per sample
};

} // namespace engine
