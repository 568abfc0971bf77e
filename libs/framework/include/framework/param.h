#pragma once
// The parameter model as the host-facing wrappers see it. Concrete parameter
// kinds (float, integer, enumerated, boolean) implement this interface; the
// wrappers, the state document and the editor talk to parameters through it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace framework {

enum class ParamKind : uint8_t { Float, Int, Enum, Bool };

// Numeric id hosts see: h = h * 31 + byte over the id text (32-bit wrap), top bit cleared.
constexpr uint32_t param_hash(std::string_view id) {
    uint32_t h = 0;
    for (unsigned char c : id) h = h * 31u + c;
    return h & 0x7fffffffu;
}

// Every value is an atomic: any thread may read or set at any time. Smoother
// state belongs to the audio thread (smoother_* calls).
class Param {
public:
    virtual ~Param() = default;

    virtual ParamKind kind() const = 0;
    virtual std::string_view name() const = 0;
    // 0 for a continuous parameter, else the number of steps (variants - 1).
    virtual int32_t step_count() const = 0;

    // Plain value, unmodulated. Integer, enumerated and boolean parameters give
    // whole numbers (booleans 0 or 1).
    virtual float plain() const = 0;
    virtual float default_plain() const = 0;
    // Normalised 0..1 value, unmodulated.
    virtual float normalized() const = 0;
    virtual float default_normalized() const = 0;
    // Plain value with the host's modulation offset applied.
    virtual float modulated_plain() const = 0;
    virtual float modulated_normalized() const = 0;

    virtual float preview_normalized(float plain) const = 0;  // plain -> normalised (clamped)
    virtual float preview_plain(float normalized) const = 0;  // normalised -> plain (snapped for stepped kinds)

    // Setters clamp into range; a non-finite value is ignored and false returned.
    virtual bool set_plain(float plain) = 0;
    virtual bool set_normalized(float normalized) = 0;
    // Host modulation as a normalised offset (CLAP param mod); 0 clears it.
    virtual void set_modulation_offset(float normalized_offset) = 0;

    // Text of a normalised value; with_unit appends the unit suffix.
    virtual std::string normalized_to_text(float normalized, bool with_unit) const = 0;
    // Parse typed text to a normalised value; nothing when the text is refused.
    virtual std::optional<float> text_to_normalized(std::string_view text) const = 0;

    // Audio thread only. Retarget the smoother to the current value; jump=true
    // makes it land immediately (activation, state restore).
    virtual void smoother_retarget(float sample_rate, bool jump) = 0;
};

}  // namespace framework
