/*
 * Builds and lays out a settings page whose controls mirror the update service. Clicks on the
 * switch and the check button call the service and then refresh(), which copies its state back, so
 * the controls show what the service holds, not what was clicked. A timer runs the same refresh()
 * to pick up changes made between clicks. The page keeps only a reference, so the service must
 * outlive it.
 */
#include "editor/settings/UpdatesPage.h"

#include "editor/widgets/EditorShowing.h"
#include "editor/theme/ZorvTheme.h"
#include "services/UpdateService.h"

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;

// Cuts a strip off the top of area, so call order is order down the page. With 20 pixels left, a
// 35-pixel row gets 20 and later rows get zero height.
void setRow(juce::Rectangle<int>& area, juce::Component& component, int height)
{
    component.setBounds(area.removeFromTop(juce::jmin(height, area.getHeight())));
}

void skip(juce::Rectangle<int>& area, int height)
{
    area.removeFromTop(juce::jmin(height, area.getHeight()));
}
} // namespace

ZorvVeskUpdatesPage::ZorvVeskUpdatesPage(ZorvUpdate::Service& updateService) : service(updateService)
{
    titleLabel.setText("ZORVVESK UPDATES", juce::dontSendNotification);
    titleLabel.setFont(juce::FontOptions(17.0f, juce::Font::bold));
    ZorvTheme::setThemedColour(titleLabel, juce::Label::textColourId, cyan);

    descriptionLabel.setText("Updates are optional. ZorvVesk works fully offline. Automatic checks run at most "
                             "monthly; no software is downloaded or installed automatically.",
                             juce::dontSendNotification);
    descriptionLabel.setFont(juce::FontOptions(13.5f));
    descriptionLabel.setJustificationType(juce::Justification::centredLeft);
    ZorvTheme::setThemedColour(descriptionLabel, juce::Label::textColourId, 0xccffffff);

    versionLabel.setText(juce::String("Installed version: ") + ZorvUpdate::Service::installedVersion,
                         juce::dontSendNotification);
    ZorvTheme::setThemedColour(versionLabel, juce::Label::textColourId, 0xd6ffffff);
    ZorvTheme::setThemedColour(statusLabel, juce::Label::textColourId, 0xd6ffffff);

    automaticToggle.setButtonText("Automatically Check for Updates");
    automaticToggle.setTooltip("Opt in to an automatic check approximately once each month. Failed checks can retry "
                               "after a day. This setting applies to ZorvVesk, not to presets.");
    // The button has already flipped when onClick runs, so getToggleState() is the new choice.
    automaticToggle.onClick = [this] {
        service.setAutomaticallyCheck(automaticToggle.getToggleState());
        refresh();
    };

    checkButton.setButtonText("CHECK FOR UPDATES");
    checkButton.setTooltip("Check the official HTTPS update manifest now. No downloads or installations are "
                           "performed.");
    checkButton.onClick = [this] {
        service.requestCheck(true);
        refresh();
    };

    downloadButton.setButtonText("DOWNLOAD UPDATE");
    downloadButton.setTooltip("Opens the HTTPS download page specified by the official update manifest.");
    downloadButton.onClick = [this] { service.openDownloadPage(); };

    for (auto* child : std::initializer_list<juce::Component*>{&titleLabel, &descriptionLabel, &versionLabel,
                                                              &statusLabel, &automaticToggle, &checkButton,
                                                              &downloadButton})
        addAndMakeVisible(*child);

    startTimer(pollIntervalMs);
    refresh();
}

ZorvVeskUpdatesPage::~ZorvVeskUpdatesPage()
{
    // Ends the polling before the labels and buttons that refresh() writes to are destroyed.
    stopTimer();
}

void ZorvVeskUpdatesPage::refresh()
{
    // Without dontSendNotification this could fire onClick and write the value straight back to
    // the service.
    automaticToggle.setToggleState(service.automaticallyCheck.load(), juce::dontSendNotification);
    statusLabel.setText(service.getStatusText(), juce::dontSendNotification);
    checkButton.setEnabled(!service.checking.load());
    downloadButton.setEnabled(service.hasValidDownload());
}

void ZorvVeskUpdatesPage::timerCallback()
{
    // A hidden page skips the work, so after being shown it can be stale until the next tick, up
    // to 500 ms.
    if (ZorvShowing::isOnScreen(*this))
        refresh();
}

void ZorvVeskUpdatesPage::resized()
{
    // The fixed rows and gaps below add up to 290 pixels, so with the 18-pixel margins the page
    // needs a height of 326 to show everything.
    auto area = getLocalBounds().reduced(28, 18);

    setRow(area, titleLabel, 35);
    setRow(area, descriptionLabel, 55);
    skip(area, 15);
    setRow(area, versionLabel, 30);
    automaticToggle.setBounds(area.removeFromTop(juce::jmin(38, area.getHeight()))
                                  .withWidth(juce::jmin(360, area.getWidth())));
    skip(area, 14);
    auto buttons = area.removeFromTop(juce::jmin(40, area.getHeight()));
    // Each slot is 190 wide, 184 after the inset. With 300 pixels available the second slot
    // shrinks to 110.
    checkButton.setBounds(buttons.removeFromLeft(juce::jmin(190, buttons.getWidth())).reduced(3));
    downloadButton.setBounds(buttons.removeFromLeft(juce::jmin(190, buttons.getWidth())).reduced(3));
    skip(area, 8);
    setRow(area, statusLabel, 55);
}
