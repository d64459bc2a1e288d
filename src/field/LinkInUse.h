#pragma once

#include <mutex>

// One transfer at a time reaches the link: a run started while a cancelled one is still in its
// last pause waits for it instead of interleaving characters with it. Never destroyed, as a
// worker may still hold it when the process ends.
inline std::mutex& linkInUse() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
