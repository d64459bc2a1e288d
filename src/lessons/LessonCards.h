#pragma once

#include "program/Card.h"

// The catalogue's cards by name (card set and index, as CardCatalogue.cpp lists them), for the
// built-in lessons, the goal's pictures and their tests.
namespace lessons::cards {

using program::CardKind;

// basic
inline constexpr CardKind kLedOn{0, 0};
inline constexpr CardKind kLedOff{0, 1};
inline constexpr CardKind kWait1{0, 2};
inline constexpr CardKind kWait3{0, 3};
inline constexpr CardKind kForever{0, 4};
inline constexpr CardKind kForeverEnd{0, 5};

// paprika: the car's motions, in the order of the outputs they set (see kCarOutputs), then the
// servos: left (PWM 3) at 60, 145, 230, right (PWM 4) at 230, 145, 60.
inline constexpr CardKind kForward{1, 0};
inline constexpr CardKind kStop{1, 1};
inline constexpr CardKind kBack{1, 2};
inline constexpr CardKind kLeftStrong{1, 3};
inline constexpr CardKind kLeft{1, 4};
inline constexpr CardKind kLeftGentle{1, 5};
inline constexpr CardKind kRightStrong{1, 6};
inline constexpr CardKind kRight{1, 7};
inline constexpr CardKind kRightGentle{1, 8};
inline constexpr CardKind kLeftServo1{1, 9};
inline constexpr CardKind kLeftServo2{1, 10};
inline constexpr CardKind kLeftServo3{1, 11};
inline constexpr CardKind kRightServo1{1, 12};
inline constexpr CardKind kRightServo2{1, 13};
inline constexpr CardKind kRightServo3{1, 14};
inline constexpr int kCarOutputs[9] = {33, 0, 18, 34, 32, 16, 17, 1, 2};
inline constexpr int kLeftServoPulses[3] = {60, 145, 230};
inline constexpr int kRightServoPulses[3] = {230, 145, 60};

// full
inline constexpr CardKind kWait5{2, 0};
inline constexpr CardKind kWait10{2, 1};
inline constexpr CardKind kWaitAny{2, 2};
inline constexpr CardKind kBeep{2, 3};
inline constexpr CardKind kRepeat3{2, 4};
inline constexpr CardKind kRepeat3End{2, 5};
inline constexpr CardKind kRepeat5{2, 6};
inline constexpr CardKind kRepeat5End{2, 7};
inline constexpr CardKind kRepeatAny{2, 8};
inline constexpr CardKind kRepeatAnyEnd{2, 9};
// Pin n (1 to 6) on and off.
inline constexpr CardKind pinOn(int n) {
    return {2, 10 + 2 * (n - 1)};
}
inline constexpr CardKind pinOff(int n) {
    return {2, 11 + 2 * (n - 1)};
}

} // namespace lessons::cards
