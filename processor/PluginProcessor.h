#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/ModulationEngine.h"
#include "dsp/SafetyLimiter.h"
#include "dsp/SlotChain.h"
#include "model/ScalingModes.h"
#include "processor/EditTransaction.h"
#include "processor/EditorSizeStore.h"
#include "processor/ModulationHistoryRing.h"
#include "processor/MessageThreadExclusion.h"
#include "processor/MidiLearn.h"
#include "processor/ModulationMatrix.h"
#include "processor/ParameterAccess.h"
#include "processor/ParameterIndex.h"
#include "processor/RandomLocks.h"
#include "processor/Randomiser.h"
#include "processor/ResetRequest.h"
#include "processor/SlotActions.h"
#include "processor/StateCodec.h"
#include "processor/TreeFlushGate.h"

#include "plugin/Vst3StateGate.h"
#include "services/UpdateService.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class ZorvVeskAudioProcessor : public juce::AudioProcessor
{
public:
    using EditorSize = EditorSizeStore::Size;

    static constexpr int minEditorWidth = EditorSizeStore::minWidth;
    static constexpr int maxEditorWidth = EditorSizeStore::maxWidth;
    static constexpr int minEditorHeight = EditorSizeStore::minHeight;
    static constexpr int maxEditorHeight = EditorSizeStore::maxHeight;

    ZorvVeskAudioProcessor();
    ~ZorvVeskAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 30.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    juce::VST3ClientExtensions* getVST3ClientExtensions() override { return &vst3StateGate; }

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    EditorSize getEditorSize() const noexcept { return editorSize.get(); }
    void setEditorSize(int width, int height) noexcept { editorSize.set(width, height); }

    juce::AudioProcessorValueTreeState& getParameterTree() { return parameters; }
    juce::UndoManager& getUndoManager() { return undoManager; }
    // Every edit action, in the processor or its parts, opens its undo step here.
    EditTransaction& getEditTransaction() noexcept { return editTransaction; }
    ZorvUpdate::Service& getUpdateService() { return updateService; }
    // Whether the tree's flush timer runs (only while prepared or an editor is open).
    bool isTreeFlushTimerRunning() const { return treeFlushGate.isTimerRunning(); }
    double getCurrentSampleRate() const { return currentSampleRate; }

    // Host parameter order: the index of a parameter is what a MIDI assignment targets.
    const std::vector<juce::RangedAudioParameter*>& getParameterList() const noexcept { return parameterIndex.list(); }
    // Index of the parameter in getParameterList(), or -1.
    int getParameterIndex(const juce::String& parameterId) const { return parameterIndex.indexOf(parameterId); }
    const ParameterIndex& getParameterIndexTable() const noexcept { return parameterIndex; }
    bool isParameterBool(int index) const noexcept { return parameterIndex.isBool(index); }

    SlotChain& getSlotChain() { return slotChain; }
    const SlotChain& getSlotChain() const { return slotChain; }
    ModulationEngine& getModulationEngine() { return modulationEngine; }
    const ModulationEngine& getModulationEngine() const { return modulationEngine; }

    // The parts the processor owns; each holds only the collaborators it uses.
    StateCodec& getStateCodec() noexcept { return stateCodec; }
    MidiLearn& getMidiLearn() noexcept { return midiLearnPart; }
    const MidiLearn& getMidiLearn() const noexcept { return midiLearnPart; }
    Randomiser& getRandomiser() noexcept { return randomiser; }
    const Randomiser& getRandomiser() const noexcept { return randomiser; }
    ModulationMatrix& getModulationMatrix() noexcept { return modulationMatrix; }
    const ModulationMatrix& getModulationMatrix() const noexcept { return modulationMatrix; }
    SlotActions& getSlotActions() noexcept { return slotActions; }
    const SlotActions& getSlotActions() const noexcept { return slotActions; }
    RandomLocks& getRandomLocks() noexcept { return randomLocks; }
    const RandomLocks& getRandomLocks() const noexcept { return randomLocks; }

    // Undo and redo of the last user action; afterwards the order and slot types follow the tree.
    bool performUndo();
    bool performRedo();

    // Writes pending parameter values into the tree, so they join the transaction open now.
    void flushParameterValuesToState();

    // Which colour slider of the UI settings page shows brightness instead of hue, in colour-role
    // order, so a reopened editor keeps the modes; message thread only, saved nowhere.
    std::array<bool, 4> uiBrightnessModes{};

    // Asks the audio thread to reset every slot and the limiter at the start of its next block
    // (PANIC, Init).
    void requestResetAll() noexcept { resetRequest.request(); }
    bool isResetAllRequested() const noexcept { return resetRequest.isPending(); }
    // Takes the pending request, as the audio thread does at each block start: true if there was one.
    bool takeResetAllRequest() noexcept { return resetRequest.take(); }

    // The host transport's play state as of the last audio block.
    bool hostIsPlaying() const noexcept { return hostPlaying.load(std::memory_order_relaxed); }

    // Live display feed: the audio thread pushes only while a reader is registered.
    ModulationHistoryRing& getModulationHistoryRing() noexcept { return historyRing; }
    void pushModulationHistory(int sampleCount) noexcept;
    int readModulationHistory(std::uint32_t& position, ModulationHistoryRing::Entry* output, int capacity) const noexcept;

private:
    // Stop fade of the audio callback.
    int stopFadeRemaining = 0;
    int stopFadeLength = 1;

    // Built before everything else and destroyed after it; its worker touches nothing of the processor.
    ZorvUpdate::Service updateService;
    // Keeps the message thread's callbacks out while everything declared below is built or goes.
    MessageThreadExclusion messageThreadExclusion;

    juce::UndoManager undoManager{50000, 64};
    juce::AudioProcessorValueTreeState parameters;
    // Stops the tree's timer as soon as the tree is built; it runs while prepared or shown.
    TreeFlushGate treeFlushGate{parameters};
    // Every edit action opens its undo transaction through this one.
    EditTransaction editTransaction{parameters, undoManager};

    SlotChain slotChain;
    ModulationEngine modulationEngine;

    ZorvSlotDSP::SafetyLimiter limiter;
    // Reset since it last ran: resetting it again would change nothing and cost a block's worth of stores.
    bool limiterIdle = false;
    double currentSampleRate = 48000.0;

    float inputLevelFollower = 0.0f;
    float transientEnvelope = 0.0f;
    int transientHoldSamples = 0;
    bool wasPlaying = false;
    struct LastPosition
    {
        double quarterNotes = 0.0;
        bool valid = false;
    } lastPosition;

    std::atomic<bool> hostPlaying{false};
    ResetRequest resetRequest;
    EditorSizeStore editorSize;

    // Cached parameter pointers, the parameter index and the modulation history ring join below,
    // in that order.

    // Raw values of the tree read by the audio callback; null when the tree lacks the parameter.
    std::atomic<float>* limiterAmountValue = nullptr;
    std::atomic<float>* inputBypassValue = nullptr;
    std::atomic<float>* outputBypassValue = nullptr;
    std::array<std::atomic<float>*, numEffectSlots> slotBypassValues{};
    std::array<std::array<std::atomic<float>*, numEffectTypes>, numEffectSlots> slotMixValues{};
    std::array<std::array<bool, numEffectTypes>, numEffectSlots> slotHasMix{};

    ParameterIndex parameterIndex;

    ModulationHistoryRing historyRing;

    void reapplyAfterUndoOrRedo();

    // Audio-callback stages.
    void applyInputLevelAndTransient(const juce::AudioBuffer<float>& buffer, bool& transient) noexcept;
    void readTransport(double& tempo, bool& playing, ModulationEngine::Transport& position, bool& restarted) noexcept;
    void applySafetyLimiter(juce::AudioBuffer<float>& buffer) noexcept;
    void applyStopFade(juce::AudioBuffer<float>& buffer) noexcept;

    void cacheParameterPointers();
    void buildParameterIndex();

    // The owned parts, after everything they read and each after the parts it calls; they do no
    // work when built or destroyed, except that a profile save still pending is written as the
    // randomiser goes.
    RandomLocks randomLocks{parameters};
    ModulationMatrix modulationMatrix{parameters, editTransaction, slotChain, modulationEngine, randomLocks};
    SlotActions slotActions{parameters, editTransaction, slotChain, parameterIndex, modulationMatrix, randomLocks,
                            resetRequest};
    Randomiser randomiser{parameters, editTransaction, slotChain, randomLocks, slotActions, modulationMatrix};
    MidiLearn midiLearnPart{parameters, editTransaction, parameterIndex};
    StateCodec stateCodec{parameters, editTransaction, slotChain, parameterIndex, editorSize,
                          randomLocks, slotActions, modulationMatrix, midiLearnPart};
    Vst3StateGate vst3StateGate{[this] { return getPlayHead(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvVeskAudioProcessor)
};
