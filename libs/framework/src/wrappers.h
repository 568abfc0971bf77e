#pragma once
// The two host-facing wrappers, as the entry points build them.
#include "framework/clap/abi.h"
#include "framework/vst3/abi.h"

namespace framework {

// A new CLAP plug-in record around a new plug-in instance; freed by its destroy.
const clap::Plugin* create_clap_plugin(const clap::Host* host, const clap::PluginDescriptor* descriptor);

// A new VST3 component object (reference count 1) around a new plug-in instance.
vst3::IComponent* create_vst3_component();

// The 16-byte class id hosts see under VST3: the plug-in id's bytes, zero-filled.
const vst3::Uid& vst3_class_id();

}  // namespace framework
