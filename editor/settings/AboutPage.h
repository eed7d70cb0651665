#pragma once

#include "editor/widgets/SharedTimer.h"
#include "editor/widgets/TransientTextField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Shuffles the list in place, from the end, with the generator's nextInt (Fisher-Yates).
void shuffleIndices(juce::Array<int>& indices, juce::Random& generator);

// The framed picture area of the about page: four pictures in a shuffled rotation, each held for
// ten seconds and cross-faded into the next over two, and a fifth shown alone after a click.
class AboutSlideshow : public juce::Component, private ZorvTick::SharedTimer
{
public:
    using Clock = std::function<double()>;

    static constexpr int tickMs = 50;
    static constexpr double slideMs = 12000.0;
    static constexpr double holdMs = 10000.0;
    static constexpr double fadeMs = 2000.0;
    // The cross-fade draws a new frame every this many milliseconds, every other tick: a slow
    // dissolve needs no more than ten frames a second.
    static constexpr double fadeFrameMs = 100.0;

    // The embedded pictures.
    AboutSlideshow();
    // Given pictures (an invalid image stands for one that failed to decode).
    AboutSlideshow(std::vector<juce::Image> rotation, juce::Image special);
    ~AboutSlideshow() override;

    // New order, first picture, timer running.
    void restart();

    // Milliseconds, the high-resolution counter unless a test gives its own.
    void setClock(Clock newClock);

    // 0 while the current picture stands alone, rising to 1 as the next one replaces it.
    float fadeAmount() const;
    int currentPosition() const noexcept { return current; }
    const juce::Array<int>& getOrder() const noexcept { return order; }
    const std::vector<juce::Image>& getImages() const noexcept { return images; }
    bool isShowingSpecial() const noexcept { return showingSpecial; }
    bool isRunning() const noexcept { return isTimerRunning(); }
    juce::Random& getGenerator() noexcept { return generator; }

    // One timer tick, for tests that drive the clock themselves.
    void tick() { timerCallback(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    double now() const { return clock(); }
    // Which frame of the cross-fade a fade amount falls in; -1 while the picture stands alone.
    static int fadeFrame(float fade);
    // Picture `index` of the rotation (the special picture past its end) in the area.
    void drawPicture(juce::Graphics& g, size_t index, juce::Rectangle<int> area, float opacity);
    void paintPictures(juce::Graphics& g, juce::Rectangle<int> area);

    struct PictureArea : juce::Component
    {
        explicit PictureArea(AboutSlideshow& show) : owner(show) {}
        void paint(juce::Graphics& g) override { owner.paintPictures(g, getLocalBounds()); }
        AboutSlideshow& owner;
    };

    // Hiding or showing an ancestor changes whether the slideshow shows without telling it.
    struct ShowingWatcher : juce::ComponentMovementWatcher
    {
        explicit ShowingWatcher(AboutSlideshow& show) : juce::ComponentMovementWatcher(&show), owner(show) {}
        void componentMovedOrResized(bool, bool) override {}
        void componentPeerChanged() override {}
        void componentVisibilityChanged() override { owner.visibilityChanged(); }
        using juce::ComponentMovementWatcher::componentMovedOrResized;
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        AboutSlideshow& owner;
    };

    std::vector<juce::Image> images;
    juce::Array<int> order;
    juce::Random generator;
    int current = 0;
    double slideStartMs = 0.0;
    juce::Image specialImage;
    bool showingSpecial = false;

    Clock clock;
    ShowingWatcher showingWatcher{*this};
    // What the last repaint showed: a tick that would paint the same picture asks for none.
    float paintedFade = -1.0f;
    int paintedPosition = -1;
    // The pictures at the size they were last drawn, the special one last.
    std::vector<juce::Image> scaledPictures;
    PictureArea pictureArea{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutSlideshow)
};

// The ABOUT section of the settings overlay: title, a fresh choice of sayings on every refresh,
// the slideshow and a framed dedication.
class AboutPage : public juce::Component
{
public:
    static constexpr int numSayings = 43;
    static constexpr int sayingsShown = 19;

    AboutPage();
    ~AboutPage() override;

    // New sayings, slideshow from a new first picture.
    void refresh();
    // The overlay closed: the sayings field goes until the page shows again.
    void overlayClosed() noexcept;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void visibilityChanged() override;

    AboutSlideshow& getSlideshow() noexcept { return slideshow; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getDedicationLabel() noexcept { return dedicationLabel; }
    // The sayings field, which exists only while the page shows; and what it shows.
    juce::TextEditor* getSayingsBox() const noexcept { return sayingsBox.get(); }
    const juce::String& getSayingsText() const noexcept { return sayingsText; }
    juce::Random& getGenerator() noexcept { return generator; }

    // Every saying, in table order: an attribution, " - " and the saying.
    static const juce::StringArray& sayings();
    static juce::String titleText();

private:
    AboutSlideshow slideshow;
    juce::Label titleLabel;
    juce::Label dedicationLabel;
    juce::String sayingsText;
    TransientTextField sayingsBox;
    juce::Random generator;

    void showSayings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AboutPage)
};
