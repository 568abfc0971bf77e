#pragma once
// Parameter smoothing. The target comes from the parameter's atomic value; the
// smoother's own state belongs to the audio thread, which retargets it at the
// start of each block and advances it per sample or per sub-block.
#include <cstdint>

namespace framework {

struct Smoothing {
    enum class Style : uint8_t { None, Linear, Logarithmic };
    Style style = Style::None;
    float ms = 0.0f;

    static constexpr Smoothing none() { return {Style::None, 0.0f}; }
    // Equal increments over the ramp.
    static constexpr Smoothing linear(float ms) { return {Style::Linear, ms}; }
    // Equal ratios over the ramp (for values that stay positive).
    static constexpr Smoothing logarithmic(float ms) { return {Style::Logarithmic, ms}; }

    // Samples a ramp takes: round(sample_rate * ms / 1000); 0 for None or an
    // unusable sample rate.
    int32_t steps(float sample_rate) const;
};

class Smoother {
public:
    explicit Smoother(Smoothing smoothing = {}, float initial = 0.0f)
        : smoothing_(smoothing), current_(initial), target_(initial) {}

    // Starts a ramp to `target` when it differs from the current target; with
    // jump (activation, state restore) or without smoothing it lands at once.
    void retarget(float target, float sample_rate, bool jump);

    bool is_smoothing() const { return steps_left_ > 0; }
    int32_t steps_left() const { return steps_left_; }
    float current() const { return current_; }
    float target() const { return target_; }

    // One step of the ramp; the value after it.
    float next();
    // n steps at once; the value reached at the end of them.
    float next_step(uint32_t n);

private:
    Smoothing smoothing_;
    float current_;
    float target_;
    float step_ = 0.0f;  // increment (Linear) or ratio (Logarithmic)
    bool ratio_ = false;
    int32_t steps_left_ = 0;
};

}  // namespace framework
