#include "engine/sdl/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

ToneSynth::ToneSynth(int sampleRate)
    : sampleRate_(std::max(1, sampleRate)), ramp_(1.0f / (kRampSeconds * static_cast<float>(sampleRate_))) {}

void ToneSynth::start(float frequency, float seconds) {
    if (!(frequency > 0.0f) || !(seconds > 0.0f)) return;
    step_ = static_cast<double>(frequency) / sampleRate_;
    // The fall takes the last ramp of the tone, so the whole tone lasts `seconds`.
    const long samples = std::lround(static_cast<double>(seconds) * sampleRate_);
    const long rampSamples = std::lround(static_cast<double>(kRampSeconds) * sampleRate_);
    left_ = std::max(left_, samples - rampSamples);
}

void ToneSynth::render(float* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (left_ > 0) {
            --left_;
            level_ = std::min(1.0f, level_ + ramp_);
        } else {
            level_ = std::max(0.0f, level_ - ramp_);
        }
        if (level_ <= 0.0f) {
            out[i] = 0.0f;
            phase_ = 0.0; // silent: the next tone starts at a zero crossing
            continue;
        }
        out[i] = kVolume * level_ * static_cast<float>(std::sin(2.0 * std::numbers::pi * phase_));
        phase_ += step_;
        if (phase_ >= 1.0) phase_ -= 1.0;
    }
}

} // namespace engine
