/*
 * Runs the plugin's audio callback and passes the host's calls for state, editor and lifecycle to
 * the parts the processor owns. A block flows one way: MIDI, input level and onset detection, host
 * transport, modulation engine, slot chain, limiter, then the stop fade. The early stages feed the
 * modulation engine before it runs, and the slots receive its results through one context struct.
 * Followers, counters and the last transport position carry over between blocks and start afresh
 * in prepareToPlay. Cached parameter values are atomics read with relaxed order, and a null
 * pointer counts as off or zero.
 */
#include "processor/PluginProcessor.h"

#include "editor/shell/PluginEditor.h"
#include "processor/ParameterLayout.h"
#include "model/SlotParameterIds.h"
#include "model/ModulationSources.h"

ZorvVeskAudioProcessor::ZorvVeskAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, &undoManager, juce::Identifier("ZorvVeskState"), createParameterLayout())
{
    stateCodec.setInitialStateProperties();
    randomiser.loadRandomisationSettings();

    {
        std::array<std::atomic<float>*, numEffectSlots> bypassValues{};
        for (int s = 0; s < numEffectSlots; ++s)
            bypassValues[static_cast<size_t>(s)] = parameters.getRawParameterValue(slotBypassParameterId(s));
        slotChain.setParameterTree(&parameters, bypassValues);
    }
    slotActions.refreshSlotTypesFromState();

    // These pointers need the finished parameter tree. The index comes before the MIDI table
    // because MIDI assignments address parameters by their index.
    cacheParameterPointers();
    buildParameterIndex();
    midiLearnPart.initMidiAssignmentTable();
    midiLearnPart.reloadMidiSettings();
    messageThreadExclusion.release();
}

ZorvVeskAudioProcessor::~ZorvVeskAudioProcessor()
{
    // A destructor body runs before any member is destroyed, so the message thread is already held
    // off when the first of them goes.
    messageThreadExclusion.acquire();
}

const juce::String ZorvVeskAudioProcessor::getName() const
{
    return "ZorvVesk Zuri";
}

// A VST3 program list whose only program has no name fails conformance checks and shows
// a blank entry in hosts, so the one program is called "Default".
const juce::String ZorvVeskAudioProcessor::getProgramName(int)
{
    return "Default";
}

void ZorvVeskAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    stateCodec.writeStateToBlock(destData);
}

void ZorvVeskAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    stateCodec.restoreStateFromBinary(data, sizeInBytes);
}

void ZorvVeskAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The floors keep a zero or negative rate or block size from a host out of every prepare call
    // below.
    currentSampleRate = juce::jmax(sampleRate, 1.0);
    const auto maxBlock = juce::jmax(maximumExpectedSamplesPerBlock, 1);

    slotActions.refreshSlotTypesFromState();
    slotChain.prepare(currentSampleRate, maxBlock);
    modulationEngine.prepare(currentSampleRate, parameters);

    const auto channels = juce::jmax(1, getTotalNumOutputChannels());
    limiter.prepare(currentSampleRate, channels);
    limiter.reset();
    limiter.setRelease(45.0f);
    limiter.reset();

    inputLevelFollower = 0.0f;
    transientEnvelope = 0.0f;
    transientHoldSamples = 0;
    // With wasPlaying false, the first playing block after a prepare counts as a restart. The
    // invalid last position keeps an old song position out of the backward-jump test.
    wasPlaying = false;
    lastPosition.valid = false;
    stopFadeRemaining = 0;
    treeFlushGate.setPrepared(true);
}

void ZorvVeskAudioProcessor::releaseResources()
{
    // The tree's timer stops first: a turn of it during the slow part below would leave its
    // message on the module's queue when a host deletes the instance next.
    treeFlushGate.setPrepared(false);
    slotChain.resetAll();
    modulationEngine.reset();
    limiter.reset();
}

void ZorvVeskAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    // Output channels without a matching input may arrive holding garbage, so they are silenced
    // before anything reads the buffer.
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear(ch, 0, n);

    if (takeResetAllRequest())
    {
        slotChain.resetAll();
        limiter.reset();
    }

    // MIDI: assignments first (they may capture a learn), then every event feeds the engine.
    modulationEngine.clearNoteOnFlag();
    bool noteOn = false;
    auto& midiStage = midiLearnPart.audioStage();
    // Decided once per block, so a block without MIDI does not even ask the learn stage.
    const bool assignmentsActive = !midi.isEmpty() && midiStage.handlingWanted();
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (assignmentsActive && (message.isController() || message.isPitchWheel()))
            midiStage.handle(message);
        // Passing false means a note-on with velocity 0, which is a note-off by MIDI convention,
        // does not set the flag.
        if (message.isNoteOn(false))
            noteOn = true;
        modulationEngine.handleMidiEvent(message);
    }

    // Silencing the input here, rather than returning, lets the slots go on running, so their
    // tails ring out while the level follower sees silence.
    if (inputBypassValue != nullptr && inputBypassValue->load(std::memory_order_relaxed) >= 0.5f)
        buffer.clear();

    bool transient = false;
    applyInputLevelAndTransient(buffer, transient);

    // These defaults stand when the host offers no play head, tempo or position.
    double tempo = 120.0;
    bool playing = false;
    bool restarted = false;
    ModulationEngine::Transport position;
    readTransport(tempo, playing, position, restarted);

    modulationEngine.processBlock(parameters, tempo, n, restarted, position, playing);
    if (historyRing.hasReaders())
        pushModulationHistory(n);

    ZorvSlotDSP::EffectProcessContext context;
    context.tree = &parameters;
    context.modulation = &modulationEngine;
    context.tempoBpm = tempo;
    // Maps the source's -1..1 range back to note numbers: -1 gives 0, 0 gives 63.5 and 1 gives
    // 127.
    context.noteNumber = (modulationEngine.getSourceValue(ModulationSourceId::midiNote) + 1.0f) * 63.5f;
    context.noteOn = noteOn;
    context.transient = transient;
    context.playing = playing;
    context.restarted = restarted;
    context.position.quarterNotes = position.quarterNotes;
    context.position.valid = position.valid;
    slotChain.processChain(buffer, parameters, modulationEngine, context);

    applySafetyLimiter(buffer);

    // Muting comes after the chain and limiter, so their internal state keeps moving and the sound
    // returns mid-flow when the bypass is lifted.
    if (outputBypassValue != nullptr && outputBypassValue->load(std::memory_order_relaxed) >= 0.5f)
        buffer.clear();

    applyStopFade(buffer);
}

void ZorvVeskAudioProcessor::applyInputLevelAndTransient(const juce::AudioBuffer<float>& buffer,
                                                        bool& transient) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < juce::jmin(2, buffer.getNumChannels()); ++ch)
        peak = juce::jmax(peak, buffer.getMagnitude(ch, 0, buffer.getNumSamples()));

    // Rises at once to a new peak and otherwise falls by a factor applied once per block, not per
    // sample.
    inputLevelFollower = juce::jmax(inputLevelFollower * 0.94f, peak);
    modulationEngine.setInputEnvelope(juce::jlimit(0.0f, 1.0f, inputLevelFollower));

    // -24 dB; a constant, so the audio thread never runs a static's guarded first-use initialisation.
    constexpr float onsetLevel = 0.0630957344f; // 10^-1.2
    // The envelope from before this block is kept, because comparing the peak with an envelope
    // that already contains it would hide every onset.
    const float previous = transientEnvelope;
    transientEnvelope = juce::jmax(previous * 0.91f, peak);
    if (transientHoldSamples > 0)
        transientHoldSamples -= buffer.getNumSamples();
    // An onset needs three things: the hold has run out, the peak reaches about 0.063, and the
    // earlier envelope lies below about 0.045. At 48 kHz an onset with peak 0.1 sets a hold of
    // 2160 samples, which blocks of 512 use up in five. If those blocks are quiet, the envelope
    // needs nine decays to fall to about 0.043, so the tenth block after the onset is the first
    // that can fire again.
    transient = transientHoldSamples <= 0 && peak >= onsetLevel && previous < 0.72f * onsetLevel;
    if (transient)
        transientHoldSamples = static_cast<int>(currentSampleRate * 0.045);
}

void ZorvVeskAudioProcessor::readTransport(double& tempo, bool& playing, ModulationEngine::Transport& position,
                                           bool& restarted) noexcept
{
    if (auto* head = getPlayHead())
    {
        if (const auto info = head->getPosition())
        {
            if (const auto bpm = info->getBpm())
                tempo = *bpm;
            playing = info->getIsPlaying();
            if (const auto ppq = info->getPpqPosition())
            {
                position.quarterNotes = *ppq;
                position.valid = true;
            }
        }
    }

    // Going from playing to stopped arms a 25 ms fade, 1200 samples at 48 kHz. The length is at
    // least 1 because applyStopFade divides by it.
    if (wasPlaying && !playing)
    {
        stopFadeLength = juce::jmax(1, juce::roundToInt(currentSampleRate * 0.025));
        stopFadeRemaining = stopFadeLength;
    }

    // A restart is either the transport starting or the position moving back by more than 0.01
    // quarter notes, as when a loop jumps from 8.0 to 4.0. The margin ignores tiny backward
    // jitter, and forward jumps do not count.
    restarted = playing
                && (!wasPlaying
                    || (position.valid && lastPosition.valid && lastPosition.quarterNotes > position.quarterNotes + 0.01));

    wasPlaying = playing;
    hostPlaying.store(playing, std::memory_order_relaxed);
    lastPosition.valid = position.valid;
    if (position.valid)
        lastPosition.quarterNotes = position.quarterNotes;
}

void ZorvVeskAudioProcessor::applySafetyLimiter(juce::AudioBuffer<float>& buffer) noexcept
{
    const float amount =
        limiterAmountValue != nullptr ? juce::jlimit(0.0f, 1.0f, limiterAmountValue->load(std::memory_order_relaxed)) : 0.0f;

    // The wet share counts each active slot's raw mix; modulation and activation do not count.
    float wet = 0.0f;
    for (int s = 0; s < numEffectSlots; ++s)
    {
        const auto* bypass = slotBypassValues[static_cast<size_t>(s)];
        if (bypass != nullptr && bypass->load(std::memory_order_relaxed) >= 0.5f)
            continue;
        // The clamp keeps the type a valid index into the two tables below.
        const int type = juce::jlimit(0, numEffectTypes - 1, slotChain.getSlotEffectType(s));
        if (!slotHasMix[static_cast<size_t>(s)][static_cast<size_t>(type)])
            continue;
        const auto* mixValue = slotMixValues[static_cast<size_t>(s)][static_cast<size_t>(type)];
        const float mix = mixValue != nullptr ? juce::jlimit(0.0f, 1.0f, mixValue->load(std::memory_order_relaxed)) : 0.0f;
        // Combines the mixes as one minus the product of the dry shares, so two slots at 0.5 give
        // 0.75. The order of the slots does not matter, and the result is only tested for being
        // above nearly zero.
        wet = 1.0f - (1.0f - mix) * (1.0f - wet);
    }

    if (amount > 1.0e-4f && wet > 1.0e-6f)
    {
        // The threshold runs from near -0.1 dB at small amounts to -12 dB at 1, and the exponent
        // keeps low settings gentle: the default 0.215 gives about -1.2 dB.
        const float thresholdDb = -0.1f - 11.9f * std::pow(amount, 1.53f);
        limiter.setThreshold(thresholdDb);
        limiter.setRelease(150.0f - 70.0f * amount);
        limiter.process(buffer);
        limiterIdle = false;
        // The threshold is also applied as an output gain, so amount 1 scales the limited signal
        // by about 0.25.
        buffer.applyGain(juce::Decibels::decibelsToGain(thresholdDb, -1000.0f));
    }
    else if (!limiterIdle)
    {
        limiter.reset();
        limiterIdle = true;
    }
}

// Scales the output down to silence over stopFadeLength samples. The counter is a member, so a
// fade longer than one block carries on in the next.
void ZorvVeskAudioProcessor::applyStopFade(juce::AudioBuffer<float>& buffer) noexcept
{
    if (stopFadeRemaining <= 0)
        return;
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    for (int i = 0; i < n && stopFadeRemaining > 0; ++i)
    {
        // Counting down before the division makes the last faded sample exactly zero: with 1200
        // samples the gain runs from 1199/1200 to 0.
        --stopFadeRemaining;
        const float gain = static_cast<float>(stopFadeRemaining) / static_cast<float>(stopFadeLength);
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample(ch, i, buffer.getSample(ch, i) * gain);
        if (stopFadeRemaining == 0)
        {
            // The rest of this block was rendered before the reset below and would otherwise jump
            // back to full level. When the fade ends on the last sample, the length is 0 and
            // nothing is cleared.
            for (int ch = 0; ch < channels; ++ch)
                buffer.clear(ch, i + 1, n - i - 1);
            // Resetting while the output is silent drops delay and reverb style tails without a
            // click, so they do not resume in the next block.
            slotChain.resetAll();
            limiter.reset();
            inputLevelFollower = 0.0f;
            transientEnvelope = 0.0f;
            transientHoldSamples = 0;
        }
    }
}

void ZorvVeskAudioProcessor::pushModulationHistory(int sampleCount) noexcept
{
    std::array<float, ModulationHistoryRing::numValues> values{};
    // Values are stored in display order, with each display index translated to its engine source,
    // so readers need no knowledge of the engine's own numbering.
    for (int i = 0; i < ModulationHistoryRing::numValues; ++i)
        values[static_cast<size_t>(i)] = modulationEngine.getSourceValue(modulationSourceOfDisplay(i).id);
    historyRing.push(values, sampleCount);
}

int ZorvVeskAudioProcessor::readModulationHistory(std::uint32_t& position, ModulationHistoryRing::Entry* output,
                                                  int capacity) const noexcept
{
    return historyRing.read(position, output, capacity);
}

juce::AudioProcessorEditor* ZorvVeskAudioProcessor::createEditor()
{
    auto* editor = new ZorvVeskAudioProcessorEditor(*this);
    // The gate must know of the editor so that the tree's timer runs while it is open, even when
    // the processor is not prepared. Ownership of the editor passes to the caller.
    treeFlushGate.editorOpened(*editor);
    return editor;
}

// Accepts mono to mono and stereo to stereo only. A mono input with a stereo output is refused, as
// is a disabled main bus.
bool ZorvVeskAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}
