/*
 * Shows the about page: a cross-fading slideshow, a random choice of sayings and a framed
 * dedication. The slideshow keeps a shuffled order, a position in it and the start time of the
 * current slide; its timer advances these and asks for repaints, while painting works out the fade
 * from the clock and records what it drew. A click swaps the rotation for a special picture and
 * back. The page's refresh() picks new sayings and restarts the slideshow, and the sayings box is
 * open only while the page is in use.
 */
#include "editor/settings/AboutPage.h"

#include "editor/widgets/EditorShowing.h"
#include "editor/theme/ZorvTheme.h"

#include <ZorvBinaryData.h>

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;

juce::Image decode(const void* data, int size)
{
    // Data that cannot be decoded yields an invalid image rather than an error, so users of the
    // result test isValid() before drawing.
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

std::vector<juce::Image> embeddedRotation()
{
    return {decode(ZorvBinaryData::about_slide_1_jpg, ZorvBinaryData::about_slide_1_jpgSize),
            decode(ZorvBinaryData::about_slide_2_jpg, ZorvBinaryData::about_slide_2_jpgSize),
            decode(ZorvBinaryData::about_slide_3_jpg, ZorvBinaryData::about_slide_3_jpgSize),
            decode(ZorvBinaryData::about_slide_4_jpg, ZorvBinaryData::about_slide_4_jpgSize)};
}

// Where a picture lands in the area: centred, reduced to fit, never enlarged.
juce::Rectangle<float> pictureBounds(const juce::Image& image, juce::Rectangle<int> area)
{
    // A 600 by 800 picture in a 300 by 300 area is scaled by 0.375 to 225 by 300 and starts at x =
    // 37.5. One smaller than the area keeps its size.
    return juce::RectanglePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize)
        .appliedTo(image.getBounds().toFloat(), area.toFloat());
}
} // namespace

// Shuffles in place, walking down from the last entry and swapping each with one at or before it.
// Because nextInt(i + 1) can return i itself, an entry may stay put, which an even shuffle needs.
// Lists of zero or one entry are left alone.
void shuffleIndices(juce::Array<int>& indices, juce::Random& generator)
{
    for (int i = indices.size() - 1; i >= 1; --i)
        indices.swap(i, generator.nextInt(i + 1));
}

AboutSlideshow::AboutSlideshow()
    : AboutSlideshow(embeddedRotation(),
                     decode(ZorvBinaryData::about_special_jpg, ZorvBinaryData::about_special_jpgSize))
{
}

AboutSlideshow::AboutSlideshow(std::vector<juce::Image> rotation, juce::Image special)
    : images(std::move(rotation)), specialImage(std::move(special)),
      clock([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // The pictures sit on an opaque child: a cross-fade frame repaints nothing beneath it.
    pictureArea.setOpaque(true);
    // Clicks pass through the picture child, so they arrive at mouseUp() of the slideshow itself.
    pictureArea.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(pictureArea);
    // Gives the order one entry per picture, so painting has valid indices even before restart()
    // has shuffled them.
    for (int i = 0; i < static_cast<int>(images.size()); ++i)
        order.add(i);
}

AboutSlideshow::~AboutSlideshow()
{
    // Stops callbacks before the pictures and order they work with are destroyed.
    stopTimer();
}

void AboutSlideshow::setClock(Clock newClock)
{
    // An empty function is ignored and the present clock stays, so there is still something to
    // call for the time. Times are in milliseconds, like the default clock's.
    if (newClock)
        clock = std::move(newClock);
}

void AboutSlideshow::restart()
{
    // Rebuilt only when its length does not match the pictures. Otherwise the order from the last
    // run is shuffled again, which is just as random.
    if (order.size() != static_cast<int>(images.size()))
    {
        order.clearQuick();
        for (int i = 0; i < static_cast<int>(images.size()); ++i)
            order.add(i);
    }
    shuffleIndices(order, generator);
    current = 0;
    // The fade and the slide change are both measured from this moment, so it is set before the
    // timer starts.
    slideStartMs = now();
    startTimer(tickMs);
    repaint();
}

float AboutSlideshow::fadeAmount() const
{
    // Stays 0 during the hold, then climbs to 1 over fadeMs; halfway through the fade it is 0.5.
    // The clamp keeps a late tick from giving an opacity above 1.
    return juce::jlimit(0.0f, 1.0f, static_cast<float>((now() - slideStartMs - holdMs) / fadeMs));
}

// Turns a fade into a frame number so the timer can tell whether a repaint would show a new step.
// No fade is -1 rather than 0, so the very first fade step already counts as a change.
int AboutSlideshow::fadeFrame(float fade)
{
    if (fade <= 0.0f)
        return -1;
    return static_cast<int>(static_cast<double>(fade) * fadeMs / fadeFrameMs);
}

void AboutSlideshow::timerCallback()
{
    if (now() - slideStartMs >= slideMs)
    {
        // Adds the slide length instead of taking the current time, so late ticks do not add up to
        // drift. If 2.5 slide lengths have passed, this tick moves on one slide and leaves 1.5,
        // and the next tick moves on another.
        slideStartMs += slideMs;
        // The minimum of 1 avoids a remainder by zero when there are no pictures.
        current = (current + 1) % juce::jmax(1, order.size());
    }
    // A minimised or covered window draws nothing; the next paint shows the picture of its time.
    if (!ZorvShowing::isOnScreen(*this))
        return;
    // A new picture may change the frame; a cross-fade step only the pictures.
    if (current != paintedPosition)
        repaint();
    else if (fadeFrame(fadeAmount()) != fadeFrame(paintedFade))
        pictureArea.repaint();
}

void AboutSlideshow::drawPicture(juce::Graphics& g, size_t index, juce::Rectangle<int> area, float opacity)
{
    // An index past the rotation stands for the special picture; paintPictures() passes
    // images.size() for it.
    const auto& image = index < images.size() ? images[index] : specialImage;
    if (!image.isValid())
        return;
    // Resampled once to the pixels it covers on screen; a cross-fade frame then only blends.
    const auto bounds = pictureBounds(image, area);
    // The cached copy is sized in physical pixels: bounds of 225 by 300 at a scale of 2 need 450
    // by 600.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = juce::jmax(1, juce::roundToInt(bounds.getWidth() * scale));
    const int height = juce::jmax(1, juce::roundToInt(bounds.getHeight() * scale));
    // One slot for each picture in the rotation, plus a last one for the special picture.
    if (scaledPictures.size() != images.size() + 1)
        scaledPictures.assign(images.size() + 1, {});
    auto& scaled = scaledPictures[juce::jmin(index, images.size())];
    // The costly resampling happens only when the target size changes, for instance after a resize
    // or a move to a display with another scale.
    if (scaled.getWidth() != width || scaled.getHeight() != height)
    {
        scaled = juce::Image(juce::Image::ARGB, width, height, true);
        juce::Graphics resample(scaled);
        resample.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        resample.drawImageWithin(image, 0, 0, width, height, juce::RectanglePlacement::stretchToFit);
    }
    // Restores opacity and resampling quality on return, so the second picture of a cross-fade
    // does not inherit settings from the first.
    const juce::Graphics::ScopedSaveState saved(g);
    g.setOpacity(opacity);
    // The copy already has the size it covers on screen, so quick resampling is enough here.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    // Maps the copy back to logical units: 225 / 450 = 0.5 undoes the display scale, and also
    // absorbs the rounding to whole pixels.
    g.drawImageTransformed(scaled, juce::AffineTransform::scale(bounds.getWidth() / static_cast<float>(width),
                                                                bounds.getHeight() / static_cast<float>(height))
                                       .translated(bounds.getX(), bounds.getY()));
}

void AboutSlideshow::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour(ZorvTheme::mapColour(0xff050812));
    g.fillRoundedRectangle(bounds.toFloat(), 8.0f);
    // A picture that failed to decode leaves an empty frame, without its border.
    const bool framed = showingSpecial ? specialImage.isValid()
                                       : !images.empty() && !order.isEmpty()
                                             && images[static_cast<size_t>(order[current])].isValid();
    if (!framed)
        return;
    g.setColour(ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole).withAlpha(static_cast<juce::uint8>(0xbf)));
    // The half-pixel inset keeps the one-pixel line inside the component, where it would otherwise
    // be cut in half.
    g.drawRoundedRectangle(bounds.toFloat().reduced(0.5f), 8.0f, 1.0f);
}

void AboutSlideshow::resized()
{
    // The margin of 5 leaves the border and rounded corners to paint(), outside the opaque child.
    pictureArea.setBounds(getLocalBounds().reduced(5));
}

void AboutSlideshow::paintPictures(juce::Graphics& g, juce::Rectangle<int> area)
{
    // An opaque component has to cover all of its area, including the parts beside a picture that
    // does not fill it.
    g.fillAll(ZorvTheme::mapColour(0xff050812));
    if (showingSpecial && specialImage.isValid())
    {
        drawPicture(g, images.size(), area, 1.0f);
        return;
    }

    const auto fade = fadeAmount();
    // Recorded before the early returns below, so that a missing picture does not make the timer
    // ask for a repaint on each tick.
    paintedFade = fade;
    paintedPosition = current;
    if (images.empty() || order.isEmpty())
        return;
    const auto shown = static_cast<size_t>(order[current]);
    if (!images[shown].isValid())
        return;

    // The current picture fades out as the next fades in over it; at 0.25 they are drawn at 0.75
    // and 0.25. The remainder below makes the last picture lead back to the first.
    drawPicture(g, shown, area, 1.0f - fade);
    if (fade > 0.0f)
        drawPicture(g, static_cast<size_t>(order[(current + 1) % order.size()]), area, fade);
}

void AboutSlideshow::mouseUp(const juce::MouseEvent& e)
{
    // Drags and right clicks do nothing, and without a valid special picture there is nothing to
    // switch to.
    if (e.mouseWasDraggedSinceMouseDown() || e.mods.isRightButtonDown() || !specialImage.isValid())
        return;
    showingSpecial = !showingSpecial;
    // The special picture stands still and needs no timer. Going back starts a freshly shuffled
    // rotation instead of resuming the old slide.
    if (showingSpecial)
        stopTimer();
    else
        restart();
    repaint();
}

void AboutSlideshow::visibilityChanged()
{
    // The special picture does not outlast a change of visibility; the slideshow comes back with
    // its rotation.
    showingSpecial = false;
    if (ZorvShowing::isOnScreen(*this))
        restart();
    else
        stopTimer();
}

// ---------------------------------------------------------------------------------------------

const juce::StringArray& AboutPage::sayings()
{
    // Built on the first call and kept, so the returned reference stays valid while the program
    // runs.
    static const juce::StringArray table{
        "Studio proverb - 'Gain staging is a kindness to your future self.'",
        "A mastering engineer - If it sounds right at low volume, it will sound right loud.",
        "Tape operator's rule - Always leave a second of silence before the downbeat.",
        "A sound designer - 'The best patch is the one you stopped tweaking in time.'",
        "Late-night session note - Mute everything, then bring back only what you miss.",
        "A drummer - Space between the hits is where the groove lives.",
        "Mix room wisdom - Cut before you boost.",
        "A synthesist - 'Every noise is a melody that has not been filtered yet.'",
        "Studio proverb - The meter is a guide, the ear is the judge.",
        "A producer - Commit early; regret is a better teacher than indecision.",
        "An old console manual - Headroom costs nothing and saves everything.",
        "A field recordist - 'Listen to the room before you listen to the source.'",
        "Delay enthusiast - Feedback is only a problem until it becomes the song.",
        "A bass player - If the low end is confused, the whole track is confused.",
        "Studio proverb - Save the session before you try the brave idea.",
        "A vocal coach - 'Emotion first, tuning second.'",
        "A reverb designer - A small room says more than a cathedral played too loud.",
        "Modular rack label - Patch cables are just sentences for voltage.",
        "Mix room wisdom - Reference tracks keep you honest.",
        "A film composer - 'Silence is the loudest cue in the score.'",
        "A live engineer - Soundcheck is the show you play for the empty hall.",
        "Studio proverb - Take a break before you touch the compressor again.",
        "A beatmaker - Quantise the feeling, not the humanity.",
        "An arranger - When in doubt, take an instrument out.",
        "A granular artist - 'Any second of sound holds a thousand smaller ones.'",
        "Night shift note - Tired ears lie; fresh ears forgive.",
        "A guitarist - The pedal board is a sketchbook, not a rule book.",
        "Mix room wisdom - Mono tells you the truth about your stereo.",
        "A sampler collector - 'Happy accidents need a record button.'",
        "A studio assistant - Label the channel now, thank yourself at midnight.",
        "A producer - Randomise, listen, keep the one that surprised you.",
        "A mastering engineer - Loud is a choice, not a requirement.",
        "Studio proverb - The click track is a friend who never gets tired.",
        "A sound artist - 'Distortion is just harmonics with an opinion.'",
        "A keyboardist - Play the part, then play what the part is missing.",
        "Mix room wisdom - Automation is the performance of the mix.",
        "A teacher of acoustics - Every wall in the room is part of the instrument.",
        "A phaser devotee - 'Slow sweeps hide in the background and change everything.'",
        "Studio proverb - Finish the song; perfect the next one.",
        "A loop artist - Repetition becomes music the moment something changes.",
        "A producer - The preset is a starting point, never an apology.",
        "Late-night session note - If the idea makes you smile, record it twice.",
        "A listener - 'The best effect is the one that makes you forget the effect.'",
    };
    return table;
}

juce::String AboutPage::titleText()
{
    return "ABOUT " + juce::String("ZorvVesk Zuri").toUpperCase() + "  |  REV 032";
}

AboutPage::AboutPage()
    : sayingsBox(*this, [](juce::TextEditor& box) {
          box.setMultiLine(true, true);
          box.setReadOnly(true);
          box.setScrollbarsShown(true);
          box.setFont(juce::FontOptions(12.5f));
          ZorvTheme::setThemedColour(box, juce::TextEditor::backgroundColourId, 0xff080c1c);
          ZorvTheme::setThemedColour(box, juce::TextEditor::textColourId, 0xe0ffffff);
          ZorvTheme::setThemedColour(box, juce::TextEditor::outlineColourId, 0xff493b75);
      })
{
    titleLabel.setText(titleText(), juce::dontSendNotification);
    titleLabel.setFont(juce::FontOptions(16.0f, juce::Font::bold));
    ZorvTheme::setThemedColour(titleLabel, juce::Label::textColourId, cyan);

    dedicationLabel.setText("For everyone who stays up late turning one more knob,\n"
                            "until the sound finally answers back.",
                            juce::dontSendNotification);
    dedicationLabel.setFont(juce::FontOptions(16.0f, juce::Font::bold));
    dedicationLabel.setJustificationType(juce::Justification::centred);
    // Lets the text be squeezed to 78% of its width when the label is narrow.
    dedicationLabel.setMinimumHorizontalScale(0.78f);
    ZorvTheme::setThemedColour(dedicationLabel, juce::Label::textColourId, 0xf0ffffff);

    addAndMakeVisible(slideshow);
    addAndMakeVisible(titleLabel);
    addAndMakeVisible(dedicationLabel);
}

AboutPage::~AboutPage() = default;

void AboutPage::refresh()
{
    const auto& table = sayings();
    juce::Array<int> indices;
    for (int i = 0; i < table.size(); ++i)
        indices.add(i);
    // Shuffling indices and taking the first few means no table entry appears twice in one
    // selection.
    shuffleIndices(indices, generator);

    juce::String text;
    for (int i = 0; i < juce::jmin(indices.size(), sayingsShown); ++i)
        text << table[indices[i]] << "\n\n";
    // Removes the blank lines left after the last saying. The text is kept in a member so that
    // showSayings() can fill the box separately from the choice.
    sayingsText = text.trimEnd();
    // A hidden page keeps its new text but opens no box.
    if (isVisible())
        showSayings();
    slideshow.restart();
}

void AboutPage::showSayings()
{
    auto& box = sayingsBox.open();
    box.setText(sayingsText, juce::dontSendNotification);
    // Puts the caret at the start without selecting, so the box is scrolled to the first saying.
    box.moveCaretToTop(false);
}

void AboutPage::overlayClosed() noexcept
{
    sayingsBox.close();
}

void AboutPage::visibilityChanged()
{
    // Only hiding is handled here; becoming visible does not open the box, which is the work of
    // showSayings().
    if (!isVisible())
        sayingsBox.close();
}

void AboutPage::resized()
{
    // Strips are cut off in turn and the rest is shared by sayings and slideshow. On an 800 by 600
    // page the area is 784 by 592; title and gap leave 555, the dedication takes 555 / 6 = 92, and
    // its gap leaves 453.
    auto area = getLocalBounds().reduced(8, 4);
    titleLabel.setBounds(area.removeFromTop(juce::jmin(32, area.getHeight())));
    area.removeFromTop(juce::jmin(5, area.getHeight()));

    const auto stripHeight = juce::jmin(juce::jlimit(82, 104, area.getHeight() / 6), area.getHeight());
    dedicationLabel.setBounds(area.removeFromBottom(stripHeight).reduced(7));
    area.removeFromBottom(juce::jmin(10, area.getHeight()));

    // Continuing the example, 34% of 784 is 267, and a 3:4 portrait shape gives a height of 356,
    // which fits in 453. The sayings then get 784 - 267 - 16 = 501.
    const auto showWidth = juce::jlimit(260, 390, juce::roundToInt(0.34 * area.getWidth()));
    const auto showHeight = juce::jmin(juce::roundToInt(showWidth * 4.0 / 3.0), area.getHeight());
    // A page narrower than the slideshow keeps its full width: it runs past the right edge.
    const auto sayingsRoom = juce::jmax(0, area.getWidth() - showWidth);
    slideshow.setBounds(area.getX() + sayingsRoom, area.getY(), showWidth, showHeight);
    sayingsBox.setBounds({area.getX(), area.getY(), juce::jmax(0, sayingsRoom - 16), area.getHeight()});
}

void AboutPage::paint(juce::Graphics& g)
{
    const auto label = dedicationLabel.getBounds();
    if (label.getWidth() < 1 || label.getHeight() < 1)
        return;
    // The frame grows by 5 and 4 pixels around the label, which resized() inset by 7, so it stays
    // within the bottom strip. The page paints before its children, so the text lands on top.
    const auto frame = label.expanded(5, 4).toFloat();
    g.setColour(ZorvTheme::mapColour(0xff0d132b));
    g.fillRoundedRectangle(frame, 8.0f);
    g.setColour(ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole).withAlpha(static_cast<juce::uint8>(0x9e)));
    g.drawRoundedRectangle(frame.reduced(0.5f), 8.0f, 1.0f);
}
