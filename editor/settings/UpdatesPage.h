#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/widgets/SharedTimer.h"

namespace ZorvUpdate
{
class Service;
}

// The UPDATES section of the settings overlay: the automatic-check switch, a manual check, the
// download page of a newer release and the service's status line. It only talks to the update
// service, never to the network, and follows the worker through a half-second poll.
class ZorvVeskUpdatesPage : public juce::Component, private ZorvTick::SharedTimer
{
public:
    explicit ZorvVeskUpdatesPage(ZorvUpdate::Service& service);
    ~ZorvVeskUpdatesPage() override;

    // Copies the service's switch, status and availability into the controls.
    void refresh();

    void resized() override;

    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getDescriptionLabel() noexcept { return descriptionLabel; }
    juce::Label& getVersionLabel() noexcept { return versionLabel; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::ToggleButton& getAutomaticToggle() noexcept { return automaticToggle; }
    juce::TextButton& getCheckButton() noexcept { return checkButton; }
    juce::TextButton& getDownloadButton() noexcept { return downloadButton; }

    // The poll, for tests that drive it without a message loop.
    void tick() { timerCallback(); }

    static constexpr int pollIntervalMs = 500;

private:
    void timerCallback() override;

    ZorvUpdate::Service& service;

    juce::Label titleLabel;
    juce::Label descriptionLabel;
    juce::Label versionLabel;
    juce::Label statusLabel;
    juce::ToggleButton automaticToggle;
    juce::TextButton checkButton;
    juce::TextButton downloadButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZorvVeskUpdatesPage)
};
