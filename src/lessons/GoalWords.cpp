/*
 * Gives the English and Japanese wording for goal steps: a sentence saying what should happen, a
 * sentence for staying that way with a {t} mark for the time, the Japanese object and verb, and a
 * short card-like label. wordsFor picks the words by effect. It looks car values up in a fixed
 * table of the card motions and describes any other output value as pins. secondsNumber formats
 * times, and withTime puts a formatted time in place of each {t} mark.
 */
#include "lessons/GoalWords.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace lessons {

namespace {

struct CarEntry {
    int outputs;
    StepWords words;
};

// The paprika cards' motions, in the card set's order.
const std::array<CarEntry, 9>& carTable() {
    // Built once, on first use. Each entry's words run in this order: the English should-sentence,
    // the English stay-sentence with {t}, the Japanese object, the Japanese verb, the Japanese
    // stay-sentence, and then the label pair.
    static const std::array<CarEntry, 9> table = {{
        {33,
         {"The car should go forward",
          "The car should keep going forward for {t}",
          "まえに",
          "すすもう",
          "{t} まえに すすみ つづけよう",
          {"まえに すすむ", "Forward"}}},
        {0,
         {"The car should stop",
          "The car should stay stopped for {t}",
          "くるまを",
          "とめよう",
          "くるまを {t} とめた ままに しよう",
          {"とまる", "Stop"}}},
        {18,
         {"The car should go back",
          "The car should keep going back for {t}",
          "うしろに",
          "さがろう",
          "{t} うしろに さがり つづけよう",
          {"うしろに さがる", "Back"}}},
        {34,
         {"The car should turn left strongly",
          "The car should keep turning left for {t}",
          "ひだりへ つよく",
          "まがろう",
          "{t} ひだりへ まがり つづけよう",
          {"ひだりへ つよく", "Left, strong"}}},
        {32,
         {"The car should turn left",
          "The car should keep turning left for {t}",
          "ひだりへ ふつうに",
          "まがろう",
          "{t} ひだりへ まがり つづけよう",
          {"ひだりへ ふつう", "Left, medium"}}},
        {16,
         {"The car should turn left gently",
          "The car should keep turning left for {t}",
          "ひだりへ よわく",
          "まがろう",
          "{t} ひだりへ まがり つづけよう",
          {"ひだりへ よわく", "Left, gentle"}}},
        {17,
         {"The car should turn right strongly",
          "The car should keep turning right for {t}",
          "みぎへ つよく",
          "まがろう",
          "{t} みぎへ まがり つづけよう",
          {"みぎへ つよく", "Right, strong"}}},
        {1,
         {"The car should turn right",
          "The car should keep turning right for {t}",
          "みぎへ ふつうに",
          "まがろう",
          "{t} みぎへ まがり つづけよう",
          {"みぎへ ふつう", "Right, medium"}}},
        {2,
         {"The car should turn right gently",
          "The car should keep turning right for {t}",
          "みぎへ よわく",
          "まがろう",
          "{t} みぎへ まがり つづけよう",
          {"みぎへ よわく", "Right, gentle"}}},
    }};
    return table;
}

// Bit pin - 1 stands for each pin, so 3 gives {1, 2} and 33 gives {1, 6}; bits above the sixth are
// ignored.
std::vector<int> pinsOn(int outputs) {
    std::vector<int> pins;
    for (int pin = 1; pin <= 6; ++pin)
        if (outputs & (1 << (pin - 1))) pins.push_back(pin);
    return pins;
}

StepWords pinsWords(int outputs) {
    const std::vector<int> on = pinsOn(outputs);
    StepWords w;
    w.enStay = "The pins should stay like this for {t}";
    w.jaStay = "ピンを {t} この ままに しよう";
    // A value of 0 reads as all pins off, and one with all six bits set reads as all on.
    if (on.empty()) {
        w.enShould = "All pins should be off";
        w.jaObject = "ピンを ぜんぶ";
        w.jaVerb = "けそう";
        w.label = {"ピンを ぜんぶ けす", "All pins off"};
        return w;
    }
    if (on.size() == 6) {
        w.enShould = "All pins should be on";
        w.jaObject = "ピンを ぜんぶ";
        w.jaVerb = "つけよう";
        w.label = {"ピンを ぜんぶ つける", "All pins on"};
        return w;
    }
    // en joins the pins with commas and a final "and", list joins them with commas only for the
    // label, and ja joins them with と. For 3 this gives "Pins 1 and 2 should be on, the others
    // off", the label "Pins 1, 2 on" and the Japanese "1ばんと 2ばん".
    std::string en, ja, list;
    for (std::size_t i = 0; i < on.size(); ++i) {
        const std::string n = std::to_string(on[i]);
        en += (i == 0 ? "" : i + 1 == on.size() ? " and " : ", ") + n;
        list += (i == 0 ? "" : ", ") + n;
        ja += (i == 0 ? "" : "と ") + n + "ばん";
    }
    w.enShould = (on.size() == 1 ? "Pin " : "Pins ") + en + " should be on, the others off";
    w.jaObject = ja + "だけ";
    w.jaVerb = "つけよう";
    w.label = {ja + "を つける", (on.size() == 1 ? "Pin " : "Pins ") + list + " on"};
    return w;
}

StepWords servoWords(int pin, int pulse) {
    // The paprika cards: the left servo on pin 3 and the right one on pin 4, at positions 1 to 3.
    static constexpr std::array<int, 3> kLeft = {60, 145, 230};
    static constexpr std::array<int, 3> kRight = {230, 145, 60};
    std::string position = std::to_string(pulse);
    // On pins 3 and 4, a card pulse becomes its position number. The right servo's table is
    // reversed, so 230 is position 1 on pin 4 but position 3 on pin 3. Other pins and pulses keep
    // the raw pulse, so pin 5 at 100 reads "turn to 100".
    if (pin == 3 || pin == 4) {
        const auto& positions = pin == 3 ? kLeft : kRight;
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (positions[i] == pulse) position = std::to_string(i + 1);
    }
    const std::string en = pin == 3   ? "The left servo"
                           : pin == 4 ? "The right servo"
                                      : "The servo on pin " + std::to_string(pin);
    const std::string ja = pin == 3   ? "ひだり さーぼ"
                           : pin == 4 ? "みぎ さーぼ"
                                      : std::to_string(pin) + "ばんの さーぼ";
    const std::string enLabel = pin == 3   ? "Left servo"
                                : pin == 4 ? "Right servo"
                                           : "Servo " + std::to_string(pin) + ":";
    StepWords w;
    w.enShould = en + " should turn to " + position;
    w.enStay = en + " should stay at " + position + " for {t}";
    w.jaObject = ja + "を";
    w.jaVerb = position + "に しよう";
    w.jaStay = ja + "を {t} " + position + "の ままに しよう";
    w.label = {ja + " " + position, enLabel + " " + position};
    return w;
}

} // namespace

// Linear lookup; any value no card sets gives nullopt.
std::optional<StepWords> carWords(int outputs) {
    for (const CarEntry& entry : carTable())
        if (entry.outputs == outputs) return entry.words;
    return std::nullopt;
}

StepWords wordsFor(const GoalStep& step) {
    switch (step.effect) {
    case EffectKind::led:
        if (step.value != 0)
            return {"The LED should go on",           "The LED should stay on for {t}", "LEDを", "つけよう",
                    "LEDを {t} つけた ままに しよう", {"LEDを つける", "LED on"}};
        return {"The LED should go off",          "The LED should stay off for {t}", "LEDを", "けそう",
                "LEDを {t} けした ままに しよう", {"LEDを けす", "LED off"}};
    case EffectKind::beep:
        return {"The buzzer should beep",         "After the beep, wait {t}", "ぶざーを", "ならそう",
                "ぶざーを ならしたら {t} まとう", {"ぶざーを ならす", "Beep"}};
    case EffectKind::car:
        // A car value missing from the table is still described, as pins.
        if (auto words = carWords(step.value)) return *words;
        return pinsWords(step.value);
    case EffectKind::pins:
        return pinsWords(step.value);
    case EffectKind::servo:
        return servoWords(step.pin, step.value);
    }
    // Reached only for a value outside the enum.
    return pinsWords(0);
}

std::string secondsNumber(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::round(seconds * 100) / 100);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

LocalText secondsText(double seconds) {
    const std::string n = secondsNumber(seconds);
    // The English is singular only when the number prints as exactly "1".
    return {n + "びょう", n + (n == "1" ? " second" : " seconds")};
}

std::string withTime(std::string text, const std::string& time) {
    static constexpr std::string_view kMark = "{t}";
    // Every mark is replaced. The search resumes after the inserted time, so a time that itself
    // contains {t} is not expanded again. For example, "After the beep, wait {t}" with "0.5
    // seconds" gives "After the beep, wait 0.5 seconds".
    for (std::size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at + time.size()))
        text.replace(at, kMark.size(), time);
    return text;
}

} // namespace lessons
