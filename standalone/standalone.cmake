# The standalone program is JUCE's standalone wrapper around the shared processor:
# it opens the audio and MIDI devices and shows the editor in one window.
set_target_properties(ZorvVeskZuri_Standalone PROPERTIES OUTPUT_NAME "ZorvVesk Zuri")
