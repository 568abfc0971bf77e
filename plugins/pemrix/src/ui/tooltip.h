#pragma once
// The hint line: one line of text at the bottom of the editor that explains
// what the user is dragging or pointing at, else the mode, else an update
// notice or a plea for support (both links).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/types.h"
#include "zorvik/gui/brush.h"

namespace pemrix::ui {

struct Tooltip {
    enum class Kind : uint8_t {
        Distortion = 0,
        Drive = 1,
        FilterType = 2,
        ModSource = 3,
        ModRate = 4,
        ModAmount = 5,
        ModRelease = 6,
        ModAttack = 7,
        ModButton = 8,
        Mix = 9,
        Channel = 10,
        Quality = 11,
        Limiter = 12,
        ExtraButton = 13,
        LimiterActive = 14,
        Style = 15,
        Range = 16,
        Guides = 17,
        UiButton = 18,
        Cutoff = 19,
        Gain = 20,
        Support = 21,
        Update = 22,
        None = 23,
        ModulationMode = 24,
        Resize = 25,
    };
    Kind kind = Kind::None;
    uint8_t index = 0;       // Distortion, ModSource, Channel, Style, Range: the variant index
    float position = 0.0f;   // FilterType: the filter's morph position
    std::shared_ptr<const std::string> version;  // Update: the newest version

    // The hint's text; `modulation` is the frame's modulation view.
    static std::string render(const Tooltip& tooltip, bool modulation);
};

// The hint's text, built again only when the hint or the view changes: the
// line shows the same text for many frames in a row, and a steady frame
// allocates nothing.
class HintText {
public:
    // Tooltip::render(tooltip, modulation), valid until the next call.
    std::string_view get(const Tooltip& tooltip, bool modulation);

private:
    Tooltip built_;  // holds the version it was built with, so its address names it
    bool modulation_ = false;
    bool valid_ = false;
    std::string text_;
};

// How one widget stands this frame: dragged (in its dragging state) and
// hovered (hover amount above 0.1).
struct WidgetLook {
    bool dragged = false;
    bool hovered = false;
};

// Everything the choice of the hint reads, gathered by the frame.
struct HintInput {
    bool resize_dragging = false;
    bool resize_hovering = false;
    // Panels shown (animation above 0.2).
    bool ui_shown = false, extra_shown = false, mod_shown = false;
    WidgetLook style, range, guides;                             // ui panel
    WidgetLook channel, mix, limiter, quality;                   // extra panel
    WidgetLook mod_type, rate, amount, release, attack;          // modulation panel
    WidgetLook distortion, drive, type, drive_mod, type_mod;     // top row
    bool gesture = false;  // Shift or the right button held
    bool curve_freq_drag = false, curve_gain_drag = false;
    float curve_freq_hover = 0.0f, curve_gain_hover = 0.0f;
    float main = 1.0f;                      // 1 - the largest panel animation
    // Hover amount of the limiter-warning button as drawn in this frame; 0 in
    // a frame that does not draw the warning, whose button keeps the hover it
    // had when it was last drawn. So the warning's hint follows exactly the
    // frame's own test for drawing it.
    float limiter_warning_hover = 0.0f;
    bool extra_button_hot = false;          // the extra/ui button reports hover or click
    bool extra_label_ui = false;            // its label reads "ui"
    bool mod_button_hot = false;
    bool modulation_view = false;
    UiStyle ui_style = UiStyle::Dark;
    GainRange gain_range = GainRange::Medium;
    int32_t distortion_value = 0;  // di
    int32_t channel_value = 0;     // ch
    int32_t modulator_value = 0;   // moty
    float filter_position = 0.0f;  // plain value of ki
    bool donate_message = true;
};

// Where the hint line sits (UI units): its text block is centred vertically
// on this point and starts at it.
inline constexpr float hint_anchor_x = 170.0f;
inline constexpr float hint_anchor_y = 445.0f;
// Where the hint line must end: left of the resize grip, which starts at x = 430.
inline constexpr float hint_right = 425.0f;
// Where the two link hints lead (the vendor's site).
inline constexpr std::string_view support_link = "https://zorvik.example/pemrix/support";
inline constexpr std::string_view download_link = "https://zorvik.example/pemrix/download";

// The first rule that holds wins. `update_available` is asked only when no
// earlier rule applies (it takes the support services' lock); null counts as
// no update. A variant index past its parameter's last variant (or negative)
// is carried as 0.
Tooltip choose_hint(const HintInput& input, std::shared_ptr<const std::string> (*update_available)());

// Draws the hint line at its anchor in `foreground` and handles a click on
// it: on the support hint a click clears `donate_message`, stores it and opens
// the support link; on the update notice it opens the download link. `text`
// is the window's own.
void hint_line(const Tooltip& tooltip, bool modulation, const zorvik::gui::BrushSolid& foreground,
               bool& donate_message, HintText& text);

}  // namespace pemrix::ui
