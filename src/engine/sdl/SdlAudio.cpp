/*
 * Plays tones through SDL's default audio device, opened on the first tone. open() starts the
 * audio subsystem, opens the device with fill as its callback and this object as userdata, builds
 * the synth at the rate obtained, then unpauses. The destructor closes the device before quitting
 * the subsystem.
 */
#include "engine/sdl/SdlAudio.h"

namespace engine {

SdlAudio::~SdlAudio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::playTone(float frequency, float seconds) {
    if (!open()) return;
    // fill reads synth_ on SDL's audio thread, so the device is locked while a tone starts.
    SDL_LockAudioDevice(device_);
    synth_->start(frequency, seconds);
    SDL_UnlockAudioDevice(device_);
}

bool SdlAudio::open() {
    if (device_ != 0) return true;
    // One attempt: a machine without sound stays silent instead of retrying at every tone.
    if (tried_) return false;
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialised_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &SdlAudio::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return false;
    // The synth must exist before unpausing, because fill dereferences synth_. Only the frequency
    // may change, so it uses the rate obtained.
    synth_ = std::make_unique<ToneSynth>(obtained.freq);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::fill(void* self, Uint8* stream, int length) {
    auto* audio = static_cast<SdlAudio*>(self);
    // length counts bytes, and the format stays float, mono. For example, 2048 bytes / 4 gives 512
    // samples.
    audio->synth_->render(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length) / sizeof(float));
}

} // namespace engine
