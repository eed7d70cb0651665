#pragma once

#include "editor/widgets/SvgIconButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

// Pieces the source editors of the LFO page share: the padlock lock, parameter reads, the
// rate-modulation switches and the panel background with its live-output strip.

// The padlock of a source editor or matrix row: open while unlocked, closed while locked. The
// caller adds it and binds it to the lock parameter.
std::unique_ptr<SvgIconButton> modulatorLockTooltip(const juce::String& name);

// A dice button with its caption and background, for the randomise actions of the pages.
std::unique_ptr<SvgIconButton> makeDiceButton(const juce::String& name, const juce::String& caption,
                                              const juce::String& tooltip);

// The rounded ground and the cyan outline of a modulation page.
void paintModulationPageBackground(juce::Graphics& g, int width, int height);

// The choice texts of a choice parameter, empty for a missing one.
juce::StringArray parameterChoiceTexts(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

// A bool or choice parameter that a tick reads, found by its id once: on at a raw value of 0.5
// or more; a missing one is off.
class ParameterSwitch
{
public:
    ParameterSwitch(const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
        : value(tree.getRawParameterValue(parameterId))
    {
    }

    bool on() const noexcept { return value != nullptr && value->load() >= 0.5f; }

private:
    const std::atomic<float>* value;
};

// Eight switches that let the other internal sources modulate one source's rate, and their header.
class RateModulationSwitches
{
public:
    static constexpr int numSwitches = 8;

    // target: the source index 0..8 whose rate the switches modulate.
    RateModulationSwitches(juce::Component& owner, juce::AudioProcessorValueTreeState& tree, int target,
                           const juce::String& headerTooltip);
    ~RateModulationSwitches();

    void setHeaderBounds(juce::Rectangle<int> area) { header.setBounds(area); }
    // One cell per switch from the row's left edge, each inset 1 px sideways and 2 px vertically.
    void layoutRow(juce::Rectangle<int> row);

    juce::ToggleButton& getSwitch(int i) { return switches[static_cast<size_t>(juce::jlimit(0, numSwitches - 1, i))]; }
    juce::Label& getHeader() noexcept { return header; }

private:
    std::array<juce::ToggleButton, numSwitches> switches;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numSwitches> attachments;
    juce::Label header;
};

// Background of a source editor and, where the strip has a size, the source's live value as a bar
// from the strip's centre with "LIVE OUTPUT" over it, dark over the bar and cyan beside it.
void paintSourcePanel(juce::Graphics& g, int width, int height, juce::Rectangle<int> strip, float value);

// The layout helper of the source editors: rows are taken from the top of the work area, each
// clipped to what is left.
struct RowCutter
{
    juce::Rectangle<int> area;
    juce::Rectangle<int> take(int height)
    {
        return area.removeFromTop(juce::jlimit(0, area.getHeight(), height));
    }
};

// The first control row of a source editor, the right 34 px left free for the lock: the leading
// controls one column each, then Division and Feel in Sync timing or Rate in Free timing.
void layoutTimingRow(juce::Rectangle<int> row, int columns, std::initializer_list<juce::Component*> leading,
                     bool sync, juce::Component& division, juce::Component& feel, juce::Component& rate);

// The lower part of a source editor, below its two control rows: the live-output strip (only while
// shown; inset by stripInset sideways), the rate-modulation header and switches, and the scope in what
// remains, hidden below 80 x 30. Returns the strip, empty while hidden.
juce::Rectangle<int> layoutSourceFooter(RowCutter& rows, bool showStrip, int stripInset,
                                        RateModulationSwitches& switches, juce::Component& scope);

// Cuts a column of at most `width` from the left of the row (never negative).
juce::Rectangle<int> takeColumn(juce::Rectangle<int>& row, int width);
