// Identity of the plug-in and the instance factory both host entries use.
#include "framework/plugin.h"
#include "plug.h"

namespace framework {

const PluginInfo& plugin_info() {
    static constexpr const char* features[] = {"audio-effect", "filter", nullptr};
    static const PluginInfo info{
        .id = "zorvik.pemrix",
        .name = "pemrix",
        .vendor = "zorvik",
        .version = "1.0.1",
        .description = "a multimodal ladder",
        .url = "https://zorvik.example/pemrix",
        .email = "support@zorvik.example",
        .clap_features = features,
        .vst3_subcategories = "Fx|Filter",
    };
    return info;
}

std::unique_ptr<HostPlugin> create_plugin() { return std::make_unique<pemrix::Plug>(); }

}  // namespace framework
