// The beep's samples: its pitch and length, and no step anywhere that would click.
#include "engine/sdl/ToneSynth.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using engine::ToneSynth;

namespace {

constexpr int kRate = 48000;

struct Shape {
    double soundingSeconds = 0; // from the first sample off zero to the last
    int risingCrossings = 0;
    float largestStep = 0; // between neighbouring samples, silence around the tone included
    float peak = 0;
};

Shape shapeOf(const std::vector<float>& samples) {
    Shape shape;
    long first = -1;
    long last = -1;
    float previous = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float s = samples[i];
        if (s != 0.0f) {
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
        }
        if (previous <= 0.0f && s > 0.0f) ++shape.risingCrossings;
        shape.largestStep = std::max(shape.largestStep, std::fabs(s - previous));
        shape.peak = std::max(shape.peak, std::fabs(s));
        previous = s;
    }
    shape.largestStep = std::max(shape.largestStep, std::fabs(previous)); // and back to silence
    if (first >= 0) shape.soundingSeconds = static_cast<double>(last - first + 1) / kRate;
    return shape;
}

std::vector<float> render(ToneSynth& synth, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    // In the device's small blocks, as the audio thread asks.
    for (std::size_t at = 0; at < samples.size(); at += 512)
        synth.render(samples.data() + at, std::min<std::size_t>(512, samples.size() - at));
    return samples;
}

// The most a sine of this pitch and volume moves from one sample to the next.
float sineStep(float frequency) {
    return ToneSynth::kVolume * static_cast<float>(2 * std::numbers::pi * frequency / kRate) * 1.02f;
}

} // namespace

TEST(ToneSynth, ABeepIsAClean880HertzToneOfATenthOfASecond) {
    ToneSynth synth(kRate);
    std::vector<float> silence = render(synth, 0.05);
    EXPECT_FALSE(synth.isSounding());
    EXPECT_EQ(shapeOf(silence).peak, 0.0f);

    synth.start(880, 0.1f);
    const Shape shape = shapeOf(render(synth, 0.3));
    EXPECT_NEAR(shape.soundingSeconds, 0.1, 0.001);
    EXPECT_NEAR(shape.risingCrossings, 88, 1);
    EXPECT_NEAR(shape.peak, ToneSynth::kVolume, 0.01);
    EXPECT_LE(shape.largestStep, sineStep(880)) << "a jump at the start or the end would click";
    EXPECT_FALSE(synth.isSounding());
}

TEST(ToneSynth, ABeepDuringABeepCarriesTheToneOnWithoutAJump) {
    ToneSynth synth(kRate);
    synth.start(880, 0.1f);
    std::vector<float> samples = render(synth, 0.06);
    synth.start(880, 0.1f);
    const std::vector<float> rest = render(synth, 0.3);
    samples.insert(samples.end(), rest.begin(), rest.end());
    const Shape shape = shapeOf(samples);
    EXPECT_NEAR(shape.soundingSeconds, 0.16, 0.001);
    EXPECT_LE(shape.largestStep, sineStep(880));
}

TEST(ToneSynth, NothingSoundsForAToneOfNoLengthOrPitch) {
    ToneSynth synth(kRate);
    synth.start(880, 0.0f);
    synth.start(0, 0.1f);
    synth.start(-880, 0.1f);
    EXPECT_FALSE(synth.isSounding());
    EXPECT_EQ(shapeOf(render(synth, 0.1)).peak, 0.0f);
}
