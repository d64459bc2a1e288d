/*
 * Holds the installed Audio in one file-local pointer that setAudio replaces and getAudio returns.
 */
#include "engine/Audio.h"

namespace engine {

namespace {
Audio* currentAudio = nullptr;
}

void setAudio(Audio* audio) {
    currentAudio = audio;
}

Audio* getAudio() {
    return currentAudio;
}

} // namespace engine
