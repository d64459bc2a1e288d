/*
 * Prints lesson check results readably in failing expectations, and builds the programs and goals
 * the lesson tests use. The `PrintTo` overloads sit in namespace `lessons`, next to `CheckResult`,
 * so googletest finds them by argument-dependent lookup. `check` runs a program on one target and
 * also expects the global device target to be back on jam afterwards. The short goal-step builders
 * fill in the fields a test seldom varies.
 */
#pragma once

// Programs laid row after row, run on both targets, and the check's answers in a form that a
// failing expectation prints readably.
#include "cards/CardCode.h"
#include "cards/DeviceManager.h"
#include "lessons/LessonCards.h"
#include "lessons/LessonCheck.h"
#include "lessons/StoredField.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace lessons {

// Covers every `Kind` by name. "?" is returned only for a value outside the enumerators.
inline const char* kindName(CheckResult::Kind kind) {
    using Kind = CheckResult::Kind;
    switch (kind) {
    case Kind::met:
        return "met";
    case Kind::emptyProgram:
        return "emptyProgram";
    case Kind::unpairedLoop:
        return "unpairedLoop";
    case Kind::cannotRun:
        return "cannotRun";
    case Kind::missing:
        return "missing";
    case Kind::wrongEffect:
        return "wrongEffect";
    case Kind::tooSoon:
        return "tooSoon";
    case Kind::tooLate:
        return "tooLate";
    case Kind::tooFew:
        return "tooFew";
    case Kind::tooMany:
        return "tooMany";
    }
    return "?";
}

inline void PrintTo(CheckResult::Kind kind, std::ostream* out) {
    *out << kindName(kind);
}

// Prints kind, row, step and both languages of the message, so a failure shows where and why the
// check failed.
inline void PrintTo(const CheckResult& r, std::ostream* out) {
    *out << kindName(r.kind) << " row " << r.row << " step " << r.step << ": \"" << r.message.en << "\" / \""
         << r.message.ja << "\"";
}

} // namespace lessons

namespace lessons_test {

using namespace lessons;
using namespace lessons::cards;

// Both targets, so a test can run every case on each.
inline constexpr Target kTargets[] = {Target::jam, Target::latte};

inline std::string targetName(Target target) {
    return target == Target::jam ? "jam" : "latte";
}

inline RowCard card(CardKind kind, std::string value = {}) {
    return RowCard{kind, std::move(value)};
}

// Besides checking, this expects the shared `DeviceManager` target to be jam afterwards, so a
// check run on latte must put back the target it found.
inline CheckResult check(const std::vector<RowCard>& rows, Target target, const Goal& goal) {
    const CheckResult result = checkProgram(StoredField(onRows(rows)), target, goal);
    // The check leaves the target as it found it.
    EXPECT_EQ(DeviceManager::getInstance()->target.load(), static_cast<int>(Target::jam));
    return result;
}

// Goal steps, briefly.
inline GoalStep led(int on, std::optional<double> seconds = {}, bool atLeast = false) {
    // Uses `Timing::kDefaultTolerance`. `atLeast` lets the step last longer than `seconds`.
    return {EffectKind::led, 0, on, {seconds, Timing::kDefaultTolerance, atLeast}};
}
inline GoalStep beep(std::optional<double> seconds = {}) {
    return {EffectKind::beep, 0, 0, {seconds}};
}
// `outputs` is passed into the step's value field unchanged, the same way `pins` does it.
inline GoalStep car(int outputs, std::optional<double> seconds = {}) {
    return {EffectKind::car, 0, outputs, {seconds}};
}
inline GoalStep pins(int outputs, std::optional<double> seconds = {}) {
    return {EffectKind::pins, 0, outputs, {seconds}};
}
inline GoalStep servo(int pin, int pulse, std::optional<double> seconds = {}) {
    return {EffectKind::servo, pin, pulse, {seconds}};
}
inline GoalItem one(GoalStep step) {
    return GoalItem::of(step);
}
// `times` is the least count and `atMost` the greatest. The tests use `std::nullopt` for an
// endless loop.
inline GoalItem repeat(std::vector<GoalItem> body, int times, std::optional<int> atMost) {
    return GoalItem::repeat(std::move(body), times, atMost);
}

} // namespace lessons_test
