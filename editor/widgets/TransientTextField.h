#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A text field that exists only while it is in use. Every framework text field listens to the
// mouse across the whole desktop for as long as it exists, and while anything does, the framework
// asks the window system where the pointer is ten to fifty times a second: a field waiting in a
// closed dialog or a page not shown would cost that all the time. Message thread only.
class TransientTextField
{
public:
    using SetUp = std::function<void(juce::TextEditor&)>;

    // `setUp` styles each new field and wires its callbacks; the field goes into `parent`.
    TransientTextField(juce::Component& parent, SetUp setUp);
    ~TransientTextField();
    TransientTextField(const TransientTextField&) = delete;
    TransientTextField& operator=(const TransientTextField&) = delete;

    // The field, made (visible, where setBounds last put it) if there was none. Its caret exists
    // only while it has the keyboard focus.
    juce::TextEditor& open();
    // Deletes the field with what it held.
    void close() noexcept;
    // The field, or null while there is none.
    juce::TextEditor* get() const noexcept { return field.get(); }
    // What the field holds; empty while there is none.
    juce::String getText() const;
    // Where the field goes, now and whenever it is made again.
    void setBounds(juce::Rectangle<int> area);

private:
    juce::Component& parent;
    SetUp setUp;
    juce::Rectangle<int> bounds;
    std::unique_ptr<juce::TextEditor> field;
};
