/*
 * Shows one tab per modulation source under shared shuffle and randomise buttons, and turns clicks
 * and drags on the tab bar into calls on the randomiser and the modulation matrix. The tab index
 * is the common key: 0 to 5 are LFOs, 6 to 8 motion sources, 9 and 10 step sequencers, so colours,
 * tooltips, header rolls and drops depend on the order in which the constructor adds the tabs.
 * During a drag, findDropTab picks a tab and setDropHighlightTab remembers it for
 * paintOverChildren; the drop looks the tab up again before it changes the matrix.
 */
#include "editor/modulation/LfoPage.h"

#include "editor/widgets/ComponentProperties.h"
#include "editor/modulation/ModSourceLook.h"
#include "editor/modulation/ModSourcePanelParts.h"
#include "processor/ParameterLayout.h"
#include "processor/EditorContext.h"
#include "processor/Randomiser.h"
#include "processor/ModulationMatrix.h"

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;
constexpr juce::uint32 magenta = 0xffff4fd8;
constexpr juce::uint32 purple = 0xff8e63ff;
constexpr juce::uint32 tabBackground = 0xff090b18;

constexpr const char* lfoTabTooltip =
    "This LFO tab selects the corresponding LFO editing page. Right-click randomises this LFO while preserving "
    "timing, Note Retrigger, polarity, phase and Fade In.";
constexpr const char* motionTabTooltip =
    "This Wander tab selects the corresponding Displace, Affect or Alter editing page. Right-click randomises this "
    "Wander source while preserving timing, polarity and range.";
constexpr const char* sequencerTabTooltip =
    "This Step Sequencer tab selects the corresponding sequencer editing page. Right-click randomises only this Step "
    "Sequencer pattern.";

// Tab 5 is still cyan, 6 to 8 are magenta and 9 upwards purple. The limits have to move together
// with the addTab loops in the constructor.
juce::uint32 tabColourOf(int tab)
{
    return tab < 6 ? cyan : tab < 9 ? magenta : purple;
}

const char* tabTooltipOf(int tab)
{
    return tab < 6 ? lfoTabTooltip : tab < 9 ? motionTabTooltip : sequencerTabTooltip;
}

// Splits the indices at 6 only: 2 and 5 match, 5 and 6 do not, and 6 and 9 do.
bool sameGroup(int a, int b)
{
    return (a < 6) == (b < 6);
}
} // namespace

// The page keeps references to the processor's matrix and randomiser, so the processor must
// outlive it.
LfoPage::LfoPage(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, ModSourceHistory& history)
    : modulationMatrix(EditorContext(owner).getModulationMatrix()), randomiser(EditorContext(owner).getRandomiser())
{
    addMiniDisplays(*this, miniDisplays, history, owner);

    shuffleButton = makeDiceButton(
        "Shuffle LFOs", "SHUFFLE LFOs",
        "SHUFFLE LFOs exchanges eligible LFO identities and settings between sources. Left-click preserves each LFO "
        "Free/Sync timing mode and both Step Sequencer playback-sync choices; right-click performs the unrestricted "
        "shuffle including timing modes.");
    // Both clicks make the same call; the flag alone separates the left click, which the tooltip
    // describes as keeping the timing modes, from the unrestricted right click.
    shuffleButton->onClick = [this] { randomiser.shuffleLfos(true); };
    shuffleButton->onRightClick = [this] { randomiser.shuffleLfos(false); };
    addAndMakeVisible(*shuffleButton);

    randomiseButton = makeDiceButton(
        "Randomise Modulators", "RANDOMISE MODS",
        "RANDOMISE MODS generates new eligible settings for the modulation sources. Left-click preserves each LFO "
        "Free/Sync mode and both sequencers' playback-sync choices; right-click performs unrestricted modulator "
        "randomisation.");
    randomiseButton->onClick = [this] { randomiser.randomiseModulators(true); };
    randomiseButton->onRightClick = [this] { randomiser.randomiseModulators(false); };
    addAndMakeVisible(*randomiseButton);

    tabs.setTabBarDepth(28);
    const auto background = ZorvTheme::mapColour(tabBackground);
    for (int i = 0; i < 6; ++i)
    {
        lfoPanels[static_cast<size_t>(i)] = std::make_unique<LfoPanel>(tree, owner, i, history);
        // The final false leaves ownership with the unique_ptr array; if the tabs owned the panel
        // as well, it would be deleted twice.
        tabs.addTab("LFO " + juce::String(i + 1), background, lfoPanels[static_cast<size_t>(i)].get(), false);
    }
    for (int i = 0; i < 3; ++i)
    {
        motionPanels[static_cast<size_t>(i)] = std::make_unique<MotionPanel>(tree, owner, i, history);
        tabs.addTab(modSourceName(firstMotionSourceIndex + i).toUpperCase(), background, motionPanels[static_cast<size_t>(i)].get(), false);
    }
    for (int i = 0; i < 2; ++i)
    {
        stepSequencerPanels[static_cast<size_t>(i)] = std::make_unique<StepSequencerPanel>(tree, owner, i);
        tabs.addTab("SEQ " + juce::String(i + 1), background, stepSequencerPanels[static_cast<size_t>(i)].get(), false);
    }
    addAndMakeVisible(tabs);

    auto& bar = tabs.getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
        {
            // A press on a tab goes to its button and not to the page, so the page has to listen
            // to each button. The false leaves out events from components nested inside the
            // button.
            button->addMouseListener(this, false);
            button->setTooltip(tabTooltipOf(i));
            ZorvProperty::set(*button, ZorvProperty::tabColour, tabColourOf(i));
        }
    ZorvProperty::set(bar, ZorvProperty::sourceTabs, true);
    bar.addChangeListener(this);
    // Called once by hand so that the mini display of the opening tab is marked before any tab
    // change has been reported.
    changeListenerCallback(&bar);
}

LfoPage::~LfoPage()
{
    auto& bar = tabs.getTabbedButtonBar();
    // Removed before the tabs are cleared, so that the teardown cannot call back into the page
    // once its panels are gone.
    bar.removeChangeListener(this);
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
            button->removeMouseListener(this);
    // The panels go before the tabs let go of them: a live panel taken out of the tabs tells its
    // whole subtree, and every box in it rebuilds its text box and posts the new text's update.
    for (auto& panel : lfoPanels)
        panel.reset();
    for (auto& panel : motionPanels)
        panel.reset();
    for (auto& panel : stepSequencerPanels)
        panel.reset();
    tabs.clearTabs();
}

// Cuts the top strip from left to right inside an 8 px margin, each part limited to what is left.
// At width 800, w is 784: the shuffle slot takes 148, the randomise slot 166 and the gap 8, so the
// mini displays start at 330 and get 462 px, ending at 792. The tabs start at y 50 once the strip
// has its full 38 px and the 4 px gap.
void LfoPage::resized()
{
    const int W = getWidth(), H = getHeight();
    const int w = juce::jmax(0, W - 16), h = juce::jmax(0, H - 16);
    const int hh = juce::jmin(h, 38);
    const int sw = juce::jmin(w, 148);
    shuffleButton->setBounds(10, 10, juce::jmax(0, sw - 4), juce::jmax(0, hh - 4));
    const int rw = juce::jmin(w - sw, 166);
    randomiseButton->setBounds(sw + 10, 10, juce::jmax(0, rw - 4), juce::jmax(0, hh - 4));
    const int rest = w - sw - rw;
    const int gap = juce::jmin(rest, 8);
    layoutMiniDisplayRow(miniDisplays, {sw + 8 + rw + gap, 11, juce::jmax(0, rest - gap), juce::jmax(0, hh - 6)});
    const int d = juce::jmin(h - hh, 4);
    tabs.setBounds(8, hh + 8 + d, w, h - hh - d);
}

void LfoPage::paint(juce::Graphics& g)
{
    paintModulationPageBackground(g, getWidth(), getHeight());
}

// A tab button sits inside the bar inside the tabs, so its bounds are converted to page
// coordinates, the space that drag positions and painting use. A missing button gives an empty
// rectangle, which contains no point.
juce::Rectangle<int> LfoPage::tabBounds(int tab) const
{
    const auto& bar = tabs.getTabbedButtonBar();
    if (auto* button = bar.getTabButton(tab))
        return getLocalArea(button, button->getLocalBounds());
    return {};
}

// Drawn over the children because the tab bar is a child and would cover anything done in paint.
void LfoPage::paintOverChildren(juce::Graphics& g)
{
    if (dropHighlightTab < 0)
        return;
    const auto accent = dropHighlightTab > 5 ? ZorvTheme::mapColour(magenta, ZorvTheme::magentaRole)
                                             : ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole);
    const auto b = tabBounds(dropHighlightTab);
    const juce::Rectangle<float> r((float) b.getX() + 1.0f, (float) b.getY() + 1.0f,
                                   (float) juce::jmax(0, b.getWidth() - 2), (float) juce::jmax(0, b.getHeight() - 2));
    // Three nested fills build the glow. Their alphas of about 10, 20 and 30 percent overlap in
    // the middle, where they add up to roughly half opacity and fade outwards.
    g.setColour(accent.withAlpha((juce::uint8) 0x1A));
    g.fillRoundedRectangle(r.expanded(5.0f), 8.0f);
    g.setColour(accent.withAlpha((juce::uint8) 0x33));
    g.fillRoundedRectangle(r.expanded(2.5f), 6.0f);
    g.setColour(accent.withAlpha((juce::uint8) 0x4C));
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(accent);
    g.drawRoundedRectangle(r, 4.0f, 2.0f);
}

// Receives presses on the page itself as well as on the tab buttons; eventComponent tells them
// apart, and a press that matches no button does nothing.
void LfoPage::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown())
        return;
    const auto& bar = tabs.getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (e.eventComponent != nullptr && e.eventComponent == bar.getTabButton(i))
        {
            randomiseTabHeader(i);
            return;
        }
}

// Turns the tab index into an index within its kind: tab 7 rolls motion source 1, tab 10 rolls
// sequencer 1. An index outside 0 to 10 is ignored.
void LfoPage::randomiseTabHeader(int tab)
{
    if (tab >= 0 && tab < 6)
        randomiser.randomiseLfoHeader(tab);
    else if (tab >= 6 && tab < 9)
        randomiser.randomiseMotionSourceHeader(tab - 6);
    else if (tab >= 9 && tab < numTabs)
    {
        randomiser.randomiseStepSequencerHeader(tab - 9);
        // The grid is repainted here so that it shows the rolled pattern straight away.
        stepSequencerPanels[static_cast<size_t>(tab - 9)]->getGrid().repaint();
    }
}

// A negative parse result means that the prefix did not match, and a drag matching neither prefix
// has no target. Dragging source 2 over tab 7 returns 7 for a copy but -1 for a swap, since a swap
// must stay on its own side of the split at 6.
int LfoPage::findDropTab(const SourceDetails& details) const
{
    const int swap = parseDragSourceIndex(details, modSwapDragPrefix);
    const int copy = parseDragSourceIndex(details, modSourceDragPrefix);
    const int source = swap >= 0 ? swap : copy;
    if (source < 0)
        return -1;
    const bool isSwap = copy < 0;
    for (int i = 0; i < ModSourceHistory::numSources; ++i)
    {
        // A source is never its own target, so letting go over the tab it came from changes
        // nothing.
        if (i == source || (isSwap && !sameGroup(i, source)))
            continue;
        if (tabBounds(i).contains(details.localPosition))
            return i;
    }
    return -1;
}

// Returns early while the drag stays on one tab, so the stream of move events does not repaint it
// each time.
void LfoPage::setDropHighlightTab(int index)
{
    if (index == dropHighlightTab)
        return;
    // The old tab is repainted before the index changes, or its glow would stay on screen. The
    // glow reaches 4 px past the tab (5 px out from a rectangle inset by 1), which the 6 px margin
    // covers.
    if (dropHighlightTab >= 0)
        repaint(tabBounds(dropHighlightTab).expanded(6));
    dropHighlightTab = index;
    if (dropHighlightTab >= 0)
        repaint(tabBounds(dropHighlightTab).expanded(6));
}

bool LfoPage::isInterestedInDragSource(const SourceDetails& details)
{
    return parseDragSourceIndex(details, modSourceDragPrefix) >= 0 ||
           parseDragSourceIndex(details, modSwapDragPrefix) >= 0;
}

void LfoPage::itemDragEnter(const SourceDetails& details)
{
    setDropHighlightTab(findDropTab(details));
}

void LfoPage::itemDragMove(const SourceDetails& details)
{
    setDropHighlightTab(findDropTab(details));
}

void LfoPage::itemDragExit(const SourceDetails&)
{
    setDropHighlightTab(-1);
}

void LfoPage::itemDropped(const SourceDetails& details)
{
    // The target comes from the drop position and not from the stored highlight, which is cleared
    // even when the drop misses.
    const int tab = findDropTab(details);
    setDropHighlightTab(-1);
    if (tab < 0)
        return;
    // Both matrix calls take the dragged source first and the tab it was dropped on second.
    const int swap = parseDragSourceIndex(details, modSwapDragPrefix);
    if (swap >= 0)
        modulationMatrix.swapModulationSources(swap, tab);
    else
        modulationMatrix.copyModulationSource(parseDragSourceIndex(details, modSourceDragPrefix), tab);
}

void LfoPage::themeChanged()
{
    // addTab was given a colour already mapped through the theme, so each tab needs a newly mapped
    // one; a repaint alone would keep the old background.
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        tabs.setTabBackgroundColour(i, ZorvTheme::mapColour(tabBackground));
    repaint();
}

// Reads the current tab instead of the broadcaster, which lets the constructor call it directly.
// When the current tab has no mini display, the loop leaves them all unselected.
void LfoPage::changeListenerCallback(juce::ChangeBroadcaster*)
{
    const int current = tabs.getCurrentTabIndex();
    for (int i = 0; i < ModSourceHistory::numSources; ++i)
        miniDisplays[static_cast<size_t>(i)]->setSelected(current == i);
}
