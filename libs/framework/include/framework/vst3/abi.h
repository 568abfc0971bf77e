/*
 * Declares, in C++ form, the VST3 calling surface the framework exchanges with hosts: result
 * codes, string and identifier types, the records passed across calls, and the interfaces
 * themselves. Every interface derives from FUnknown, so an object reached through any of them can
 * be asked for another by passing a 16-byte identifier to queryInterface. The identifiers are
 * built at compile time by make_uid and matched with uid_equal. The callee fills records through
 * the pointer or reference it is given. The static_asserts stop the build if a record's size or
 * field offsets drift from the layout the interfaces expect.
 */
#pragma once
// The VST3 binary interface as hosts speak it on x86-64 Linux: COM-style
// objects whose first word points at a table of functions, queried through
// FUnknown. With the Itanium C++ ABI a class of pure virtual functions and no
// virtual destructor has exactly that table, so interfaces are declared as
// such classes. Records follow the platform's natural alignment; the checks at
// the end pin sizes and offsets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace framework::vst3 {

using tresult = int32_t;
// Result codes carried as tresult. kResultOk and kResultTrue share the value 0, so a caller cannot
// tell them apart, and kNoInterface is the only negative code.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

using TBool = uint8_t;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char*;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using UnitID = int32_t;
using ProgramListID = int32_t;
using TUID = char[16];

// Interface identifiers as hosts lay them out outside Windows: the four 32-bit
// words of the identifier, each stored most significant byte first.
using Uid = std::array<uint8_t, 16>;
// Writes word i into bytes 4i to 4i+3, shifting right by 24, 16, 8 and then 0 bits, so each word's
// top byte comes first. Example: a first word of 0xE831FF31 yields the bytes E8 31 FF 31, as the
// checks at the end confirm. Because the function is constexpr, the identifier constants below are
// built at compile time.
constexpr Uid make_uid(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Uid u{};
    const uint32_t w[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) u[size_t(i * 4 + k)] = uint8_t(w[i] >> (24 - 8 * k));
    return u;
}
// A null pointer never matches. Otherwise exactly 16 bytes are compared, so iid must point at a
// full identifier.
inline bool uid_equal(const void* iid, const Uid& uid) {
    return iid != nullptr && std::memcmp(iid, uid.data(), 16) == 0;
}

// The identifiers below are separate 16-byte values. They arrive as raw byte pointers in
// queryInterface and createInstance, and uid_equal compares them against these constants.
inline constexpr Uid kFUnknownIid = make_uid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid kIPluginFactoryIid = make_uid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid kIPluginFactory2Iid = make_uid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid kIPluginFactory3Iid = make_uid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid kIPluginBaseIid = make_uid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid kIComponentIid = make_uid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid kIAudioProcessorIid = make_uid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid kIEditControllerIid = make_uid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid kIMidiMappingIid = make_uid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr Uid kINoteExpressionControllerIid = make_uid(0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3);
inline constexpr Uid kIProcessContextRequirementsIid = make_uid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid kIUnitInfoIid = make_uid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr Uid kIPlugViewIid = make_uid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr Uid kIPlugFrameIid = make_uid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
inline constexpr Uid kIPlugViewContentScaleSupportIid = make_uid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
inline constexpr Uid kIRunLoopIid = make_uid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
inline constexpr Uid kITimerHandlerIid = make_uid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
inline constexpr Uid kIEventHandlerIid = make_uid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr Uid kIComponentHandlerIid = make_uid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr Uid kIBStreamIid = make_uid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid kIParameterChangesIid = make_uid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid kIParamValueQueueIid = make_uid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid kIEventListIid = make_uid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

// ---- base ----

class FUnknown {
public:
    // const TUID decays to a pointer to the 16 identifier bytes; the interface that is found comes
    // back through obj.
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

// A byte stream. read and write report through their last argument how many bytes moved. Byte
// counts are 32-bit while positions are 64-bit, and seek's mode takes a SeekMode value.
class IBStream : public FUnknown {
public:
    // The enum is based on int32_t, so its values fit seek's int32_t mode parameter unchanged.
    enum SeekMode : int32_t { kSeekSet = 0, kSeekCur = 1, kSeekEnd = 2 };
    virtual tresult read(void* buffer, int32_t num_bytes, int32_t* num_read) = 0;
    virtual tresult write(void* buffer, int32_t num_bytes, int32_t* num_written) = 0;
    virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* pos) = 0;
};

class IPluginBase : public FUnknown {
public:
    // The host context arrives as a bare FUnknown, which the callee must query for any narrower
    // interface it needs.
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// ---- factory ----

struct PFactoryInfo {
    static constexpr int32_t kUnicode = 1 << 4;
    // The text fields are fixed arrays: 64 + 256 + 128 bytes put flags at offset 448 and make the
    // record 452 bytes.
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

// A 16-byte class id, cardinality at 16, category at 20 and name at 52 give 116 bytes.
// kManyInstances is the largest int32_t.
struct PClassInfo {
    static constexpr int32_t kManyInstances = 0x7FFFFFFF;
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

// Begins with the same 116 bytes as PClassInfo. class_flags follows at 116, then sub_categories at
// 120, vendor at 120 + 128 = 248, version at 312 and sdk_version at 376, for 440 bytes in all.
struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t class_flags;
    char sub_categories[128];
    char vendor[64];
    char version[64];
    char sdk_version[64];
};

// Same opening as PClassInfo2, but name, vendor, version and sdk_version hold 64 char16 units, 128
// bytes each. name runs from 52 to 180, so class_flags sits at 180, vendor at 312 and sdk_version
// at 568, for 696 bytes in all.
struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char16 name[64];
    uint32_t class_flags;
    char sub_categories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdk_version[64];
};

// Class descriptions are read by index through getClassInfo. createInstance takes the class and
// interface identifiers as byte pointers and returns the new object through obj.
class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// Single inheritance keeps each factory's table a prefix of the next. An IPluginFactory3 pointer
// therefore also serves as an IPluginFactory2 or IPluginFactory pointer, and getClassInfo2 and
// getClassInfoUnicode sit after the base entries.
class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// ---- component ----

enum MediaType : int32_t { kAudio = 0, kEvent = 1 };
// These enums use int32_t storage to match the int32_t type, dir and bus_type parameters and
// fields their values travel through.
enum BusDirection : int32_t { kInput = 0, kOutput = 1 };
enum BusType : int32_t { kMain = 0, kAux = 1 };

// Three int32_t fields put name at 12. Its 256 bytes end at 268, where bus_type starts, then flags
// sits at 272, for 276 bytes in all. kDefaultActive is a bit of flags.
struct BusInfo {
    static constexpr uint32_t kDefaultActive = 1;
    int32_t media_type;
    int32_t direction;
    int32_t channel_count;
    String128 name;
    int32_t bus_type;
    uint32_t flags;
};

struct RoutingInfo {
    int32_t media_type;
    int32_t bus_index;
    int32_t channel;
};

// Bus queries take the media type, direction and index as plain int32_t. getBusInfo and
// getRoutingInfo fill records passed by reference, which the ABI carries as pointers.
class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID class_id) = 0;
    virtual tresult setIoMode(int32_t mode) = 0;
    virtual int32_t getBusCount(int32_t type, int32_t dir) = 0;
    virtual tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& in, RoutingInfo& out) = 0;
    virtual tresult activateBus(int32_t type, int32_t dir, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// ---- audio processor ----

inline constexpr SpeakerArrangement kSpeakerMono = SpeakerArrangement(1) << 19;
inline constexpr SpeakerArrangement kSpeakerStereo = 0x3;
// Values for symbolic_sample_size in ProcessSetup and ProcessData, and for canProcessSampleSize.
inline constexpr int32_t kSample32 = 0;
inline constexpr int32_t kSample64 = 1;

// Three int32_t fields end at 12, so 4 bytes of padding align sample_rate to 16, giving 24 bytes.
struct ProcessSetup {
    int32_t process_mode;
    int32_t symbolic_sample_size;
    int32_t max_samples_per_block;
    double sample_rate;
};

// num_channels is followed by 4 bytes of padding, which puts silence_flags at 8. The union holds
// one pointer at 16, read as float** or double** to match the block's symbolic sample size.
struct AudioBusBuffers {
    int32_t num_channels;
    uint64_t silence_flags;
    union {
        float** channel_buffers32;
        double** channel_buffers64;
    };
};

// Holds the (sample offset, value) points of one parameter, read by index with getPoint. addPoint
// reports the new point's index through its last argument.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual tresult getPoint(int32_t index, int32_t& sample_offset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sample_offset, ParamValue value, int32_t& index) = 0;
};

// Holds one value queue per parameter, reached by index. addParameterData returns the queue for id
// and writes its index through the reference.
class IParameterChanges : public FUnknown {
public:
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};

// Notes are not read; the list is only declared to type the pointer.
class IEventList : public FUnknown {};

// After state, 4 bytes of padding put sample_rate at 8. The doubles and int64_t fields run up to
// tempo at 72, the two time-signature ints fill 80 to 88, and the chord fields fill 88 to 92.
// samples_to_next_clock sits at 104 and ends at 108, which is padded to 112 for 8-byte alignment.
struct ProcessContext {
    static constexpr uint32_t kPlaying = 1u << 1;
    static constexpr uint32_t kProjectTimeMusicValid = 1u << 9;
    static constexpr uint32_t kTempoValid = 1u << 10;
    uint32_t state;
    double sample_rate;
    int64_t project_time_samples;
    int64_t system_time;
    int64_t continuous_time_samples;
    double project_time_music;
    double bar_position_music;
    double cycle_start_music;
    double cycle_end_music;
    double tempo;
    int32_t time_sig_numerator;
    int32_t time_sig_denominator;
    uint8_t chord_key_note;
    uint8_t chord_root_note;
    int16_t chord_mask;
    int32_t smpte_offset_subframes;
    uint32_t frames_per_second;
    uint32_t frame_rate_flags;
    int32_t samples_to_next_clock;
};

// Five int32_t fields take 20 bytes, padded to 24 for the inputs pointer. The seven 8-byte
// pointers that follow put input_parameter_changes at 40 and process_context at 72, ending at 80.
struct ProcessData {
    int32_t process_mode;
    int32_t symbolic_sample_size;
    int32_t num_samples;
    int32_t num_inputs;
    int32_t num_outputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* input_parameter_changes;
    IParameterChanges* output_parameter_changes;
    IEventList* input_events;
    IEventList* output_events;
    ProcessContext* process_context;
};

// Derives from FUnknown directly rather than from IPluginBase, so its table has no initialize or
// terminate entries.
class IAudioProcessor : public FUnknown {
public:
    // Each array holds one arrangement per bus, with its length in the count that follows it.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t num_ins, SpeakerArrangement* outputs,
                                       int32_t num_outs) = 0;
    virtual tresult getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolic_sample_size) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

// getTailSamples' answer for an output that may sound on for ever (kMaxInt32u).
inline constexpr uint32_t kInfiniteTail = 0xFFFFFFFFu;

class IProcessContextRequirements : public FUnknown {
public:
    virtual uint32_t getProcessContextRequirements() = 0;
};

// ---- edit controller ----

struct ParameterInfo {
    // ParamID ends at 4. Three 256-byte String128 fields put step_count at 772, the double default
    // at 776, unit_id at 784 and flags at 788, for 792 bytes in all. kCanAutomate and kIsList are
    // bits of flags.
    static constexpr int32_t kCanAutomate = 1 << 0;
    static constexpr int32_t kIsList = 1 << 3;
    ParamID id;
    String128 title;
    String128 short_title;
    String128 units;
    int32_t step_count;
    ParamValue default_normalized_value;
    UnitID unit_id;
    int32_t flags;
};

class IComponentHandler : public FUnknown {
public:
    // The edit calls name the parameter by ParamID and carry values as normalised doubles.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue value_normalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};

// Holds edges, not extents: the width is right minus left.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The type string that names an X11 parent in isPlatformTypeSupported and attached.
inline constexpr const char* kPlatformTypeX11 = "X11EmbedWindowID";

// Declared ahead because IPlugFrame's resizeView names IPlugView before its definition.
class IPlugView;

class IPlugFrame : public FUnknown {
public:
    virtual tresult resizeView(IPlugView* view, ViewRect* new_size) = 0;
};

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // parent is the host's window handle for the given platform type, passed as void*.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16_t key_code, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t key_code, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* new_size) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugViewContentScaleSupport : public FUnknown {
public:
    virtual tresult setContentScaleFactor(float factor) = 0;
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
};

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(int fd) = 0;
};

// Handlers registered here are called back through onFDIsSet with the descriptor, or through
// onTimer at the given millisecond interval. Each handler is unregistered by the same pointer.
class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

class IEditController : public IPluginBase {
public:
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t index, ParameterInfo& info) = 0;
    // String128 parameters decay to TChar*, a 128-unit char16 buffer for the callee to fill.
    virtual tresult getParamStringByValue(ParamID id, ParamValue value_normalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& value_normalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue value_normalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plain) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

class IMidiMapping : public FUnknown {
public:
    virtual tresult getMidiControllerAssignment(int32_t bus_index, int16_t channel, int16_t controller,
                                                ParamID& id) = 0;
};

// Three doubles and an int32_t make 28 bytes, padded to 32 for 8-byte alignment.
struct NoteExpressionValueDescription {
    double default_value;
    double minimum;
    double maximum;
    int32_t step_count;
};

// type_id and three String128 fields end at 772, where unit_id starts. value_desc needs 8-byte
// alignment, so it starts at 776 and ends at 808. associated_parameter_id and flags take the last
// 8 of the 816 bytes.
struct NoteExpressionTypeInfo {
    uint32_t type_id;
    String128 title;
    String128 short_title;
    String128 units;
    int32_t unit_id;
    NoteExpressionValueDescription value_desc;
    uint32_t associated_parameter_id;
    int32_t flags;
};

class INoteExpressionController : public FUnknown {
public:
    virtual int32_t getNoteExpressionCount(int32_t bus_index, int16_t channel) = 0;
    virtual tresult getNoteExpressionInfo(int32_t bus_index, int16_t channel, int32_t index,
                                          NoteExpressionTypeInfo& info) = 0;
    virtual tresult getNoteExpressionStringByValue(int32_t bus_index, int16_t channel, uint32_t id,
                                                   double value_normalized, String128 string) = 0;
    virtual tresult getNoteExpressionValueByString(int32_t bus_index, int16_t channel, uint32_t id,
                                                   const TChar* string, double& value_normalized) = 0;
};

// 4 + 4 + 256 + 4 bytes give 268. Every field is 4-byte aligned, so there is no padding.
struct UnitInfo {
    UnitID id;
    UnitID parent_unit_id;
    String128 name;
    ProgramListID program_list_id;
};

// 4 + 256 + 4 bytes give 264, with no padding.
struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t program_count;
};

class IUnitInfo : public FUnknown {
public:
    virtual int32_t getUnitCount() = 0;
    virtual tresult getUnitInfo(int32_t unit_index, UnitInfo& info) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32_t list_index, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID list_id, int32_t program_index, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID list_id, int32_t program_index, const char* attribute_id,
                                   String128 attribute_value) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID list_id, int32_t program_index) = 0;
    virtual tresult getProgramPitchName(ProgramListID list_id, int32_t program_index, int16_t midi_pitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unit_id) = 0;
    virtual tresult getUnitByBus(int32_t type, int32_t dir, int32_t bus_index, int32_t channel, UnitID& unit_id) = 0;
    virtual tresult setUnitProgramData(int32_t list_or_unit_id, int32_t program_index, IBStream* data) = 0;
};

// ---- layout checks (x86-64 System V) ----

static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448);
// Any change to a field's type or order trips these checks; each offset follows from the
// arithmetic in the record comments above.
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, name) == 52);
static_assert(offsetof(PClassInfo2, class_flags) == 116 && offsetof(PClassInfo2, sub_categories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, sdk_version) == 376 &&
              sizeof(PClassInfo2) == 440);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, class_flags) == 180 &&
              offsetof(PClassInfoW, sub_categories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, sdk_version) == 568 && sizeof(PClassInfoW) == 696);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, bus_type) == 268 && sizeof(BusInfo) == 276);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(offsetof(ProcessSetup, sample_rate) == 16 && sizeof(ProcessSetup) == 24);
static_assert(offsetof(AudioBusBuffers, silence_flags) == 8 && offsetof(AudioBusBuffers, channel_buffers32) == 16 &&
              sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(ProcessContext, sample_rate) == 8 && offsetof(ProcessContext, project_time_music) == 40 &&
              offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, chord_key_note) == 88 &&
              offsetof(ProcessContext, frames_per_second) == 96 && offsetof(ProcessContext, samples_to_next_clock) == 104 &&
              sizeof(ProcessContext) == 112);
static_assert(offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, input_parameter_changes) == 40 &&
              offsetof(ProcessData, process_context) == 72 && sizeof(ProcessData) == 80);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, step_count) == 772 &&
              offsetof(ParameterInfo, default_normalized_value) == 776 && offsetof(ParameterInfo, flags) == 788 &&
              sizeof(ParameterInfo) == 792);
static_assert(sizeof(ViewRect) == 16);
static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);
static_assert(offsetof(NoteExpressionTypeInfo, value_desc) == 776 && sizeof(NoteExpressionTypeInfo) == 816);
// Identifiers keep their words' bytes most significant first.
static_assert(kFUnknownIid[8] == 0xC0 && kFUnknownIid[15] == 0x46 && kIComponentIid[0] == 0xE8 &&
              kIComponentIid[3] == 0x31 && kIComponentIid[4] == 0xF2);
// One table pointer per interface object.
static_assert(sizeof(FUnknown) == sizeof(void*) && sizeof(IAudioProcessor) == sizeof(void*));

}  // namespace framework::vst3
