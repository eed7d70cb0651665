/*
 * Loads the VST3 module, enters it, creates its component and controller through the factory and
 * connects the two, all in the constructor. A failed step returns early and leaves isReady()
 * false, with whatever was obtained so far kept in the members. release() undoes the steps in
 * reverse and clears those members, so the destructor can call it again after a test has chosen
 * the order itself.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Has to stand before the include below, which reads it to bring in the SDK's declarations without
// its sources.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "tests/support/Vst3BundleLayout.h"

namespace zorv::test
{
// The module driven through its bare VST3 interfaces, the way any host other than JUCE's does:
// one audio component and one edit controller, initialised and connected to each other.
class RawVst3Instance
{
public:
    RawVst3Instance()
    {
        using namespace Steinberg;
        if (!lib.open(vst3ModuleIn(juce::File(ZORV_VST3_BUNDLE)).getFullPathName()))
            return;
        using FactoryFn = IPluginFactory* (*)();
#if defined(_WIN32)
        // A Windows module is entered and left without arguments, under other names.
        using EntryFn = bool (*)();
        auto entry = reinterpret_cast<EntryFn>(lib.getFunction("InitDll"));
        exitFn = reinterpret_cast<ExitFn>(lib.getFunction("ExitDll"));
        const auto enter = [&] { return entry(); };
#else
        using EntryFn = bool (*)(void*);
        auto entry = reinterpret_cast<EntryFn>(lib.getFunction("ModuleEntry"));
        exitFn = reinterpret_cast<ExitFn>(lib.getFunction("ModuleExit"));
        const auto enter = [&] { return entry(lib.getNativeHandle()); };
#endif
        auto getFactory = reinterpret_cast<FactoryFn>(lib.getFunction("GetPluginFactory"));
        // The entry points are tested before enter() runs, since it calls through one of them.
        if (entry == nullptr || exitFn == nullptr || getFactory == nullptr || !enter())
            return;
        // Set once entry has succeeded, so that release() calls the exit function just for a
        // module that was really entered.
        entered = true;
        factory = getFactory();
        if (factory == nullptr)
            return;
        // The module may list its classes in any order; the category tells which of them is the
        // controller and which the component.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) != kResultOk)
                continue;
            if (juce::String(info.category) == kVstComponentControllerClass)
                factory->createInstance(info.cid, Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
            if (juce::String(info.category) == kVstAudioEffectClass)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        if (controller == nullptr || component == nullptr || component->initialize(nullptr) != kResultOk
            || controller->initialize(nullptr) != kResultOk)
            return;
        // Each successful query adds a reference of its own, which release() gives back separately
        // from those of the component and controller.
        if (component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint)) != kResultOk
            || controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint))
                   != kResultOk)
            return;
        // Each side is told of its peer by its own call, hence one connect() in either direction.
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        ready = true;
    }

    // Harmless after an explicit release(): the pointers are null and entered is false by then.
    ~RawVst3Instance() { release(true); }

    // A copy would hold the same raw references and release them a second time.
    RawVst3Instance(const RawVst3Instance&) = delete;
    RawVst3Instance& operator=(const RawVst3Instance&) = delete;

    bool isReady() const { return ready; }
    // Call it only while isReady() is true; before that and after release() the pointer may be
    // null.
    Steinberg::Vst::IEditController& getController() const { return *controller; }

    // Disconnects, terminates and releases both halves: the controller first (as JUCE's host
    // does) or the component first (as other hosts do); then leaves the module.
    void release(bool controllerFirst)
    {
        // The halves part while both still exist; the connection references go next, ahead of
        // terminate().
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        releaseInterface(componentPoint);
        releaseInterface(controllerPoint);
        if (controllerFirst)
        {
            terminateAndRelease(controller);
            terminateAndRelease(component);
        }
        else
        {
            terminateAndRelease(component);
            terminateAndRelease(controller);
        }
        // The factory goes after the objects it made and before the exit function, as its code
        // belongs to the module too.
        releaseInterface(factory);
        if (entered)
            exitFn();
        entered = false;
        ready = false;
    }

private:
    using ExitFn = bool (*)();

    // Takes the pointer by reference so that the member itself becomes null and a repeated call
    // does nothing.
    template <typename Interface>
    static void releaseInterface(Interface*& p)
    {
        if (p != nullptr)
            p->release();
        p = nullptr;
    }

    template <typename Interface>
    static void terminateAndRelease(Interface*& p)
    {
        // terminate() has to come before the reference is given up, as the object may be gone
        // afterwards.
        if (p != nullptr)
            p->terminate();
        releaseInterface(p);
    }

    // Closed by its own destructor, which runs after the body of ~RawVst3Instance(), so the
    // module's code stays loaded throughout release().
    juce::DynamicLibrary lib;
    ExitFn exitFn = nullptr;
    bool entered = false;
    bool ready = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};
} // namespace zorv::test
