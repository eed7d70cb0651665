/*
 * Builds and runs the page of controls for one slot's effect. setSlot compares the slot and its
 * live type with what is shown and either refreshes the page or calls rebuild, which asks the
 * section for the type's layout to make the controls and then lays them out. The timer takes over
 * from there: it rebuilds when the section asks, follows the mode parameter and updates
 * visibility. Controls, their tabs and their ids sit in three parallel vectors that must stay in
 * step. A section has to exist before the timer or paint runs, so the constructor selects a slot
 * before starting the timer.
 */
#include "editor/rack/DeepEditor.h"

#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvTheme.h"
#include "model/SlotParameterIds.h"
#include "processor/Randomiser.h"
#include "processor/SlotActions.h"

namespace
{
// About twelve ticks a second.
constexpr int timerIntervalMs = 83;

// Turns a raw parameter value into mode 0 or 1: 0.7 gives 1, and so does 3.0 after the limit.
int roundedMode(float value)
{
    return juce::jlimit(0, 1, juce::roundToInt(value));
}

const ZorvIcons::Artwork& diceArtwork()
{
    return ZorvIcons::get(ZorvIcons::Icon::dice);
}

void setTextIfChanged(juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
    {
        button.setButtonText(text);
        button.repaint();
    }
}
} // namespace

DeepEditor::DeepEditor(juce::AudioProcessorValueTreeState& state, ZorvVeskAudioProcessor& processor)
    : apvts(state), owner(processor), slots(EditorContext(processor).getSlotActions()),
      matrix(EditorContext(processor).getModulationMatrix()), randomiser(EditorContext(processor).getRandomiser()),
      liveValues(EditorContext(processor).live()),
      dice("Randomise effect", diceArtwork().data, diceArtwork().size, {}, false)
{
    // The viewport must not delete content, which is a member of this class; hence the false.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);

    dice.setIconOnly();
    dice.setIconScale(0.7f);
    dice.onClick = [this] { randomiser.nudgeSlot(slot); };
    dice.onRightClick = [this] { randomiser.randomiseSlot(slot); };
    addAndMakeVisible(dice);

    for (auto& button : contextButtons)
    {
        button.setClickingTogglesState(true);
        addChildComponent(button);
    }
    for (auto& button : tabButtons)
    {
        button.setClickingTogglesState(true);
        addChildComponent(button);
    }
    addChildComponent(contextCombo);

    // effectType starts at numEffectTypes, so a real type differs from it and this first call goes
    // through rebuild, which sets section. The timer uses section without a null check and so
    // starts afterwards.
    setSlot(juce::jlimit(0, numEffectSlots - 1, slots.getSelectedSlot()));
    startTimer(timerIntervalMs);
}

DeepEditor::~DeepEditor()
{
    stopTimer();
    // The section is told to let go first, while the controls it may refer to still exist.
    if (section != nullptr)
        section->clear();
    controls.clear();
    contextAttachment.reset();
}

DeepSection& DeepEditor::sectionFor(int type)
{
    // The layout's enumerator is the array index. The array is sized from
    // DeepLayout::multibandPanner, so a layout with a higher value would need a larger array.
    const auto layout = effectTypeRecord(type).deepLayout;
    auto& made = sections[static_cast<size_t>(layout)];
    if (made == nullptr)
        made = makeDeepSection(layout, *this);
    return *made;
}

// With slot and type unchanged, the controls and the chosen tab stay and the title and visibility
// are refreshed, unless the section asks for a rebuild. A new slot or type starts again on the
// first tab.
void DeepEditor::setSlot(int newSlot)
{
    const int s = juce::jlimit(0, numEffectSlots - 1, newSlot);
    const int t = liveValues.slotEffectType(s);
    if (s == slot && t == effectType)
    {
        if (section->needsRebuild())
        {
            rebuild();
            return;
        }
        updateTitle();
        updateControlVisibility();
        repaint();
        return;
    }
    slot = s;
    effectType = t;
    currentTab = 0;
    rebuild();
}

// Tears down the old page and builds the new one in a fixed order: old section, controls, header,
// then type, mode, tabs and controls. It leaves currentTab alone, so a rebuild asked for by the
// section keeps the user's tab.
void DeepEditor::rebuild()
{
    ++rebuildCount;
    if (section != nullptr)
        section->clear();
    // This detaches the controls without deleting them; the controls vector owns them and frees
    // them on the next line.
    content.removeAllChildren();
    controls.clear();
    controlTabs.clear();
    controlIds.clear();
    contextAttachment.reset();
    contextCombo.setVisible(false);
    for (auto& button : contextButtons)
    {
        button.setVisible(false);
        button.onClick = nullptr;
    }

    // The type is read again because the timer calls rebuild without going through setSlot. It
    // must be set before readParameter, which builds its ids from it.
    effectType = liveValues.slotEffectType(slot);
    const int type = effectType;
    section = &sectionFor(type);
    const auto* mode = section->modeParameter();
    // -1 marks a section without a mode parameter.
    engineMode = mode != nullptr ? roundedMode(readParameter(mode)) : -1;
    section->begin();
    updateTitle();
    refreshContextHeader();

    // Tabs are set up before the controls, because tabCount decides whether a control gets its
    // section's tab or plain tab 0.
    configureTabs(section->tabNames());

    for (const auto& spec : effectParameterSpecs(type))
    {
        if (isShownOutsideDeepGrid(type, spec.id))
            continue;
        // A section may return null to leave a parameter out of the page.
        auto control = section->createControl(spec);
        if (control == nullptr)
            continue;
        addControl(std::move(control), tabCount > 0 ? section->tabOf(spec) : 0, spec.id);
    }
    // Extras follow the catalogue controls, so a section can already look those up through
    // findPageControl.
    section->addExtras();

    dice.setTooltip(section->diceTooltip());
    dice.setVisible(section->showsDice());

    updateControlVisibility();
    // Needed even after updateControlVisibility, which lays out only when some control's
    // visibility changed.
    resized();
    repaint();
}

void DeepEditor::addPageControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id)
{
    addControl(std::move(control), tab, id);
}

void DeepEditor::keepContextAttachment(std::unique_ptr<juce::ComboBoxParameterAttachment> attachment)
{
    contextAttachment = std::move(attachment);
}

float DeepEditor::readSlotParameter(const juce::String& suffix, float fallback) const
{
    return readParameter(suffix, fallback);
}

void DeepEditor::writeSlotParameter(const juce::String& suffix, float value)
{
    writeParameter(suffix, value);
}

// The single place where the three vectors grow, one entry each. content becomes the parent, while
// controls keeps ownership.
void DeepEditor::addControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id)
{
    content.addAndMakeVisible(*control);
    controls.push_back(std::move(control));
    controlTabs.push_back(tab);
    controlIds.push_back(id);
}

void DeepEditor::configureTabs(const juce::StringArray& names)
{
    // A single name needs no tab bar, and there are three buttons: one name gives 0 tabs, five
    // names give 3.
    tabCount = names.size() < 2 ? 0 : juce::jmin(3, names.size());
    for (int i = 0; i < 3; ++i)
    {
        auto& button = tabButtons[static_cast<size_t>(i)];
        const bool shown = i < tabCount;
        button.setVisible(shown);
        if (shown)
        {
            setTextIfChanged(button, names[i]);
            button.onClick = [this, i] { selectTab(i); };
            button.setToggleState(currentTab == i, juce::dontSendNotification);
        }
        else
        {
            button.onClick = nullptr;
        }
    }
}

void DeepEditor::selectTab(int index)
{
    if (tabCount == 0)
        return;
    currentTab = juce::jlimit(0, tabCount - 1, index);
    // A click has already flipped the button's own state, so clicking the current tab would switch
    // it off; setting every shown button puts that right. No notification is sent, as it would
    // trigger onClick again.
    for (int i = 0; i < tabCount; ++i)
        tabButtons[static_cast<size_t>(i)].setToggleState(i == currentTab, juce::dontSendNotification);
    updateControlVisibility();
    resized();
}

void DeepEditor::updateTitle()
{
    const auto text = section->title();
    if (text != title)
    {
        title = text;
        repaint();
    }
}

// Hides the shared header widgets and drops the combo's attachment before the section shows and
// binds what it needs. The mode is read first, so the section sees the current one.
void DeepEditor::refreshContextHeader()
{
    for (auto& button : contextButtons)
        button.setVisible(false);
    contextCombo.setVisible(false);
    contextAttachment.reset();
    if (const auto* mode = section->modeParameter())
        engineMode = roundedMode(readParameter(mode));
    section->refreshContextHeader();
}

void DeepEditor::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(ZorvTheme::mapColour(0xff0d1228));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 9.0f);
    g.setColour(ZorvTheme::mapColour(0xff5b48a6));
    g.drawRoundedRectangle(0.5f, 0.5f, (float) juce::jmax(0, w - 1), (float) juce::jmax(0, h - 1), 9.0f, 1.2f);

    // Width kept free of the title for the header widgets. With no tabs or toggles, a visible
    // context button and a hidden dice, it is 90 + 180 - 46 = 224.
    int reserve = tabCount > 0 ? 480 : (section->hasHeaderToggles() ? 220 : 90);
    if (contextButtons[0].isVisible() || contextButtons[1].isVisible())
        reserve += 180;
    if (contextCombo.isVisible())
        reserve += 150;
    if (!dice.isVisible())
        reserve = juce::jmax(0, reserve - 46);
    const int width = section->titleWidth(juce::jmax(0, w - 24), reserve);

    g.setColour(ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole));
    g.setFont(juce::FontOptions(15.0f, juce::Font::bold));
    g.drawFittedText(title, {12, 0, juce::jmax(0, width), juce::jlimit(0, juce::jmax(0, h), 48)},
                     juce::Justification::centredLeft, 1);
}

// A 400 by 300 page leaves 386 by 286 inside the margin, and 386 by 244 for the viewport under the
// 42-pixel header. The section receives both the row left beside the dice and the full row.
void DeepEditor::resized()
{
    auto area = getLocalBounds().reduced(7);
    auto header = area.removeFromTop(42);
    const auto full = header;
    if (dice.isVisible())
        dice.setBounds(takeRight(header, 46, 2, 2));
    if (section != nullptr)
        section->layoutHeader(header, full);
    viewport.setBounds(area);
    if (section != nullptr)
    {
        DeepContentArea layout(controls, controlIds, content, area.getWidth(), area.getHeight());
        section->layoutContent(layout);
    }
}

void DeepEditor::timerCallback()
{
    if (!isDisplayShowing())
        return;
    if (section->needsRebuild())
    {
        // rebuild reads the mode itself, so the rest of the tick can be skipped.
        rebuild();
        return;
    }
    if (const auto* mode = section->modeParameter())
    {
        const int e = roundedMode(readParameter(mode));
        if (e != engineMode)
        {
            // Stored before the section is called, because sections read the mode back through
            // shownEngineMode. A mode change keeps the existing controls and redoes the header,
            // visibility and layout.
            engineMode = e;
            dice.setVisible(section->showsDice());
            section->modeChanged();
            refreshContextHeader();
            updateTitle();
            updateControlVisibility();
            resized();
            repaint();
        }
    }
    section->tick();
    updateControlVisibility();
}

// The id uses the shown effectType, not the live one, so reads keep matching the controls on the
// page until the next rebuild.
float DeepEditor::readParameter(const juce::String& suffix, float fallback) const
{
    if (auto* value = apvts.getRawParameterValue(slotParameterId(slot, effectType, suffix.toRawUTF8())))
        return value->load();
    return fallback;
}

void DeepEditor::writeParameter(const juce::String& suffix, float value)
{
    setParameterNotifyingHost(apvts, slotParameterId(slot, effectType, suffix.toRawUTF8()), value);
}

// Returns the first control with this id, or null; the result is valid until the next rebuild.
juce::Component* DeepEditor::findControl(const juce::String& id) const
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controlIds[i] == id)
            return controls[i].get();
    return nullptr;
}

juce::StringArray DeepEditor::visibleControlIds() const
{
    juce::StringArray ids;
    // isVisible is the control's own flag, so the list does not depend on the page being on
    // screen.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->isVisible())
            ids.add(controlIds[i]);
    return ids;
}

void DeepEditor::updateControlVisibility()
{
    if (controls.empty())
        return;
    bool changed = false;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        // Without tabs, just the controls filed under tab 0 can show.
        const bool onTab = tabCount > 0 ? controlTabs[i] == currentTab : controlTabs[i] == 0;
        const bool show = onTab && section->isControlVisible(controlIds[i]);
        if (show != controls[i]->isVisible())
        {
            controls[i]->setVisible(show);
            changed = true;
        }
    }
    if (changed)
        resized();
}
