/*
 * Builds a fresh text editor when opened with none present, remembers the latest bounds so the
 * next one lands there, and destroys it on close.
 */
#include "editor/widgets/TransientTextField.h"

#include "editor/widgets/FocusCaretTextEditor.h"

TransientTextField::TransientTextField(juce::Component& owner, SetUp fieldSetUp)
    : parent(owner), setUp(std::move(fieldSetUp))
{
}

TransientTextField::~TransientTextField() = default;

juce::TextEditor& TransientTextField::open()
{
    if (field == nullptr)
    {
        field = std::make_unique<FocusCaretTextEditor>();
        if (setUp)
            setUp(*field);
        // Bounds go on after the set-up callback, so a size set there is overridden.
        field->setBounds(bounds);
        parent.addAndMakeVisible(*field);
    }
    return *field;
}

void TransientTextField::close() noexcept
{
    field.reset();
}

juce::String TransientTextField::getText() const
{
    return field != nullptr ? field->getText() : juce::String();
}

void TransientTextField::setBounds(juce::Rectangle<int> area)
{
    bounds = area;
    if (field != nullptr)
        field->setBounds(area);
}
