#pragma once

#include "lessons/Goal.h"
#include "lessons/LocalText.h"

#include <optional>
#include <string>

namespace lessons {

// How the check talks about a step, in a child's words, the same words as the cards' captions.
// Texts marked "with {t}" hold the mark "{t}" where a time goes.
struct StepWords {
    std::string enShould; // "The LED should go on"
    std::string enStay;   // with {t}: "The LED should stay on for {t}"
    std::string jaObject; // "LEDを": what a count or a time goes after
    std::string jaVerb;   // "つけよう"
    std::string jaStay;   // with {t}: "LEDを {t} つけた ままに しよう"
    LocalText label;      // as a card's caption: "LED on" / "LEDを つける"
};

StepWords wordsFor(const GoalStep& step);
// The car's words for the output pins a paprika card sets; nothing for other values.
std::optional<StepWords> carWords(int outputs);

// "1 second", "0.5 seconds" / "1びょう": to a hundredth, trailing zeros left out.
LocalText secondsText(double seconds);
// "0.5" / "2": the number alone, as secondsText writes it.
std::string secondsNumber(double seconds);
// The text with every "{t}" replaced.
std::string withTime(std::string text, const std::string& time);

} // namespace lessons
