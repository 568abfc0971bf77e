// The library's exported entry points: the CLAP entry record, the VST3 factory
// and the VST3 module functions.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "framework/log.h"
#include "framework/plugin.h"
#include "com_object.h"
#include "text.h"
#include "wrappers.h"

// Exported names get C linkage and default visibility, so a host can look them up by their plain
// names even when everything else in the library is hidden.
#define PEMRIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace framework {
namespace {

// ---- CLAP ----

// Built on the first factory call and kept until the library is unloaded; it
// owns copies of every text it points at.
struct Descriptor {
    // The record below points into these strings, so the Descriptor must outlive every use of the
    // record; descriptor() keeps it in a static for that reason.
    std::string id, name, vendor, url, version, description;
    std::vector<std::string> feature_texts;
    // Pointers into feature_texts, ending in a null entry. They are taken only once feature_texts
    // has stopped growing, so the texts never move afterwards.
    std::vector<const char*> features;
    clap::PluginDescriptor record{};

    Descriptor() {
        const PluginInfo& info = plugin_info();
        id = info.id;
        name = info.name;
        vendor = info.vendor;
        url = info.url;
        version = info.version;
        description = info.description;
        // If clap_features is null, the list is empty and features holds only the null terminator.
        for (const char* const* f = info.clap_features; f && *f; ++f) feature_texts.emplace_back(*f);
        for (auto& f : feature_texts) features.push_back(f.c_str());
        features.push_back(nullptr);
        // The url text fills two of the fields, and one field is left null.
        record = {clap::kVersion, id.c_str(),      name.c_str(),        vendor.c_str(), url.c_str(),
                  url.c_str(),    nullptr,         version.c_str(),     description.c_str(), features.data()};
    }
};

// A function-local static is built once, even when the first calls race, and then stays alive
// until the library is unloaded.
const clap::PluginDescriptor& descriptor() {
    static const Descriptor d;
    return d.record;
}

// Builds the descriptor here so that the copying happens before any later factory call needs it.
uint32_t clap_plugin_count(const clap::PluginFactory*) {
    descriptor();
    return 1;
}

const clap::PluginDescriptor* clap_plugin_descriptor(const clap::PluginFactory*, uint32_t index) {
    const auto& d = descriptor();
    return index == 0 ? &d : nullptr;
}

// Only the single declared id creates a plug-in. A null id or any other id gives null.
const clap::Plugin* clap_create(const clap::PluginFactory*, const clap::Host* host, const char* plugin_id) {
    const auto& d = descriptor();
    if (plugin_id == nullptr || std::strcmp(plugin_id, d.id) != 0) return nullptr;
    return create_clap_plugin(host, &d);
}

const clap::PluginFactory kClapFactory{&clap_plugin_count, &clap_plugin_descriptor, &clap_create};

bool clap_init(const char*) {
    log_init();
    return true;
}

void clap_deinit() {}

// Only the CLAP plug-in factory is served; every other factory id gets null.
const void* clap_get_factory(const char* factory_id) {
    if (factory_id == nullptr || std::strcmp(factory_id, clap::kPluginFactoryId) != 0) return nullptr;
    return &kClapFactory;
}

// ---- VST3 ----

constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSdkVersion = "VST 3.6.14";
constexpr uint32_t kSimpleModeSupported = 2;

class Factory final : public vst3::IPluginFactory3 {
public:
    // Every identifier maps to this same object, because the factory implements each interface
    // version in one class.
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
        return query_interface(iid, obj,
                               {{&vst3::kFUnknownIid, this},
                                {&vst3::kIPluginFactoryIid, this},
                                {&vst3::kIPluginFactory2Iid, this},
                                {&vst3::kIPluginFactory3Iid, this}});
    }
    uint32_t addRef() override { return refs_.add(); }
    // RefCount starts at one, so the reference handed out by GetPluginFactory is the first. The
    // last release deletes the factory.
    uint32_t release() override { return refs_.release(this); }

    // Zeroing the record first leaves unset fields at zero and keeps each copied text terminated.
    vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override {
        if (!info) return vst3::kInvalidArgument;
        const PluginInfo& p = plugin_info();
        *info = {};
        copy_text(info->vendor, sizeof info->vendor, p.vendor);
        copy_text(info->url, sizeof info->url, p.url);
        copy_text(info->email, sizeof info->email, p.email);
        info->flags = vst3::PFactoryInfo::kUnicode;
        return vst3::kResultOk;
    }
    int32_t countClasses() override { return 1; }

    // The only valid index is 0, because countClasses reports a single class.
    vst3::tresult getClassInfo(int32_t index, vst3::PClassInfo* info) override {
        if (index != 0 || !info) return vst3::kInvalidArgument;
        *info = {};
        fill_common(*info);
        return vst3::kResultOk;
    }
    vst3::tresult getClassInfo2(int32_t index, vst3::PClassInfo2* info) override {
        if (index != 0 || !info) return vst3::kInvalidArgument;
        const PluginInfo& p = plugin_info();
        *info = {};
        fill_common(*info);
        info->class_flags = kSimpleModeSupported;
        copy_text(info->sub_categories, sizeof info->sub_categories, p.vst3_subcategories);
        copy_text(info->vendor, sizeof info->vendor, p.vendor);
        copy_text(info->version, sizeof info->version, p.version);
        copy_text(info->sdk_version, sizeof info->sdk_version, kSdkVersion);
        return vst3::kResultOk;
    }
    // The name, vendor, version and SDK texts are widened to UTF-16 and bounded by their element
    // count, while the category texts stay 8-bit and are bounded by byte size.
    vst3::tresult getClassInfoUnicode(int32_t index, vst3::PClassInfoW* info) override {
        if (index != 0 || !info) return vst3::kInvalidArgument;
        const PluginInfo& p = plugin_info();
        *info = {};
        std::memcpy(info->cid, vst3_class_id().data(), 16);
        info->cardinality = vst3::PClassInfo::kManyInstances;
        copy_text(info->category, sizeof info->category, kCategory);
        copy_text_utf16(info->name, std::size(info->name), p.name);
        info->class_flags = kSimpleModeSupported;
        copy_text(info->sub_categories, sizeof info->sub_categories, p.vst3_subcategories);
        copy_text_utf16(info->vendor, std::size(info->vendor), p.vendor);
        copy_text_utf16(info->version, std::size(info->version), p.version);
        copy_text_utf16(info->sdk_version, std::size(info->sdk_version), kSdkVersion);
        return vst3::kResultOk;
    }
    vst3::tresult setHostContext(vst3::FUnknown*) override { return vst3::kResultOk; }

    // A cid that does not match, or a null out-pointer, is refused before anything is created.
    vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override {
        if (!cid || !obj || !vst3::uid_equal(cid, vst3_class_id())) return vst3::kInvalidArgument;
        vst3::IComponent* component = create_vst3_component();
        const vst3::tresult result = component->queryInterface(iid, obj);
        // If the query fails, this release removes the component's only known reference, and the
        // caller receives null.
        component->release();  // the creation reference; a matched interface holds its own
        if (result != vst3::kResultOk) {
            *obj = nullptr;
            return vst3::kInvalidArgument;
        }
        return vst3::kResultOk;
    }

private:
    // Works for both PClassInfo and PClassInfo2, since each has these four fields with the same
    // names.
    template <class Info>
    static void fill_common(Info& info) {
        std::memcpy(info.cid, vst3_class_id().data(), 16);
        info.cardinality = vst3::PClassInfo::kManyInstances;
        copy_text(info.category, sizeof info.category, kCategory);
        copy_text(info.name, sizeof info.name, plugin_info().name);
    }

    RefCount refs_;
};

}  // namespace

// The id is the first bytes of the plug-in id text, padded with zeros. For example, "abc" gives
// 'a', 'b', 'c' followed by zeros. Ids that share their first u.size() characters map to the same
// class id.
const vst3::Uid& vst3_class_id() {
    static const vst3::Uid id = [] {
        vst3::Uid u{};
        const std::string_view text = plugin_info().id;
        for (size_t i = 0; i < u.size() && i < text.size(); ++i) u[i] = uint8_t(text[i]);
        return u;
    }();
    return id;
}

}  // namespace framework

PEMRIX_EXPORT const framework::clap::PluginEntry clap_entry{
    framework::clap::kVersion, &framework::clap_init, &framework::clap_deinit, &framework::clap_get_factory};

// Each call returns a new factory that carries one reference owned by the caller.
PEMRIX_EXPORT framework::vst3::IPluginFactory* GetPluginFactory() {
    framework::log_init();
    return new framework::Factory();
}

// The module argument is ignored. Like GetPluginFactory, this only makes sure logging is set up.
PEMRIX_EXPORT bool ModuleEntry(void*) {
    framework::log_init();
    return true;
}

PEMRIX_EXPORT bool ModuleExit() { return true; }
