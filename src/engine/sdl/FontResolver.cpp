/*
 * Maps font names to faces. resolve keeps a process-wide cache guarded by a mutex, so a name
 * already cached skips lookUp and concurrent callers are served one at a time.
 */
#include "engine/sdl/FontResolver.h"

#include <map>
#include <mutex>

namespace engine {

FontResolver::Face FontResolver::resolve(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, Face> cache;
    const std::lock_guard lock(mutex);
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    Face face = lookUp(name);
    cache.emplace(name, face);
    return face;
}

bool FontResolver::isBoldName(const std::string& name) {
    // Weight hints in the names the system asks for.
    for (const char* hint : {"-W6", "-W7", "-W8", "-W9", "Bold", "bold"}) {
        // Case-sensitive substring match: "Semibold" matches "bold", but "BOLD" matches nothing.
        if (name.find(hint) != std::string::npos) return true;
    }
    return false;
}

} // namespace engine
