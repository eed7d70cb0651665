#include "editor/shell/VeskHeaderKnob.h"

#include "processor/MidiLearn.h"

VeskHeaderKnob::VeskHeaderKnob(ZorvVeskAudioProcessor& p) : MidiLearnSlider(p) {}

void VeskHeaderKnob::mouseDown(const juce::MouseEvent& e)
{
    rightButtonDown = e.mods.isRightButtonDown();
    if (rightButtonDown)
    {
        showMenu();
        return;
    }
    rightClickHandled = false;
    juce::Slider::mouseDown(e);
}

void VeskHeaderKnob::mouseDrag(const juce::MouseEvent& e)
{
    if (rightButtonDown || rightClickHandled || !isEnabled())
        return;
    juce::Slider::mouseDrag(e);
}

void VeskHeaderKnob::mouseUp(const juce::MouseEvent& e)
{
    if (std::exchange(rightButtonDown, false) || std::exchange(rightClickHandled, false))
        return;
    juce::Slider::mouseUp(e);
}

juce::String VeskHeaderKnob::getTooltip()
{
    return juce::Slider::getTooltip();
}

juce::String VeskHeaderKnob::learnItemText() const
{
    const auto& learn = getMidiLearn();
    const int index = getMidiLearnParameterIndex();
    if (index >= 0 && learn.getLearnParameterIndex() == index)
        return "Cancel MIDI Learn";

    const int controller = learn.findMidiAssignmentForParameter(index);
    if (controller < 0)
        return "MIDI Learn";
    return "Unlearn MIDI ("
         + (controller == midiPitchBendNumber ? juce::String("Pitch Bend") : "CC" + juce::String(controller)) + ")";
}

juce::PopupMenu VeskHeaderKnob::createMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("VESK");
    menu.addItem(learnItem, learnItemText(), isMidiLearnBound());
    menu.addSeparator();
    menu.addItem(clearVeskAssignmentsItem, "Clear all VESK assignments", onClearVeskAssignments != nullptr);
    return menu;
}

void VeskHeaderKnob::handleMenuResult(int result)
{
    if (result == learnItem)
        requestLearn(this);
    else if (result == clearVeskAssignmentsItem && onClearVeskAssignments)
        onClearVeskAssignments();
}

std::function<void(int)> VeskHeaderKnob::createMenuResultCallback()
{
    return [safe = juce::Component::SafePointer<VeskHeaderKnob>(this)](int result)
    {
        if (safe != nullptr)
            safe->handleMenuResult(result);
    };
}

void VeskHeaderKnob::showMenu()
{
    auto menu = createMenu();
    menu.setLookAndFeel(&getLookAndFeel());
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), createMenuResultCallback());
}
