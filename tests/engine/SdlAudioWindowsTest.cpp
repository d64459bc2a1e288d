// SDL's audio in the Windows build: the board on screen beeps through it.
#include "engine/sdl/SdlAudio.h"

#include <SDL.h>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::IsSupersetOf;

// The libraries are built with SDL's Windows audio drivers, and a tone where no device answers
// (as under Wine without a sound card) is silent and costs nothing: the program goes on at once.
TEST(SdlAudioWindows, TheWindowsDriversAreBuiltInAndATonePlaysOrStaysSilentAtOnce) {
    std::vector<std::string> drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        drivers.emplace_back(SDL_GetAudioDriver(i));
    EXPECT_THAT(drivers, IsSupersetOf({"wasapi", "directsound", "winmm"}));

    const auto start = std::chrono::steady_clock::now();
    {
        engine::SdlAudio audio;
        audio.playTone(880.0f, 0.05f);
        audio.playTone(660.0f, 0.05f);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
