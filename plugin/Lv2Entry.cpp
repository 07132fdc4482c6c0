// The bundle's LV2 entry points: a thin layer around the framework's LV2 client (whose own
// entry points are renamed at build time, see CMakeLists.txt). The framework keeps doing the
// work; the layer adds what hosts rely on and the framework does not do:
// - the play head reads the position the way Ardour and jalv send it (bar and bar beat, or
//   frame), not only time:beat;
// - every parameter is reported to the host after instantiation, after a state restore and
//   on patch:Get, typed as its range;
// - freeing an instance stops everything of it that runs on the message thread before the
//   framework destroys anything, and instances created and freed on several host threads at
//   once are taken one at a time.

#include "plugin/EditorWindowHints.h"
#include "plugin/HostPlayHead.h"
#include "plugin/ParameterReporter.h"
#include "plugin/ProcessorCapture.h"
#include "processor/VelmoranProcessor.h"

#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

extern "C"
{
    const LV2_Descriptor* velmoran_framework_lv2_descriptor (uint32_t index);
    const LV2UI_Descriptor* velmoran_framework_lv2ui_descriptor (uint32_t index);
}

namespace velmoran::lv2client
{
namespace
{
constexpr const char* kPluginUri = JucePlugin_LV2URI;

/** Lists each parameter's property URI and range type, for the build's Turtle correction. */
constexpr const char* kParameterTypesUri = "urn:tarvik:velmoran#parameterTypes";
constexpr const char* kTurtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

struct ParameterTypesFeature
{
    const char* (*describe)();
};

const LV2_Descriptor& framework()
{
    static const auto* descriptor = velmoran_framework_lv2_descriptor (0);
    return *descriptor;
}

/** Held around the framework's instantiate and cleanup. The framework counts its users in a
    plain integer and stops its shared message thread when the last instance goes: an instance
    created on another thread meanwhile could be left with a stopped message loop, or with
    none, and a later free could crash.

    Lock order: this lock first, then what the framework takes inside it (its message thread's
    start and stop, the X display). Nothing running on the message thread or holding the
    display takes it, and it is never held while waiting for the message thread: freeing waits
    for nothing there but a callback of the instance under way, and does so before taking it,
    because with an editor open the message thread is the host's UI thread, which may itself
    be on its way into instantiate.
*/
std::mutex& lifecycleLock()
{
    static std::mutex lock;
    return lock;
}

const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return *feature;
    return nullptr;
}

struct Instance
{
    LV2_Handle framework = nullptr;
    VelmoranProcessor* processor = nullptr;
    std::unique_ptr<HostPlayHead> playHead;
    std::unique_ptr<ParameterReporter> reporter;
    LV2_URID sequenceType = 0;
    uint32_t inputPort = 0;
    uint32_t outputPort = 0;
    const LV2_Atom_Sequence* input = nullptr;
    LV2_Atom_Sequence* output = nullptr;
};

Instance& instanceOf (LV2_Handle handle)
{
    return *static_cast<Instance*> (handle);
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    auto instance = std::make_unique<Instance>();
    ProcessorCapture capture;
    {
        const std::lock_guard<std::mutex> lock (lifecycleLock());
        instance->framework = framework().instantiate (&framework(), sampleRate, bundlePath, features);
    }

    if (instance->framework == nullptr)
        return nullptr;

    const auto* mapFeature = findFeature (features, LV2_URID__map);
    auto* processor = capture.processor();
    instance->processor = dynamic_cast<VelmoranProcessor*> (processor);

    if (processor != nullptr && mapFeature != nullptr)
    {
        const auto& map = *static_cast<const LV2_URID_Map*> (mapFeature->data);
        instance->playHead = std::make_unique<HostPlayHead> (map, sampleRate);
        instance->reporter = std::make_unique<ParameterReporter> (*processor, map, kPluginUri);
        instance->sequenceType = map.map (map.handle, LV2_ATOM__Sequence);

        // The framework numbers the atom ports right after the audio ports, input first.
        const auto audioPorts = processor->getTotalNumInputChannels() + processor->getTotalNumOutputChannels();
        instance->inputPort = static_cast<uint32_t> (audioPorts);
        instance->outputPort = static_cast<uint32_t> (audioPorts + 1);

        // The framework sets its own play head once, in its instance's constructor.
        processor->setPlayHead (instance->playHead.get());
    }

    return instance.release();
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instanceOf (handle);
    if (instance.reporter != nullptr && port == instance.inputPort)
        instance.input = static_cast<const LV2_Atom_Sequence*> (data);
    else if (instance.reporter != nullptr && port == instance.outputPort)
        instance.output = static_cast<LV2_Atom_Sequence*> (data);

    framework().connect_port (instance.framework, port, data);
}

void activate (LV2_Handle handle)
{
    if (framework().activate != nullptr)
        framework().activate (instanceOf (handle).framework);
}

void run (LV2_Handle handle, uint32_t sampleCount)
{
    auto& instance = instanceOf (handle);

    if (instance.playHead == nullptr)
    {
        framework().run (instance.framework, sampleCount);
        return;
    }

    instance.playHead->beginBlock();

    if (instance.input != nullptr && instance.input->atom.type == instance.sequenceType)
    {
        const auto& body = instance.input->body;
        for (const auto* event = lv2_atom_sequence_begin (&body);
             !lv2_atom_sequence_is_end (&body, instance.input->atom.size, event);
             event = lv2_atom_sequence_next (event))
        {
            instance.playHead->read (event->body);
            if (instance.reporter->isReportRequest (event->body))
                instance.reporter->requestReport();
        }
    }

    // The host gives the output's room in its size; the framework replaces it with what it wrote.
    const auto capacity = instance.output != nullptr ? instance.output->atom.size : 0u;

    framework().run (instance.framework, sampleCount);

    if (instance.output != nullptr)
        instance.reporter->completeOutput (*instance.output, capacity);
}

void deactivate (LV2_Handle handle)
{
    if (framework().deactivate != nullptr)
        framework().deactivate (instanceOf (handle).framework);
}

void cleanup (LV2_Handle handle)
{
    std::unique_ptr<Instance> instance (&instanceOf (handle));

    // The framework's instance destroys its parameter storage, a listener of the processor,
    // before the processor: nothing on the message thread may change a parameter by then.
    // This waits for a callback under way there, so it comes before the lock.
    if (instance->processor != nullptr)
        instance->processor->stopMessageThreadUsers();

    const std::lock_guard<std::mutex> lock (lifecycleLock());
    // The processor goes first: it holds the play head that the instance owns.
    framework().cleanup (instance->framework);
}

const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*> (framework().extension_data (LV2_STATE__interface));
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t flags,
                            const LV2_Feature* const* features)
{
    return frameworkState()->save (instanceOf (handle).framework, store, state, flags, features);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               uint32_t flags, const LV2_Feature* const* features)
{
    auto& instance = instanceOf (handle);
    const auto status = frameworkState()->restore (instance.framework, retrieve, state, flags, features);

    // Whatever the restore changed, the host's controls show the document's values next.
    if (instance.reporter != nullptr)
        instance.reporter->requestReport();

    return status;
}

const char* describeParameterTypesOnce()
{
    static const std::string text = []
    {
        const std::lock_guard<std::mutex> lock (lifecycleLock());
        const juce::ScopedJuceInitialiser_GUI initialiser;
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        return describeParameterTypes (*processor, kPluginUri);
    }();
    return text.c_str();
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state{saveState, restoreState};
    static const ParameterTypesFeature parameterTypes{describeParameterTypesOnce};

    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return frameworkState() != nullptr ? &state : nullptr;

    if (std::strcmp (uri, kParameterTypesUri) == 0)
        return &parameterTypes;

    // The framework's description of itself for the build; it needs no instance.
    if (std::strcmp (uri, kTurtleRecallUri) == 0)
        return framework().extension_data (uri);

    return nullptr;
}

//==============================================================================
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function writeFunction, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    const auto* frameworkUi = velmoran_framework_lv2ui_descriptor (0);

    // The editor reaches the processor through the framework's own instance.
    std::vector<LV2_Feature> copies;
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        copies.push_back (**feature);

    for (auto& feature : copies)
        if (std::strcmp (feature.URI, LV2_INSTANCE_ACCESS_URI) == 0 && feature.data != nullptr)
            feature.data = instanceOf (feature.data).framework;

    std::vector<const LV2_Feature*> pointers;
    for (const auto& feature : copies)
        pointers.push_back (&feature);
    pointers.push_back (nullptr);

    auto* handle = frameworkUi->instantiate (frameworkUi, pluginUri, bundlePath, writeFunction, controller, widget,
                                             pointers.data());

    if (handle != nullptr && widget != nullptr && *widget != nullptr)
        holdEditorWindowSize (reinterpret_cast<unsigned long> (*widget));

    return handle;
}
} // namespace
} // namespace velmoran::lv2client

extern "C"
{
    LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
    {
        using namespace velmoran::lv2client;

        if (index != 0)
            return nullptr;

        static const LV2_Descriptor descriptor{kPluginUri, instantiate, connectPort, activate,
                                               run,        deactivate,  cleanup,     extensionData};
        return &descriptor;
    }

    LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
    {
        using namespace velmoran::lv2client;

        const auto* frameworkUi = velmoran_framework_lv2ui_descriptor (index);
        if (frameworkUi == nullptr)
            return nullptr;

        static const LV2UI_Descriptor descriptor{frameworkUi->URI, instantiateUi, frameworkUi->cleanup,
                                                 frameworkUi->port_event, frameworkUi->extension_data};
        return &descriptor;
    }
}
