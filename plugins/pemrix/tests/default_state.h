#pragma once
// The state document of a fresh instance, as every host receives it.
#include <string_view>

namespace pemrix::testing {

// Members ordered by id in byte order; floats as the shortest decimal of the
// f32 (whole numbers keep ".0"); enumerations by index.
inline constexpr std::string_view default_document =
    R"({"version":"1.0.1","params":{)"
    R"("ch":{"i32":0},"di":{"i32":0},"dr":{"f32":1.0},"drcv":{"f32":0.0},"fr":{"f32":1000.0},)"
    R"("frcv":{"f32":0.0},"ga":{"f32":1.0},"gacv":{"f32":0.0},"ki":{"f32":0.0},"kicv":{"f32":0.0},)"
    R"("mix":{"f32":1.0},"moam":{"f32":1.0},"moatk":{"f32":10.0},"mofr":{"f32":10.0},"mofrsy":{"i32":0},)"
    R"("morel":{"f32":100.0},"moty":{"i32":6},"re":{"f32":0.0},"recv":{"f32":0.0},"safety":{"bool":true},)"
    R"("xsmpl":{"i32":1}},"fields":{}})";

}  // namespace pemrix::testing
