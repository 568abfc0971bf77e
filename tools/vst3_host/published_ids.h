#pragma once
// VST3 interface ids as Steinberg publishes them, written as the GUID texts of
// its documentation. The test hosts take their ids from here and never from
// the framework's declarations, so an id that is wrong on the plug-in's side
// cannot agree with itself in a test.
#include <array>
#include <cstdint>

namespace testhost::published {

using Bytes = std::array<uint8_t, 16>;

// Outside Windows an id is laid out in the order its text is written:
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", two hex digits per byte, dashes skipped.
consteval Bytes guid(const char (&text)[37]) {
    Bytes out{};
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw "not an upper-case hex digit";
    };
    int n = 0;
    for (int i = 0; i < 36; i += 2) {
        if (text[i] == '-') ++i;
        out[size_t(n++)] = uint8_t(digit(text[i]) * 16 + digit(text[i + 1]));
    }
    if (n != 16) throw "not 16 bytes";
    return out;
}

inline constexpr Bytes FUnknown = guid("00000000-0000-0000-C000-000000000046");
inline constexpr Bytes IPluginFactory = guid("7A4D811C-5211-4A1F-AED9-D2EE0B43BF9F");
inline constexpr Bytes IPluginFactory2 = guid("0007B650-F24B-4C0B-A464-EDB9F00B2ABB");
inline constexpr Bytes IPluginFactory3 = guid("4555A2AB-C123-4E57-9B12-291036878931");
inline constexpr Bytes IPluginBase = guid("22888DDB-156E-45AE-8358-B34808190625");
inline constexpr Bytes IComponent = guid("E831FF31-F2D5-4301-928E-BBEE25697802");
inline constexpr Bytes IAudioProcessor = guid("42043F99-B7DA-453C-A569-E79D9AAEC33D");
inline constexpr Bytes IEditController = guid("DCD7BBE3-7742-448D-A874-AACC979C759E");
inline constexpr Bytes IMidiMapping = guid("DF0FF9F7-49B7-4669-B63A-B7327ADBF5E5");
inline constexpr Bytes INoteExpressionController = guid("B7F8F859-4123-4872-9116-95814F3721A3");
inline constexpr Bytes IProcessContextRequirements = guid("2A654303-EF76-4E3D-95B5-FE83730EF6D0");
inline constexpr Bytes IUnitInfo = guid("3D4BD6B5-913A-4FD2-A886-E768A5EB92C1");
inline constexpr Bytes IPlugView = guid("5BC32507-D060-49EA-A615-1B522B755B29");
inline constexpr Bytes IPlugFrame = guid("367FAF01-AFA9-4693-8D4D-A2A0ED0882A3");
inline constexpr Bytes IPlugViewContentScaleSupport = guid("65ED9690-8AC4-4525-8AAD-EF7A72EA703F");
inline constexpr Bytes IRunLoop = guid("18C35366-9776-4F1A-9C5B-83857A871389");
inline constexpr Bytes ITimerHandler = guid("10BDD94F-4142-4774-821F-AD8FECA72CA9");
inline constexpr Bytes IEventHandler = guid("561E65C9-13A0-496F-813A-2C35654D7983");
inline constexpr Bytes IComponentHandler = guid("93A0BEA3-0BD0-45DB-8E89-0B0CC1E46AC6");
inline constexpr Bytes IBStream = guid("C3BF6EA2-3099-4752-9B6B-F9901EE33E9B");
inline constexpr Bytes IParameterChanges = guid("A4779663-0BB6-4A56-B443-84A8466FEB9D");
inline constexpr Bytes IParamValueQueue = guid("01263A18-ED07-4F6F-98C9-D3564686F9BA");
inline constexpr Bytes IEventList = guid("3A2C4214-3463-49FE-B2C4-F397B9695A44");

}  // namespace testhost::published
