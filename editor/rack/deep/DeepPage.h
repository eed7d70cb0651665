#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class DeepSection;
class ModulationMatrix;
class SlotActions;
class ZorvVeskAudioProcessor;

// What a deep-editor section may do with its page: read the shown slot, type, tab and mode, read
// and write the slot's parameters, make and place its controls, and reach the header's tabs,
// context pair and combo. The page is the only implementation.
class DeepPage
{
public:
    virtual int shownSlot() const noexcept = 0;
    virtual int shownEffectType() const noexcept = 0;
    virtual int shownTab() const noexcept = 0;
    virtual int shownTabCount() const noexcept = 0;
    // The two-way mode the header pair shows, or -1.
    virtual int shownEngineMode() const noexcept = 0;
    virtual bool showsSection(const DeepSection& section) const noexcept = 0;

    virtual juce::AudioProcessorValueTreeState& parameterTree() const noexcept = 0;
    // For the widgets that are made with the processor.
    virtual ZorvVeskAudioProcessor& widgetOwner() const noexcept = 0;
    virtual const SlotActions& slotActions() const noexcept = 0;
    virtual ModulationMatrix& modulationMatrix() const noexcept = 0;

    // Plain value of the shown slot's parameter by its short id; the fallback when there is none.
    virtual float readSlotParameter(const juce::String& suffix, float fallback) const = 0;
    // One host gesture, no undo transaction; nothing for a parameter the slot does not have.
    virtual void writeSlotParameter(const juce::String& suffix, float value) = 0;

    virtual void addPageControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id) = 0;
    virtual juce::Component* findPageControl(const juce::String& id) const = 0;
    // A child of the page that lives in the header.
    virtual void addHeaderChild(juce::Component& component) = 0;
    virtual juce::TextButton& headerTabButton(int index) noexcept = 0;
    virtual juce::TextButton& headerContextButton(int index) noexcept = 0;
    virtual juce::ComboBox& headerContextCombo() noexcept = 0;
    virtual void keepContextAttachment(std::unique_ptr<juce::ComboBoxParameterAttachment> attachment) = 0;
    virtual void relayoutPage() = 0;

protected:
    ~DeepPage() = default;
};
