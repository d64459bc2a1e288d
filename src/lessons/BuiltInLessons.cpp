/*
 * Builds the app's fixed pack of lessons once, and hands it out whole by reference or one lesson
 * at a time by id. Small helpers wrap GoalItem::of and GoalItem::repeat, so each goal reads as a
 * list of LED, buzzer, car, pin and servo steps with their times in seconds. make() pushes the
 * lessons in order. Each lesson has an id, a Japanese and English title and task, a goal, a list
 * of cards, an onRows list (empty in most) and hints as Japanese and English pairs. builtInLessons
 * keeps the pack in a function-local static, and findBuiltInLesson searches it, so the pointers it
 * returns stay valid for the rest of the program.
 */
#include "lessons/BuiltInLessons.h"

#include "lessons/LessonCards.h"
#include "lessons/StoredField.h"

namespace lessons {

namespace {

using namespace cards;

// An LED step: `on` becomes the value (1 on, 0 off), pin stays 0, and the time keeps the default
// tolerance. atLeast makes the time a least time, which is how the first lesson says "leave it
// on".
GoalItem led(int on, std::optional<double> seconds = {}, bool atLeast = false) {
    return GoalItem::of({EffectKind::led, 0, on, {seconds, Timing::kDefaultTolerance, atLeast}});
}

// A buzzer step whose value stays 0, since the checker never reads a beep's value; the time is the
// gap to the next step.
GoalItem beep(std::optional<double> seconds) {
    return GoalItem::of({EffectKind::beep, 0, 0, {seconds}});
}

// A car step: outputs is the pin bit pattern after the step, as Goal.h lists it, so 33 is forward
// and 0 is stop. The checker refuses any value missing from the car wording table.
GoalItem car(int outputs, std::optional<double> seconds = {}) {
    return GoalItem::of({EffectKind::car, 0, outputs, {seconds}});
}

// The same bit pattern as car, but worded as pin numbers, so pins(3) means pins 1 and 2 on.
GoalItem pins(int outputs, std::optional<double> seconds = {}) {
    return GoalItem::of({EffectKind::pins, 0, outputs, {seconds}});
}

// The pulse is in 10 µs units; pin 3 is the left paprika servo and pin 4 the right one.
GoalItem servo(int pin, int pulse, std::optional<double> seconds = {}) {
    return GoalItem::of({EffectKind::servo, pin, pulse, {seconds}});
}

// An exact repeat: least and most are both n, so under nothingMore an extra pass does not meet the
// goal.
GoalItem times(int n, std::vector<GoalItem> body) {
    return GoalItem::repeat(std::move(body), n, n);
}

// A repeat with no most. The checker accepts it only as the goal's last top-level item, and walks
// its body twice during the change check.
GoalItem orMore(int n, std::vector<GoalItem> body) {
    return GoalItem::repeat(std::move(body), n, std::nullopt);
}

// Every built-in goal ends with GoalEnd::nothingMore, so what comes after the last step is watched
// too.
Goal goal(std::vector<GoalItem> items) {
    return Goal{std::move(items), GoalEnd::nothingMore};
}

std::vector<Lesson> make() {
    std::vector<Lesson> pack;

    // light-on: a single LED step of 3 s or more, so an LED switched on and left on meets it;
    // goalSeconds gives 3.
    pack.push_back({"light-on",
                    {"LEDを つけよう", "Light the LED"},
                    {"LEDを つけて、つけた ままに しよう。", "Make the LED light up, and leave it on."},
                    goal({led(1, 3.0, true)}),
                    {kLedOn, kLedOff, kWait1},
                    {},
                    {{"「あかりを つける」の カードを さがそう。", "Find the \"LED on\" card."},
                     {"その カードを 1ばんの ぎょうに おこう。", "Put it on row 1."},
                     {"「あかりを けす」は いらないよ。", "You don't need \"LED off\" this time."}}});

    // on-then-off: LED on for 1 s, then off, 1 s in all. Unlike light-on, this lesson passes a
    // one-row onRows list holding kLedOn.
    pack.push_back(
        {"on-then-off",
         {"つけて、けす", "On, then off"},
         {"LEDを つけて、1びょう たったら けそう。", "Turn the LED on, and turn it off after 1 second."},
         goal({led(1, 1.0), led(0)}),
         {kLedOn, kLedOff, kWait1, kWait3},
         onRows({{kLedOn}}),
         {{"つけて すぐ けすと、めに みえないよ。",
           "If the LED goes off right after it goes on, you can't see it."},
          {"あいだに 「1びょう まつ」を いれよう。", "Put \"Wait 1 sec\" in between."}}});

    // blink: the on/off pair repeated 3 or more times. goalSeconds counts the least number of
    // passes, 3 × (1 + 1) = 6 s. The change check walks the body twice, so "off" followed by "on"
    // at the seam is checked as well.
    pack.push_back({"blink",
                    {"ずっと てんめつ", "Blink forever"},
                    {"LEDを 1びょう つけて 1びょう けす。これを ずっと くりかえそう。",
                     "Turn the LED on for 1 second and off for 1 second, again and again, forever."},
                    goal({orMore(3, {led(1, 1.0), led(0, 1.0)})}),
                    {kLedOn, kLedOff, kWait1, kForever, kForeverEnd},
                    {},
                    {{"まず 1かいぶん ならべよう: つける、まつ、けす、まつ。",
                      "First lay out one blink: on, wait, off, wait."},
                     {"それを 「ずっと くりかえす」と 「くりかえし おわり」で はさもう。",
                      "Then put \"Repeat forever\" above it and \"End of repeat\" below it."},
                     {"けした あとも まとう。すぐ また つくと、ずっと ついて みえるよ。",
                      "Wait after \"LED off\" too, or the LED seems to stay on."}}});

    // blink-three: the same pair exactly 3 times, 6 s. With nothingMore, a fourth blink does not
    // meet the goal.
    pack.push_back({"blink-three",
                    {"3かい てんめつ", "Blink three times"},
                    {"LEDを 3かい だけ てんめつ させよう。1びょう つけて、1びょう けす。",
                     "Blink the LED exactly 3 times: on for 1 second, off for 1 second."},
                    goal({times(3, {led(1, 1.0), led(0, 1.0)})}),
                    {kLedOn, kLedOff, kWait1, kRepeat3, kRepeat3End},
                    {},
                    {{"「3かい くりかえす」は、「くりかえし おわり」までを 3かい するよ。",
                      "\"Repeat 3 times\" runs the cards down to its \"End of repeat\" 3 times."},
                     {"1かいぶんの てんめつを その あいだに いれよう。", "Put one blink in between."}}});

    // quick-five: 5 × (0.5 + 0.5) = 5 s, made with the wait card that takes a typed number.
    pack.push_back({"quick-five",
                    {"はやく 5かい", "Five quick blinks"},
                    {"LEDを 5かい はやく てんめつ させよう。0.5びょう つけて、0.5びょう けす。",
                     "Blink the LED 5 times, quickly: on for 0.5 seconds, off for 0.5 seconds."},
                    goal({times(5, {led(1, 0.5), led(0, 0.5)})}),
                    {kLedOn, kLedOff, kWaitAny, kRepeat5, kRepeat5End},
                    {},
                    {{"「?びょう まつ」の カードは、すうじを いれて つかうよ。",
                      "The \"Wait ? sec\" card waits as long as the number you type on it."},
                     {"0.5 と いれると、1びょうの はんぶん まつよ。", "Type 0.5 to wait half a second."}}});

    // ten-blinks: 10 × (0.2 + 0.2) = 4 s. The 0.1 tolerance of 0.2 s is only 0.02 s, so
    // kTimeSlack's 0.05 s is the margin that applies here.
    pack.push_back(
        {"ten-blinks",
         {"10かい てんめつ", "Ten blinks"},
         {"LEDを 10かい てんめつ させよう。0.2びょう つけて、0.2びょう けす。",
          "Blink the LED 10 times: on for 0.2 seconds, off for 0.2 seconds."},
         goal({times(10, {led(1, 0.2), led(0, 0.2)})}),
         {kLedOn, kLedOff, kWaitAny, kRepeatAny, kRepeatAnyEnd},
         {},
         {{"「?かい くりかえす」にも すうじを いれられるよ。", "You can type a number on \"? times\" too."},
          {"そこに 10、まつ カードには 0.2 と いれよう。", "Type 10 on it, and 0.2 on the wait cards."}}});

    // beep-three: 3 beeps 0.5 s apart, 1.5 s in all. Back-to-back beeps pass the change check
    // because the buzzer channel is exempt from it.
    pack.push_back({"beep-three",
                    {"ぶざーを 3かい", "Beep three times"},
                    {"ぶざーを 0.5びょう ごとに 3かい ならそう。", "Beep 3 times, half a second apart."},
                    goal({times(3, {beep(0.5)})}),
                    {kBeep, kWaitAny, kRepeat3, kRepeat3End},
                    {},
                    {{"ならした あと またないと、1かいに きこえるよ。",
                      "Without a wait after each beep, they sound like one."},
                     {"「ぶざーを ならす」と 「?びょう まつ」を 3かい くりかえそう。",
                      "Repeat \"Beep\" and \"Wait ? sec\" 3 times."}}});

    // rhythm: each pass is 0.5 + 0.5 + 1.5 = 2.5 s and the least count is 2, so goalSeconds is 5
    // s. The three beeps are written out in the goal, yet a hint lets the program make them with
    // an inner repeat of 3.
    pack.push_back(
        {"rhythm",
         {"ぶざーの リズム", "A beep rhythm"},
         {"ピッ、ピッ、ピッ、 そして すこし やすむ。この リズムを ずっと ならそう。",
          "Beep, beep, beep, then a longer rest: play this rhythm forever."},
         goal({orMore(2, {beep(0.5), beep(0.5), beep(1.5)})}),
         {kBeep, kWaitAny, kWait1, kRepeat3, kRepeat3End, kForever, kForeverEnd},
         {},
         {{"ピッの あいだは 0.5びょう、さいごの やすみは 1.5びょう だよ。",
           "Beeps are 0.5 seconds apart; the rest after the third is 1.5 seconds."},
          {"ぜんぶ 「ずっと くりかえす」の なかに ならべよう。", "Put it all inside \"Repeat forever\"."},
          {"なかで 「3かい くりかえす」を つかっても いいよ。",
           "You may use \"Repeat 3 times\" inside it too."}}});

    // loops-in-loops: repeats nested two deep. The first LED step has no time, so any gap before
    // the beeps is accepted. One pass is 3 × 0.5 + 1 = 2.5 s, 7.5 s over 3 passes. The second walk
    // meets LED off followed by LED on, which is a real change.
    pack.push_back(
        {"loops-in-loops",
         {"くりかえしの なかに くりかえし", "Loops in loops"},
         {"LEDを つけて ぶざーを 3かい ならし、LEDを けして 1びょう まつ。これを 3かい しよう。",
          "Turn the LED on, beep 3 times, turn the LED off and wait 1 second. Do all that 3 times."},
         goal({times(3, {led(1), times(3, {beep(0.5)}), led(0, 1.0)})}),
         {kLedOn, kLedOff, kWait1, kBeep, kWaitAny, kRepeat3, kRepeat3End},
         {},
         {{"ぶざーの 3かいは、なかの 「3かい くりかえす」で。",
           "Make the 3 beeps with an inner \"Repeat 3 times\"."},
          {"そとの 「3かい くりかえす」で ぜんぶを つつもう。",
           "Then wrap everything in an outer \"Repeat 3 times\"."},
          {"くりかえし ひとつに 「くりかえし おわり」が ひとつ いるよ。",
           "Each repeat needs its own \"End of repeat\"."}}});

    // pins: 1 is pin 1 alone, 3 is pins 1 and 2, and 0 is all off. The last step switches two pins
    // at once; two off cards placed back to back meet it as one moment within kInstant.
    pack.push_back(
        {"pins",
         {"ピンを つけよう", "Switch the pins"},
         {"1ばんを つけて、1びょう たったら 2ばんも つけよう。また 1びょう たったら りょうほう けそう。",
          "Switch pin 1 on, 1 second later pin 2 as well, and 1 second later both off."},
         goal({pins(1, 1.0), pins(3, 1.0), pins(0)}),
         {pinOn(1), pinOff(1), pinOn(2), pinOff(2), kWait1},
         {},
         {{"「1ばんを つける」の あと 1びょう まって 「2ばんを つける」。",
           "\"Pin 1 on\", wait 1 second, then \"Pin 2 on\"."},
          {"けす カードを 2まい つづけて おけば、いっしょに きえるよ。",
           "Two \"off\" cards one after the other switch both off together."}}});

    // servo: pin 3 at 60 and then at 230, which servoWords names left servo positions 1 and 3.
    pack.push_back({"servo",
                    {"さーぼを うごかそう", "Move a servo"},
                    {"ひだり さーぼを 1に して、1びょう たったら 3に しよう。",
                     "Turn the left servo to 1, and after 1 second to 3."},
                    goal({servo(3, 60, 1.0), servo(3, 230)}),
                    {kLeftServo1, kLeftServo2, kLeftServo3, kRightServo1, kRightServo2, kRightServo3, kWait1},
                    {},
                    {{"「ひだり さーぼ 1」から はじめよう。", "Start with \"Left servo 1\"."},
                     {"1びょう まって、「ひだり さーぼ 3」。", "Wait 1 second, then \"Left servo 3\"."}}});

    // both-servos: pin 4's pulses are mirrored, so 230 is the right servo's position 1 and 60 its
    // position 3. The 0.0 times make each left move and right move one moment, shown as "at once".
    // Each pass is 2 s, 4 s over the least 2 passes.
    pack.push_back(
        {"both-servos",
         {"りょうほうの さーぼ", "Both servos"},
         {"りょうほうの さーぼを 1に して 1びょう、3に して 1びょう。これを ずっと くりかえそう。",
          "Turn both servos to 1 for 1 second, then both to 3 for 1 second, forever."},
         goal({orMore(2, {servo(3, 60, 0.0), servo(4, 230, 1.0), servo(3, 230, 0.0), servo(4, 60, 1.0)})}),
         {kLeftServo1, kLeftServo2, kLeftServo3, kRightServo1, kRightServo2, kRightServo3, kWait1, kForever,
          kForeverEnd},
         {},
         {{"「ひだり さーぼ 1」と 「みぎ さーぼ 1」を つづけて おくと、いっしょに うごくよ。",
           "\"Left servo 1\" and \"Right servo 1\" one after the other move together."},
          {"1びょう まってから りょうほう 3に。そして また まとう。",
           "Wait 1 second, then both to 3, and wait again."},
          {"ぜんぶ 「ずっと くりかえす」の なかに いれよう。", "Put it all inside \"Repeat forever\"."}}});

    // drive: 33 forward for 2 s, then 0 stop. onRows holds kForward in a single row.
    pack.push_back(
        {"drive",
         {"まえに すすもう", "Drive forward"},
         {"くるまを 2びょう まえに すすめて、とめよう。", "Drive the car forward for 2 seconds, then stop."},
         goal({car(33, 2.0), car(0)}),
         {kForward, kBack, kStop, kWait1},
         onRows({{kForward}}),
         {{"「まえに すすむ」の あと、2びょう まとう。", "After \"Forward\", wait 2 seconds."},
          {"「1びょう まつ」を 2まい つかおう。", "Use two \"Wait 1 sec\" cards."},
          {"さいごに 「とまる」を わすれずに。", "Don't forget \"Stop\" at the end."}}});

    // there-and-back: 33 forward and 18 back, 2 s each, then stop; 4 s in all.
    pack.push_back(
        {"there-and-back",
         {"いって もどろう", "There and back"},
         {"2びょう まえに すすみ、2びょう うしろに さがって、とまろう。",
          "Go forward for 2 seconds, back for 2 seconds, then stop."},
         goal({car(33, 2.0), car(18, 2.0), car(0)}),
         {kForward, kBack, kStop, kWait1},
         {},
         {{"すすんだ のと おなじ じかん さがると、もとの ばしょに もどるよ。",
           "Going back as long as you went forward brings the car home."},
          {"「うしろに さがる」の あとも 2びょう まとう。", "Wait 2 seconds after \"Back\" too."}}});

    // turn-around: 34 is left, strong; the goal takes 2 + 1 + 2 = 5 s. The onRows list holds
    // forward and two one-second waits in three rows.
    pack.push_back(
        {"turn-around",
         {"まわって もどろう", "Turn around and come back"},
         {"2びょう まえに すすみ、ひだりへ つよく 1びょう まわって、また 2びょう すすんで とまろう。",
          "Drive forward for 2 seconds, turn left strongly for 1 second, drive forward 2 more seconds, "
          "then stop."},
         goal({car(33, 2.0), car(34, 1.0), car(33, 2.0), car(0)}),
         {kForward, kStop, kLeftStrong, kRightStrong, kWait1},
         onRows({{kForward}, {kWait1}, {kWait1}}),
         {{"「ひだりへ つよく」で くるまが その ばで まわるよ。",
           "\"Left, strong\" turns the car on the spot."},
          {"1びょう まわると、だいたい はんたいを むくよ。",
           "Turning for 1 second faces it about the other way."},
          {"まわった あと もういちど 「まえに すすむ」。", "After turning, \"Forward\" once more."}}});
    return pack;
}

} // namespace

// The pack is made on the first call only. A function-local static is initialised thread-safely
// since C++11, and the reference stays valid until the program ends.
const std::vector<Lesson>& builtInLessons() {
    static const std::vector<Lesson> pack = make();
    return pack;
}

// Linear search by id; with duplicate ids the first lesson wins. The pointer refers into the
// static pack, so callers never own or free it.
const Lesson* findBuiltInLesson(const std::string& id) {
    for (const Lesson& lesson : builtInLessons())
        if (lesson.id == id) return &lesson;
    // An unknown id gives nullptr.
    return nullptr;
}

} // namespace lessons
