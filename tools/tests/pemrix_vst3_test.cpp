// The built pemrix.vst3 module as a VST3 host sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "framework/param.h"
#include "signal.h"
#include "vst3_host.h"

using namespace testhost;
using namespace framework::vst3;

namespace {

// Sixteen bytes: the 13 characters of the CLAP plug-in id followed by three zeros; class info and
// createInstance are checked against it.
const Uid kClassId = {'z', 'o', 'r', 'v', 'i', 'k', '.', 'p', 'e', 'm', 'r', 'i', 'x', 0, 0, 0};

// Turns a NUL-terminated UTF-16 array from the info structs into a string that can be compared.
std::u16string u16(const char16_t* s) { return std::u16string(s); }

class PemrixVst3 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lib_ = new Vst3Library(PEMRIX_VST3_PATH); }
    static void TearDownTestSuite() { delete lib_; }
    // Tests that need an instance build their own.
    void SetUp() override { ASSERT_TRUE(lib_->ok()) << lib_->error(); }
    static Vst3Library* lib_;
};
Vst3Library* PemrixVst3::lib_ = nullptr;

TEST_F(PemrixVst3, FactoryInterfacesAndReferenceCount) {
    // get_factory returns the module's exported entry function, and calling it gives a new
    // factory.
    IPluginFactory* f = lib_->get_factory()();
    ASSERT_NE(f, nullptr);
    // addRef returning 2 shows the caller received exactly one reference.
    EXPECT_EQ(f->addRef(), 2u);  // a new factory starts at one
    EXPECT_EQ(f->release(), 1u);
    for (const Uid* iid : {&published::FUnknown, &published::IPluginFactory, &published::IPluginFactory2,
                           &published::IPluginFactory3}) {
        void* obj = nullptr;
        EXPECT_EQ(f->queryInterface(tuid(*iid), &obj), kResultOk);
        EXPECT_EQ(obj, f);
        // Each successful query adds a reference; releasing it keeps the count at 1, so the final
        // release can reach 0.
        static_cast<FUnknown*>(obj)->release();
    }
    // Preset to a non-null value so the test can see a refusal write nullptr.
    void* obj = f;
    EXPECT_EQ(f->queryInterface(tuid(published::IComponent), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // Reaching 0 means the test's own reference was the last one.
    EXPECT_EQ(f->release(), 0u);
}

// The framework declares its own ids; each must be the one hosts use.
TEST(Vst3Ids, EveryDeclaredIdIsThePublishedOne) {
    struct Row {
        const char* name;
        const Uid& declared;
        const Uid& published;
    };
    const Row rows[] = {
        {"FUnknown", kFUnknownIid, published::FUnknown},
        {"IPluginFactory", kIPluginFactoryIid, published::IPluginFactory},
        {"IPluginFactory2", kIPluginFactory2Iid, published::IPluginFactory2},
        {"IPluginFactory3", kIPluginFactory3Iid, published::IPluginFactory3},
        {"IPluginBase", kIPluginBaseIid, published::IPluginBase},
        {"IComponent", kIComponentIid, published::IComponent},
        {"IAudioProcessor", kIAudioProcessorIid, published::IAudioProcessor},
        {"IEditController", kIEditControllerIid, published::IEditController},
        {"IMidiMapping", kIMidiMappingIid, published::IMidiMapping},
        {"INoteExpressionController", kINoteExpressionControllerIid, published::INoteExpressionController},
        {"IProcessContextRequirements", kIProcessContextRequirementsIid, published::IProcessContextRequirements},
        {"IUnitInfo", kIUnitInfoIid, published::IUnitInfo},
        {"IPlugView", kIPlugViewIid, published::IPlugView},
        {"IPlugFrame", kIPlugFrameIid, published::IPlugFrame},
        {"IPlugViewContentScaleSupport", kIPlugViewContentScaleSupportIid, published::IPlugViewContentScaleSupport},
        {"IRunLoop", kIRunLoopIid, published::IRunLoop},
        {"ITimerHandler", kITimerHandlerIid, published::ITimerHandler},
        {"IEventHandler", kIEventHandlerIid, published::IEventHandler},
        {"IComponentHandler", kIComponentHandlerIid, published::IComponentHandler},
        {"IBStream", kIBStreamIid, published::IBStream},
        {"IParameterChanges", kIParameterChangesIid, published::IParameterChanges},
        {"IParamValueQueue", kIParamValueQueueIid, published::IParamValueQueue},
        {"IEventList", kIEventListIid, published::IEventList},
    };
    // The trace name tells which of the 23 ids differs from the one hosts use.
    for (const Row& r : rows) EXPECT_EQ(r.declared, r.published) << r.name;
}

TEST_F(PemrixVst3, FactoryAndClassInfo) {
    IPluginFactory3* f = lib_->factory();
    // A null out-pointer is refused instead of being written through.
    EXPECT_EQ(f->getFactoryInfo(nullptr), kInvalidArgument);
    PFactoryInfo fi{};
    ASSERT_EQ(f->getFactoryInfo(&fi), kResultOk);
    EXPECT_STREQ(fi.vendor, "zorvik");
    // Only the shape is checked: a non-empty url and an email containing '@'.
    EXPECT_GT(std::strlen(fi.url), 0u);
    EXPECT_NE(std::strchr(fi.email, '@'), nullptr);
    EXPECT_EQ(fi.flags, 16);
    EXPECT_EQ(f->countClasses(), 1);
    EXPECT_EQ(f->setHostContext(nullptr), kResultOk);

    PClassInfo c1{};
    PClassInfo2 c2{};
    PClassInfoW cw{};
    // countClasses is 1, so only index 0 exists; 1, -1 and 7 must each be refused by all three
    // info calls.
    for (int32_t bad : {1, -1, 7}) {
        EXPECT_EQ(f->getClassInfo(bad, &c1), kInvalidArgument);
        EXPECT_EQ(f->getClassInfo2(bad, &c2), kInvalidArgument);
        EXPECT_EQ(f->getClassInfoUnicode(bad, &cw), kInvalidArgument);
    }
    // Filled with 0x55 so bytes the plug-in leaves unwritten show up, which the name[63] check
    // relies on.
    std::memset(&c1, 0x55, sizeof c1);
    ASSERT_EQ(f->getClassInfo(0, &c1), kResultOk);
    EXPECT_EQ(std::memcmp(c1.cid, kClassId.data(), 16), 0);
    EXPECT_EQ(c1.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "pemrix");
    EXPECT_EQ(c1.name[63], 0);  // zero-filled past the text

    // The three info calls must agree on id, cardinality, category, name, flags and versions; the
    // Unicode one gives its texts as UTF-16.
    ASSERT_EQ(f->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, kClassId.data(), 16), 0);
    EXPECT_EQ(c2.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c2.category, "Audio Module Class");
    EXPECT_STREQ(c2.name, "pemrix");
    EXPECT_EQ(c2.class_flags, 2u);
    EXPECT_STREQ(c2.sub_categories, "Fx|Filter");
    EXPECT_STREQ(c2.vendor, "zorvik");
    EXPECT_STREQ(c2.version, "1.0.1");
    EXPECT_STREQ(c2.sdk_version, "VST 3.6.14");

    ASSERT_EQ(f->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_EQ(std::memcmp(cw.cid, kClassId.data(), 16), 0);
    EXPECT_EQ(cw.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(cw.category, "Audio Module Class");
    EXPECT_EQ(u16(cw.name), u"pemrix");
    EXPECT_EQ(cw.class_flags, 2u);
    EXPECT_STREQ(cw.sub_categories, "Fx|Filter");
    EXPECT_EQ(u16(cw.vendor), u"zorvik");
    EXPECT_EQ(u16(cw.version), u"1.0.1");
    EXPECT_EQ(u16(cw.sdk_version), u"VST 3.6.14");
}

TEST_F(PemrixVst3, CreateInstanceRefusalsAndTheNineInterfaces) {
    IPluginFactory3* f = lib_->factory();
    void* obj = nullptr;
    // A null class id, then a null out-pointer, are both invalid arguments.
    EXPECT_EQ(f->createInstance(nullptr, tuid(published::IComponent), &obj), kInvalidArgument);
    EXPECT_EQ(f->createInstance(tuid(kClassId), tuid(published::IComponent), nullptr), kInvalidArgument);
    Uid other = kClassId;
    // A class id that differs only in its last byte names an unknown class.
    other[15] = 1;
    obj = &other;
    EXPECT_EQ(f->createInstance(tuid(other), tuid(published::IComponent), &obj), kInvalidArgument);
    EXPECT_EQ(obj, &other);  // left untouched
    // The right class with an interface the object lacks sets obj to nullptr, unlike the unknown
    // class above.
    EXPECT_EQ(f->createInstance(tuid(kClassId), tuid(published::IPluginFactory), &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(f->createInstance(tuid(kClassId), tuid(published::IPlugView), &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);

    // The nine interfaces of the single object; any one of them may be asked for at creation.
    const Uid* nine[] = {&published::FUnknown,        &published::IPluginBase,
                         &published::IComponent,      &published::IEditController,
                         &published::IAudioProcessor, &published::IMidiMapping,
                         &published::INoteExpressionController, &published::IProcessContextRequirements,
                         &published::IUnitInfo};
    for (const Uid* iid : nine) {
        obj = nullptr;
        ASSERT_EQ(f->createInstance(tuid(kClassId), tuid(*iid), &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        auto* unknown = static_cast<FUnknown*>(obj);
        // The caller holds the only reference.
        EXPECT_EQ(unknown->addRef(), 2u);
        unknown->release();
        // Every interface reaches every other one of the same object.
        for (const Uid* other_iid : nine) {
            void* again = nullptr;
            ASSERT_EQ(unknown->queryInterface(tuid(*other_iid), &again), kResultOk);
            // Each query adds a reference, which is released so that the final release can reach
            // 0.
            static_cast<FUnknown*>(again)->release();
        }
        // Points somewhere non-null, so the nullptr written on refusal is visible.
        void* none = &obj;
        EXPECT_EQ(unknown->queryInterface(tuid(published::IPluginFactory), &none), kNoInterface);
        EXPECT_EQ(none, nullptr);
        // Reaching 0 shows the creation reference and the query references were balanced.
        EXPECT_EQ(unknown->release(), 0u);
    }
}

TEST_F(PemrixVst3, BusesFollowTheLayout) {
    Vst3Instance inst(*lib_);
    ASSERT_TRUE(inst.ok());
    IComponent* c = inst.component;
    // Two audio inputs (the main input and the CV side input named below), one output, and one
    // note input.
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 2);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kOutput), 0);
    BusInfo bus{};
    EXPECT_EQ(c->getBusInfo(kAudio, kInput, 2, bus), kInvalidArgument);
    EXPECT_EQ(c->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    ASSERT_EQ(c->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
    EXPECT_EQ(u16(bus.name), u"Note Input");

    for (uint32_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // Mono for one channel, otherwise the lowest n bits set: n = 3 gives 0b111 = 7.
        SpeakerArrangement arr = n == 1 ? kSpeakerMono : (SpeakerArrangement(1) << n) - 1;
        SpeakerArrangement ins[2] = {arr, arr};
        // Both inputs and the output get the same arrangement, and the bus info must follow it.
        ASSERT_EQ(inst.processor->setBusArrangements(ins, 2, &arr, 1), kResultOk);
        SpeakerArrangement got = 0;
        ASSERT_EQ(inst.processor->getBusArrangement(kOutput, 0, got), kResultOk);
        EXPECT_EQ(got, arr);
        ASSERT_EQ(c->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
        EXPECT_EQ(bus.channel_count, int32_t(n));
        EXPECT_EQ(bus.bus_type, kMain);
        EXPECT_EQ(u16(bus.name), u"Input");
        ASSERT_EQ(c->getBusInfo(kAudio, kInput, 1, bus), kResultOk);
        EXPECT_EQ(bus.channel_count, int32_t(n));
        EXPECT_EQ(bus.bus_type, kAux);
        EXPECT_EQ(u16(bus.name), u"CV");
        ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
        EXPECT_EQ(bus.channel_count, int32_t(n));
        EXPECT_EQ(u16(bus.name), u"Output");
    }
    // No layout has 9 channels or differing counts; and none is chosen while active.
    SpeakerArrangement nine = 0x1ff, two = kSpeakerStereo, mono = kSpeakerMono;
    EXPECT_EQ(inst.processor->setBusArrangements(&nine, 1, &nine, 1), kResultFalse);
    EXPECT_EQ(inst.processor->setBusArrangements(&two, 1, &mono, 1), kResultFalse);
    // Stereo on both sides is accepted, so the refusal below comes from being active, not from the
    // layout.
    ASSERT_EQ(inst.processor->setBusArrangements(&two, 1, &two, 1), kResultOk);
    ASSERT_TRUE(inst.activate(48000.0, 64));
    EXPECT_EQ(inst.processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    // Only 32-bit samples are processed.
    EXPECT_EQ(inst.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(inst.processor->canProcessSampleSize(kSample64), kResultFalse);
}

// With the mix at 0 the audio passes (through the oversampler alone, which
// keeps a 441 Hz tone's level) on every layout and every way of handing
// buffers over.
TEST_F(PemrixVst3, DryMixPassesEveryLayout) {
    constexpr int32_t kFrames = 300;        // longer than the block size given at setup
    constexpr double kCycles = 1.0 / 100.0;  // 441 Hz at 44.1 kHz: the last 200 samples are two periods
    // RMS ratio over the last 200 samples, two whole periods, so the result does not depend on
    // where the period starts; tolerance 0.2 %.
    const auto expect_passes = [](const Signal& in, const Signal& out) {
        for (size_t c = 0; c < in.data.size(); ++c)
            EXPECT_NEAR(out.tail_rms(c, 200) / in.tail_rms(c, 200), 1.0, 0.002) << "channel " << c;
    };
    for (uint32_t n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        Vst3Instance inst(*lib_);
        SpeakerArrangement arr = n == 1 ? kSpeakerMono : (SpeakerArrangement(1) << n) - 1;
        SpeakerArrangement ins[2] = {arr, arr};
        ASSERT_EQ(inst.processor->setBusArrangements(ins, 2, &arr, 1), kResultOk);
        // Block size 128 at activation, while every call below passes 300 frames.
        ASSERT_TRUE(inst.activate(44100.0, 128));
        const int32_t ch = int32_t(n);
        const Signal in = Signal::sine(n, kFrames, kCycles);
        Signal src = in, aux(n, kFrames, 50 + n);
        auto out = in.zeros();
        ParameterChanges dry;
        dry.add(framework::param_hash("mix"), 0.0);
        // The mix glides to 0 over 10 ms.
        EXPECT_EQ(inst.process(src.ptrs(), ch, out.ptrs(), ch, aux.ptrs(), ch, kFrames, &dry), kResultOk);
        // With this second block 600 frames have passed, more than the 441 samples of a 10 ms
        // glide at 44.1 kHz, so the measured blocks are fully dry.
        inst.process(src.ptrs(), ch, out.ptrs(), ch, aux.ptrs(), ch, kFrames);
        // Zeroed again so that a call writing nothing fails the ratio instead of passing on older
        // output.
        out = in.zeros();
        EXPECT_EQ(inst.process(src.ptrs(), ch, out.ptrs(), ch, aux.ptrs(), ch, kFrames), kResultOk);
        expect_passes(in, out);
        out = in.zeros();
        // Without the CV bus.
        EXPECT_EQ(inst.process(src.ptrs(), ch, out.ptrs(), ch, nullptr, 0, kFrames, nullptr, false), kResultOk);
        expect_passes(in, out);
        out = in.zeros();
        EXPECT_EQ(inst.process(src.ptrs(), ch, out.ptrs(), ch, nullptr, 0, kFrames), kResultOk);
        expect_passes(in, out);
        // In place: input and output share the same buffers.
        Signal io = in;
        EXPECT_EQ(inst.process(io.ptrs(), ch, io.ptrs(), ch, aux.ptrs(), ch, kFrames), kResultOk);
        expect_passes(in, io);
        // A block of zero frames must still succeed.
        EXPECT_EQ(inst.process(io.ptrs(), ch, io.ptrs(), ch, aux.ptrs(), ch, 0), kResultOk);
    }
}

// At full resonance the filter sounds on for as long as it runs, so the tail
// is kInfiniteTail (0xffffffff) before activation, after it, at any setting,
// after a restored state and after deactivation.
TEST_F(PemrixVst3, TailIsInfiniteInEveryState) {
    constexpr uint32_t kEndless = 0xffffffff;
    Vst3Instance inst(*lib_);
    // Saved before activation and loaded back after the settings below.
    auto state = inst.save_state();
    ASSERT_TRUE(state);
    EXPECT_EQ(inst.tail(), kEndless);
    ASSERT_TRUE(inst.activate(44100.0, 256));
    EXPECT_EQ(inst.tail(), kEndless);
    Signal in(2, 256, 11);
    auto out = in.zeros();
    // Resonance, cutoff and oversampling, normalised.
    const std::tuple<double, double, double> settings[] = {{1.0, 0.5, 1.0}, {0.0, 0.0, 0.0}, {0.95, 1.0, 1.0 / 3.0}};
    // Full resonance, everything at zero, and near-full resonance at maximum cutoff: the tail is
    // the same for each.
    for (auto [resonance, cutoff, oversampling] : settings) {
        ParameterChanges changes;
        changes.add(framework::param_hash("re"), resonance);
        changes.add(framework::param_hash("fr"), cutoff);
        changes.add(framework::param_hash("xsmpl"), oversampling);
        ASSERT_EQ(inst.process(in.ptrs(), 2, out.ptrs(), 2, nullptr, 0, 256, &changes), kResultOk);
        EXPECT_EQ(inst.tail(), kEndless) << resonance << " " << cutoff << " " << oversampling;
    }
    ASSERT_EQ(inst.load_state(*state), kResultOk);
    EXPECT_EQ(inst.tail(), kEndless);
    inst.deactivate();
    EXPECT_EQ(inst.tail(), kEndless);
}

TEST_F(PemrixVst3, ActivationNeedsAUsableSampleRate) {
    Vst3Instance inst(*lib_);
    EXPECT_EQ(inst.component->setActive(true), kResultFalse);  // no setupProcessing yet
    // 1e-300 is zero in single precision, where the engine runs; 1e-40 has no finite period there.
    for (double rate : {std::nan(""), -1.0, 0.0, 1e-300, 1e-40, 1e300}) EXPECT_FALSE(inst.activate(rate, 64)) << rate;
    EXPECT_TRUE(inst.activate(48000.0, 64));
}

TEST_F(PemrixVst3, StateIsTheJsonDocumentAlone) {
    Vst3Instance a(*lib_);
    auto bytes = a.save_state();
    ASSERT_TRUE(bytes);
    const std::string doc(bytes->begin(), bytes->end());
    // rfind with position 0 can only match at the start, so this checks that the document begins
    // with the version and then the params member.
    EXPECT_EQ(doc.rfind("{\"version\":\"1.0.1\",\"params\":{", 0), 0u) << doc;
    EXPECT_EQ(a.component->getState(nullptr), kInvalidArgument);

    Vst3Instance b(*lib_);
    // The same bytes are loaded once inactive and once active.
    EXPECT_EQ(b.load_state(*bytes), kResultOk);
    ASSERT_TRUE(b.activate(48000.0, 64));
    EXPECT_EQ(b.load_state(*bytes), kResultOk);
    EXPECT_EQ(b.component->setState(nullptr), kInvalidArgument);
    // A single '{' is an unfinished document.
    EXPECT_EQ(b.load_state({'{'}), kResultFalse);
    const std::string no_fields = R"({"params":{}})";
    // A document with params but no fields is refused, as in the params tests.
    EXPECT_EQ(b.load_state({no_fields.begin(), no_fields.end()}), kResultFalse);

    // Read from the current position to the end.
    std::vector<uint8_t> prefixed = {'x', 'y'};
    prefixed.insert(prefixed.end(), bytes->begin(), bytes->end());
    MemoryStream s(prefixed);
    int64_t pos = 0;
    // Seek past the two prefix bytes; setState must read from here, not from the start.
    s.seek(2, IBStream::kSeekSet, &pos);
    EXPECT_EQ(b.component->setState(&s), kResultOk);
    // A stream that cannot seek, or that holds fewer bytes than it claims.
    MemoryStream no_seek(*bytes);
    no_seek.fail_seek_ = true;
    EXPECT_EQ(b.component->setState(&no_seek), kResultFalse);
    MemoryStream short_stream(*bytes);
    // The stream claims ten bytes more than it holds.
    short_stream.claimed_extra_ = 10;
    EXPECT_EQ(b.component->setState(&short_stream), kResultFalse);
    MemoryStream huge(*bytes);
    // A claim of 2^40 bytes, far past the real size, must be refused too.
    huge.claimed_extra_ = int64_t(1) << 40;
    EXPECT_EQ(b.component->setState(&huge), kResultFalse);
}

}  // namespace
