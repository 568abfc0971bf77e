/*
 * Smooths parameter changes over a number of samples worked out from a duration in milliseconds.
 * retarget sets the goal and splits the distance into equal increments, or equal ratios for
 * logarithmic smoothing when both ends are positive. next advances one sample and next_step skips
 * n at once; both land exactly on the target when the steps run out.
 */
#include "framework/params/smoother.h"

#include <cmath>

namespace framework {

int32_t Smoothing::steps(float sample_rate) const {
    // Writing !(ms > 0) also rejects a NaN duration.
    if (style == Style::None || !std::isfinite(sample_rate) || sample_rate <= 0.0f || !(ms > 0.0f)) return 0;
    // 48000 Hz and 10 ms give 480 steps; counts above one billion are capped so the cast to int32
    // stays in range.
    const double count = std::round(static_cast<double>(sample_rate) * static_cast<double>(ms) / 1000.0);
    return count > 1e9 ? 1000000000 : static_cast<int32_t>(count);
}

void Smoother::retarget(float target, float sample_rate, bool jump) {
    if (!std::isfinite(target)) return;
    // A repeated target leaves a running ramp alone instead of restarting it.
    if (!jump && target == target_) return;
    target_ = target;
    const int32_t steps = jump ? 0 : smoothing_.steps(sample_rate);
    if (steps <= 0 || current_ == target) {
        current_ = target;
        steps_left_ = 0;
        return;
    }
    // Equal ratios need both ends on the same side of zero; otherwise fall back to equal increments.
    ratio_ = smoothing_.style == Smoothing::Style::Logarithmic && current_ > 0.0f && target > 0.0f;
    // From 100 to 400 over 2 steps, ratios give 2, so 200 then 400; increments give 150, so 250
    // then 400.
    step_ = ratio_ ? std::pow(target / current_, 1.0f / static_cast<float>(steps))
                   : (target - current_) / static_cast<float>(steps);
    steps_left_ = steps;
}

float Smoother::next() {
    if (steps_left_ <= 0) return current_;
    // The last step lands exactly on the target, free of accumulated rounding.
    if (--steps_left_ == 0)
        current_ = target_;
    else
        current_ = ratio_ ? current_ * step_ : current_ + step_;
    return current_;
}

float Smoother::next_step(uint32_t n) {
    if (n == 0 || steps_left_ <= 0) return current_;
    if (n >= static_cast<uint32_t>(steps_left_)) {
        steps_left_ = 0;
        current_ = target_;
        return current_;
    }
    steps_left_ -= static_cast<int32_t>(n);
    const float k = static_cast<float>(n);
    // Skipping n steps applies the per-step change n times at once, as step^n for ratios or step*n
    // for increments.
    current_ = ratio_ ? current_ * std::pow(step_, k) : current_ + step_ * k;
    return current_;
}

}  // namespace framework
