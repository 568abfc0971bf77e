// The response curve's model and mappings against independent double-precision
// references: the analog prototype in complex arithmetic, and the voice's own
// digital structure (ladder_model.h) at a rate far above the cutoff.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/ladder.h"
#include "curve_reference.h"
#include "ladder_model.h"
#include "ui/curve.h"
#include "zorvik_simd/dispatch.h"

using namespace pemrix;
using namespace pemrix::ui;

namespace {

CurveCoeffs taps_times(float morph, float gain) {
    const dsp::TapWeights w = dsp::oberheim(morph);
    CurveCoeffs c;
    for (int k = 0; k < 5; ++k) c[k] = w[k] * gain;
    return c;
}

using curve_reference::db20;

GainAxis axis_for(float scale) { return {scale, 1.0f / (-50.0f * scale - 65.0f * scale)}; }

constexpr float kMorphs[] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.25f, 2.5f, 2.75f, 3.0f, 3.25f, 3.6f, 0.3f};
constexpr float kResonances[] = {0.0f, 0.5f, 0.9f, 0.99f};

}  // namespace

// Within 0.01 dB wherever the response is above -60 dB (below, single precision
// loses digits to the cancelling taps, as the drawn floor does).
TEST(CurveResponse, MatchesAnalogPrototype) {
    for (float morph : kMorphs) {
        for (float reso : kResonances) {
            const float r = reso * 1.997f;
            const CurveCoeffs c = taps_times(morph, 1.7f);
            for (double w = 0.01; w < 100.0; w *= 1.07) {
                const double expected = curve_reference::response(c, w, r);
                if (expected < 1e-3) continue;
                EXPECT_NEAR(db20(filter_response(c, float(w), r)), db20(expected), 0.01)
                    << "morph " << morph << " reso " << reso << " w " << w;
            }
        }
    }
}

// The curve's model is the voice's structure (feedback 2u = r) without the
// cutoff warp: at 100 times the cutoff's rate the two agree within 0.05 dB.
TEST(CurveResponse, MatchesVoiceStructureFarBelowNyquist) {
    constexpr double cutoff = 1000.0, rate = 1.0e7;
    for (float morph : kMorphs) {
        for (float reso : kResonances) {
            const float r = reso * 1.997f;
            const dsp::TapWeights w = dsp::oberheim(morph);
            const ladder_model::Taps taps{w[0], w[1], w[2], w[3], w[4]};
            const CurveCoeffs c = taps_times(morph, 1.0f);
            for (double f = 20.0; f < 20000.0; f *= 1.1) {
                const double voice = std::abs(ladder_model::response(f, rate, cutoff, r / 2.0, taps, 1.0, 1.0));
                if (voice < 1e-3) continue;
                EXPECT_NEAR(db20(filter_response(c, float(f / cutoff), r)), db20(voice), 0.05)
                    << "morph " << morph << " reso " << reso << " f " << f;
            }
        }
    }
}

TEST(CurveResponse, DispatchVariantsAgreeBitForBit) {
    namespace dispatch = zorvik_simd::dispatch;
    const GainAxis axis = axis_for(0.75f);
    for (float morph : {0.0f, 1.3f, 3.1f}) {
        const CurveModel m{&axis, taps_times(morph, 2.0f), 733.0f, 1.9f};
        std::vector<CurveGrid> grids;
        for (intptr_t index = 0; index < dispatch::kVariantCount; ++index) {
            if (!dispatch::testing::runnable(index)) continue;
            dispatch::testing::force_index(index);
            filter_curve_grid(m, grids.emplace_back());
        }
        dispatch::testing::force_index(-1);
        ASSERT_GE(grids.size(), 2u);
        for (const CurveGrid& g : grids) {
            for (std::size_t i = 0; i < kCurvePoints; ++i) {
                EXPECT_EQ(std::bit_cast<uint32_t>(g.x[i]), std::bit_cast<uint32_t>(grids[0].x[i]));
                EXPECT_EQ(std::bit_cast<uint32_t>(g.y[i]), std::bit_cast<uint32_t>(grids[0].y[i]));
            }
        }
    }
}

TEST(CurveAxes, FrequencyAndGainMappings) {
    struct F {
        double f, x;
    };
    // 47.916664 units per octave from 30 Hz; below 1 Hz counts as 1 Hz.
    const auto pos = [](double f) { return 47.916664 * std::log2(std::max(f, 1.0) / 30.0); };
    for (const F c : {F{30, 0}, F{1000, pos(1000)}, F{23300.0, pos(23300.0)}, F{0.25, pos(1)}, F{60, 47.916664}}) {
        EXPECT_NEAR(freq2pos(float(c.f)), c.x, 1e-3) << c.f;
        if (c.f >= 1.0) {
            EXPECT_NEAR(pos2freq(float(c.x)) / c.f, 1.0, 1e-5) << c.f;
        }
    }
    EXPECT_NEAR(freq2pos(1000.0f), 242.4, 0.05);
    EXPECT_NEAR(pos2freq(460.0f), 30.0 * std::pow(2.0, 9.6), 1.0);

    struct G {
        float scale;
        double db, y;
    };
    for (const G c : {G{1.0f, 65, 0}, G{1.0f, -50, 470}, G{0.5f, 32.5, 0}, G{0.5f, -25, 470}, G{0.75f, 0, 48.75 / 86.25 * 470}}) {
        const GainAxis a = axis_for(c.scale);
        EXPECT_NEAR(gain2pos(a, float(c.db)), c.y, 1e-3) << c.scale << " " << c.db;
        EXPECT_NEAR(pos2gain(a, float(c.y)), c.db, 1e-4) << c.scale << " " << c.y;
    }
}

TEST(CurveShape, GridHitsTheCutoffAndFlatResponseIsOneSegment) {
    const GainAxis axis = axis_for(1.0f);
    CurveGrid grid;
    filter_curve_grid({&axis, taps_times(0.0f, 1.0f), 1000.0f, 0.0f}, grid);
    EXPECT_NE(std::find(grid.x.begin(), grid.x.end(), freq2pos(1000.0f)), grid.x.end());
    EXPECT_NEAR(grid.x[511] - grid.x[0], 460.0, 1e-3);

    // The Peak row at gain 4 is the flat response (1, 0, 0, 0, 0).
    std::vector<zorvik::gui::polyline::Segment> segments;
    filter_segments({&axis, taps_times(3.0f, 4.0f), 1000.0f, 0.0f}, 1.0f, segments);
    ASSERT_EQ(segments.size(), 1u);
    const float y0 = gain2pos(axis, 0.0f);
    EXPECT_EQ(segments[0].x0, 0.0f);
    EXPECT_NEAR(segments[0].y0, y0, 1e-3);
    EXPECT_NEAR(segments[0].y1, y0, 1e-3);
    EXPECT_NEAR(segments[0].x1, 460.0f, 0.5f);

    // A response of 0 sits at the -100 dB floor, not at infinity.
    filter_segments({&axis, CurveCoeffs{}, 1000.0f, 0.0f}, 1.0f, segments);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(segments[0].y0, gain2pos(axis, -100.0f), 1e-3);
}

// The merged polyline stays within a device pixel of the true curve, also
// across a sharp resonance peak, and joins end to start.
TEST(CurveShape, SegmentsFollowTheCurve) {
    const GainAxis axis = axis_for(0.75f);
    for (float k : {1.0f, 2.0f}) {
        for (float reso : {0.0f, 0.9f, 0.999f}) {
            const CurveModel m{&axis, taps_times(0.0f, 1.0f), 2000.0f, reso * 1.997f};
            std::vector<zorvik::gui::polyline::Segment> segments;
            filter_segments(m, k, segments);
            ASSERT_GT(segments.size(), 1u);
            EXPECT_LT(segments.size(), 300u);
            for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
                EXPECT_EQ(segments[i].x1, segments[i + 1].x0);
                EXPECT_EQ(segments[i].y1, segments[i + 1].y0);
            }
            for (const auto& s : segments) {
                for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
                    const float x = s.x0 + (s.x1 - s.x0) * t;
                    const float y = s.y0 + (s.y1 - s.y0) * t;
                    const float truth = filter_curve(m, x);
                    if (truth < 0.0f || truth > 470.0f) continue;  // off the canvas
                    EXPECT_NEAR(y, truth, 1.0f / k) << "k " << k << " reso " << reso << " x " << x;
                }
            }
        }
    }
}

// The inverse of the peak height g (1 + q) / (4 − 2q) at q = 1.997 ρ:
// q = (4H − 1) / (1 + 2H) for the target level H.
TEST(CurveResonance, EstimateInvertsTheFourPolePeak) {
    for (float scale : {0.5f, 1.0f}) {
        const GainAxis axis = axis_for(scale);
        for (double g : {1.0, 2.0, 0.3}) {
            for (double rho : {0.05, 0.3, 0.6, 0.9, 0.99}) {
                const double q = 1.997 * rho;
                const double level = db20(g * (1.0 + q) / (4.0 - 2.0 * q));
                const double y = (level - 65.0 * scale) / (-115.0 * scale) * 470.0;
                EXPECT_NEAR(estimate_reso_from_pos(axis, float(y), float(g)), rho, 2e-4) << g << " " << rho;
            }
            // Below the zero-resonance level (-12.04 dB at gain 1): 0.
            const double floor_y = (db20(g / 4.0) - 65.0 * scale) / (-115.0 * scale) * 470.0;
            EXPECT_EQ(estimate_reso_from_pos(axis, float(floor_y + 3.0), float(g)), 0.0f);
            // Above any reachable peak: just above 1.
            const float top = estimate_reso_from_pos(axis, -1000.0f, float(g));
            EXPECT_GT(top, 1.0f);
            EXPECT_LT(top, 1.0016f);
        }
    }
}
