#pragma once

#include "engine/Audio.h"
#include "engine/sdl/ToneSynth.h"

#include <SDL.h>
#include <memory>

namespace engine {

// Tones through SDL's default audio device, opened at the first tone. Where there is no audio
// device the tones are silent; nothing else changes.
class SdlAudio : public Audio {
  public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void playTone(float frequency, float seconds) override;

  private:
    bool open();
    static void fill(void* self, Uint8* stream, int length);

    bool tried_ = false;
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<ToneSynth> synth_;
};

} // namespace engine
