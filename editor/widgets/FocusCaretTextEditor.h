#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text field whose caret exists only while the field has the keyboard focus. The framework's
// caret blinks on a timer of its own for as long as it exists, focused or not, so a field that
// waits hidden in a dialog would wake the program a few times a second for nothing.
class FocusCaretTextEditor : public juce::TextEditor
{
public:
    explicit FocusCaretTextEditor(const juce::String& name = {}) : juce::TextEditor(name)
    {
        setCaretVisible(false);
    }

    void focusGained(FocusChangeType cause) override
    {
        setCaretVisible(true);
        juce::TextEditor::focusGained(cause);
    }

    void focusLost(FocusChangeType cause) override
    {
        juce::TextEditor::focusLost(cause);
        setCaretVisible(false);
    }
};
