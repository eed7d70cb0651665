/*
 * Fills a drop-down from a parameter's choice texts and keeps the two in step. Ordinary lists use
 * the framework's combo box attachment; division lists are sorted by divisionLengthInBeats() and
 * use a plain parameter attachment that converts between choice index and item identifier. Without
 * a matching parameter the list is still filled, but nothing is bound to it.
 */
#include "editor/widgets/ParameterCombo.h"

#include "editor/widgets/ParameterCaption.h"
#include "editor/widgets/ParameterHelpText.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

ParameterCombo::ParameterCombo(juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                               const juce::String& caption, const juce::StringArray& itemTexts)
    : label(caption), divisionList(caption.containsIgnoreCase("division"))
{
    auto* parameter = tree.getParameter(parameterId);
    if (!divisionList)
    {
        comboBox.addItemList(itemTexts, 1);
        if (parameter != nullptr)
            comboAttachment =
                std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(tree, parameterId, comboBox);
    }
    else
    {
        // Sorts choice indices rather than texts, so each item keeps the identifier index + 1
        // wherever it lands; equal lengths keep their original order.
        std::vector<int> order(static_cast<size_t>(itemTexts.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&itemTexts](int a, int b)
                         { return divisionLengthInBeats(itemTexts[a]) < divisionLengthInBeats(itemTexts[b]); });
        for (const int index : order)
            if (itemTexts[index].isNotEmpty())
                comboBox.addItem(itemTexts[index], index + 1);

        if (parameter != nullptr)
        {
            // The framework's combo box attachment maps by row position, which no longer matches
            // the choice index once the rows are sorted.
            divisionAttachment = std::make_unique<juce::ParameterAttachment>(
                *parameter,
                [this](float value)
                {
                    selectedIndex = juce::roundToInt(value);
                    // No notification, or a change from the host would come back through onChange
                    // as a new gesture.
                    comboBox.setSelectedId(selectedIndex + 1, juce::dontSendNotification);
                },
                nullptr);
            comboBox.onChange = [this]
            {
                const int id = comboBox.getSelectedId();
                // An identifier of 0 means that nothing is selected.
                if (id >= 1 && divisionAttachment != nullptr)
                    divisionAttachment->setValueAsCompleteGesture((float) (id - 1));
            };
            divisionAttachment->sendInitialUpdate();
        }
    }

    comboBox.setTooltip(parameterHelpText(label) + " Choose the required mode or value from the list.");
    addAndMakeVisible(comboBox);
}

ParameterCombo::~ParameterCombo()
{
    // The callback uses divisionAttachment, so it is removed before the attachment goes.
    comboBox.onChange = nullptr;
    comboAttachment.reset();
    divisionAttachment.reset();
}

void ParameterCombo::paint(juce::Graphics& g)
{
    paintParameterCaption(g, label, {0, 0, getWidth(), juce::jmin(getHeight(), 16)}, 10.5f,
                          juce::Justification::centred);
}

void ParameterCombo::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmin(h, 17);
    comboBox.setBounds(1, top + 1, juce::jmax(0, w - 2), juce::jmax(0, juce::jmin(h - top, 28) - 2));
}

double divisionLengthInBeats(const juce::String& text)
{
    auto t = text.trim().toUpperCase();
    double factor = 1.0;
    if (t.endsWithChar('T'))
    {
        t = t.dropLastCharacters(1).trim();
        factor = 2.0 / 3.0;
    }
    else if (t.endsWithChar('D'))
    {
        t = t.dropLastCharacters(1).trim();
        factor = 1.5;
    }

    if (t.contains("BAR"))
        return t.getIntValue() * 4.0 * factor;
    if (t.containsChar('/'))
    {
        // For "1/8T" a is 1 and b is 8, so 1 * 4 / 8 * 2/3 gives 1/3. A zero or unreadable side
        // fails the test below and the text sorts last.
        const double a = t.upToFirstOccurrenceOf("/", false, false).getDoubleValue();
        const double b = t.fromFirstOccurrenceOf("/", false, false).getDoubleValue();
        // A typed "1e999/1e999" must not hand the sort a NaN.
        if (const double beats = a * 4.0 / b * factor; a > 0.0 && b > 0.0 && std::isfinite(beats))
            return beats;
    }
    return 1.0e12;
}
