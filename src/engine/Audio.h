#pragma once

namespace engine {

// The sound the engine can make. The SDL backend installs one at start-up; tests install their
// own. Without one, nothing sounds. Main thread only.
class Audio {
  public:
    virtual ~Audio() = default;
    // A sine tone of `frequency` hertz for `seconds`, faded in and out so that it never clicks.
    // A tone asked for while one sounds carries it on for the new length.
    virtual void playTone(float frequency, float seconds) = 0;
};

// The audio in use; not owned. Null until a backend or a test installs one.
void setAudio(Audio* audio);
Audio* getAudio();

} // namespace engine
