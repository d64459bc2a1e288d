#pragma once

#include "lessons/Lesson.h"

#include <string>
#include <vector>

namespace lessons {

// The lesson pack that comes with the app, easiest first: the LED on, on and off, blinking for
// ever and a counted number of times, numbers typed into cards, the buzzer, a rhythm, loops inside
// loops, the output pins, the servos, and the car driving, coming back and turning round. Each is
// for both targets. docs/LESSONS.md lists them.
const std::vector<Lesson>& builtInLessons();

// The built-in lesson with that id, or null.
const Lesson* findBuiltInLesson(const std::string& id);

} // namespace lessons
