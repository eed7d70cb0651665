/*
 * Tests the about page: its fixed texts, the shuffled sayings, the layout, and the slideshow that
 * holds, cross-fades and gives way to a special picture on a click. Slideshow tests replace the
 * clock with a variable, move it forward, call tick() to advance the position, and then read the
 * state or sample painted pixels. Plain coloured images make the visible picture recognisable from
 * one pixel. The last test writes snapshots of the page and of the slideshow's states to image
 * files.
 */
#include <gtest/gtest.h>

#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/settings/AboutPage.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <set>

namespace
{
// The image is created without clearing because the fill that follows overwrites all of its
// pixels.
juce::Image solid(juce::Colour colour, int width = 100, int height = 100)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// Four plain pictures whose colour tells which one shows, and a white special one.
struct SlideshowFixture
{
    explicit SlideshowFixture(std::vector<juce::Image> rotation = {solid(juce::Colours::red), solid(juce::Colours::lime),
                                                                   solid(juce::Colours::blue),
                                                                   solid(juce::Colours::yellow)},
                              juce::Image special = solid(juce::Colours::white))
        : show(std::move(rotation), std::move(special))
    {
        // The clock reads the member on each call, so a test moves time just by assigning to it.
        // The lambda holds this, so the fixture must stay where it was built.
        show.setClock([this] { return now; });
        show.setBounds(0, 0, 110, 110);
    }

    juce::Colour centre()
    {
        return zorv::test::paintComponent(show).getPixelAt(55, 55);
    }

    // Goes from position to shuffled order to image, because the order differs between runs. The
    // remainder wraps the position: with four pictures, position 4 reads entry 0. One corner pixel
    // is enough since the pictures are plain.
    juce::Colour pictureAt(int position) const
    {
        const auto& order = show.getOrder();
        return show.getImages()[static_cast<size_t>(order[position % order.size()])].getPixelAt(0, 0);
    }

    // Starts away from zero, so a slideshow that measured time from zero instead of from its
    // restart would fail. Declared before the slideshow whose clock reads it, so it outlives it.
    double now = 5000.0;
    AboutSlideshow show;
};

// Press and release share one position and time, so a drag is signalled by the last argument
// alone.
juce::MouseEvent release(juce::Component& c, juce::ModifierKeys mods, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> p(50.0f, 50.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &c, &c, now, p, now, 1, dragged);
}
} // namespace

TEST(AboutPageText, TitleAndSayingsHaveTheirFixedForm)
{
    EXPECT_EQ(AboutPage::titleText(), "ABOUT ZORVVESK ZURI  |  REV 032");
    const auto& table = AboutPage::sayings();
    ASSERT_EQ(table.size(), AboutPage::numSayings);
    std::set<juce::String> distinct;
    for (const auto& saying : table)
    {
        SCOPED_TRACE(saying);
        // One line: an attribution, a blank, a hyphen, a blank and the saying.
        const auto dash = saying.indexOf(" - ");
        // indexOf gives -1 when the separator is missing and 0 when nothing stands before it; both
        // fail.
        EXPECT_GT(dash, 0);
        // The separator is three characters long, so this demands text after it. "A - b" has its
        // dash at 1 and length 5, which is more than 4.
        EXPECT_GT(saying.length(), dash + 3);
        EXPECT_FALSE(saying.containsAnyOf("\r\n"));
        EXPECT_EQ(saying, saying.trim());
        distinct.insert(saying);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(table.size()));
}

TEST(AboutPageText, EachRefreshShowsNineteenDifferentSayingsInANewOrder)
{
    AboutPage page;
    // The sayings field exists only on a visible page, and the loop below reads it after each
    // refresh.
    page.setVisible(true);
    const auto& table = AboutPage::sayings();
    juce::StringArray previous;
    int orderChanges = 0;
    for (int refresh = 0; refresh < 6; ++refresh)
    {
        page.refresh();
        const auto text = ZorvTest::present(page.getSayingsBox()).getText();
        EXPECT_EQ(text, page.getSayingsText());
        EXPECT_FALSE(text.endsWithChar('\n'));
        // Three line breaks in a row would mean two empty lines between sayings.
        EXPECT_FALSE(text.contains("\n\n\n"));
        juce::StringArray shown;
        shown.addTokens(text, "\n", {});
        // Sayings separated by one empty line.
        ASSERT_EQ(shown.size(), 2 * AboutPage::sayingsShown - 1);
        // Nineteen sayings with eighteen empty lines between them make 37 tokens, so the empty
        // ones fall on the odd indexes.
        for (int i = 1; i < shown.size(); i += 2)
            EXPECT_TRUE(shown[i].isEmpty());
        shown.removeEmptyStrings();
        ASSERT_EQ(shown.size(), AboutPage::sayingsShown);
        std::set<juce::String> distinct(shown.begin(), shown.end());
        EXPECT_EQ(distinct.size(), static_cast<size_t>(AboutPage::sayingsShown));
        for (const auto& line : shown)
            EXPECT_TRUE(table.contains(line)) << line;
        if (shown != previous)
            ++orderChanges;
        previous = shown;
        // The caret returns to the start, so a refreshed field is read from its first saying.
        EXPECT_EQ(ZorvTest::present(page.getSayingsBox()).getCaretPosition(), 0);
    }
    // The first refresh is compared with an empty list and so always counts. Of the five later
    // comparisons, one may repeat an order by chance.
    EXPECT_GE(orderChanges, 5);
    EXPECT_TRUE(ZorvTest::present(page.getSayingsBox()).isReadOnly());
    EXPECT_TRUE(ZorvTest::present(page.getSayingsBox()).isMultiLine());
}

// The sayings field exists only while the page shows, and comes back with what it showed.
TEST(AboutPageText, TheSayingsFieldExistsOnlyWhileThePageShows)
{
    AboutPage page;
    page.setBounds(0, 0, 1144, 784);
    // The page picks and keeps its text even while hidden; the field is merely a view of it.
    page.refresh();
    EXPECT_EQ(page.getSayingsBox(), nullptr);
    EXPECT_FALSE(page.getSayingsText().isEmpty());

    page.setVisible(true);
    page.refresh();
    const auto shown = page.getSayingsText();
    EXPECT_EQ(ZorvTest::present(page.getSayingsBox()).getText(), shown);
    // The page got its size before the field existed, so a newly created field must be laid out at
    // once rather than at the next resize.
    EXPECT_EQ(ZorvTest::present(page.getSayingsBox()).getBounds(), juce::Rectangle<int>(8, 41, 728, 625));

    page.setVisible(false);
    EXPECT_EQ(page.getSayingsBox(), nullptr);
    page.setVisible(true);
    page.refresh();
    EXPECT_NE(page.getSayingsBox(), nullptr);
    // Closing the overlay drops the field although the page itself is still marked visible.
    page.overlayClosed();
    EXPECT_EQ(page.getSayingsBox(), nullptr);
}

TEST(AboutPageText, ShuffleIsFisherYatesOnTheFrameworkGenerator)
{
    // The same seed gives the same order as drawing nextInt(i + 1) from the end by hand.
    juce::Random a(1234), b(1234);
    juce::Array<int> shuffled;
    std::vector<int> expected;
    for (int i = 0; i < 10; ++i)
        shuffled.add(i), expected.push_back(i);
    shuffleIndices(shuffled, a);
    // Both generators start from the same seed, so a different bound, direction or number of draws
    // would give another order. Index 0 needs no draw, as it could only swap with itself.
    for (int i = 9; i >= 1; --i)
        std::swap(expected[static_cast<size_t>(i)], expected[static_cast<size_t>(b.nextInt(i + 1))]);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(shuffled[i], expected[static_cast<size_t>(i)]);
}

TEST(AboutPageLayout, RectanglesAtFullSizeAndWhenNarrow)
{
    AboutPage page;
    page.setVisible(true);
    page.refresh();
    struct Case
    {
        int width, height;
        juce::Rectangle<int> title, slideshow, sayings, dedication;
    };
    // At full size the columns keep 8 pixels from the sides and 16 between them: the sayings end
    // at 8 + 728 = 736 and the slideshow starts at 752. The slideshow is 3:4, so 384 wide gives
    // 512 high. At 800 x 400 its width of 267 would ask for 356, but the middle has 263. At 200
    // wide the sayings shrink to zero width.
    const Case cases[] = {
        // The section area of a full-size panel.
        {1144, 784, {8, 4, 1128, 32}, {752, 41, 384, 512}, {8, 41, 728, 625}, {15, 683, 1114, 90}},
        // Short: the slideshow is cut to the middle's height, the dedication keeps its floor.
        {800, 400, {8, 4, 784, 32}, {525, 41, 267, 263}, {8, 41, 501, 263}, {15, 321, 770, 68}},
        // Narrower than the slideshow: it keeps 260 and runs past the right edge.
        {200, 500, {8, 4, 184, 32}, {8, 41, 260, 347}, {8, 41, 0, 363}, {15, 421, 170, 68}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        // The same page goes through all sizes in turn, so the result must not depend on the
        // previous size.
        page.setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(page.getTitleLabel().getBounds(), c.title);
        EXPECT_EQ(page.getSlideshow().getBounds(), c.slideshow);
        EXPECT_EQ(ZorvTest::present(page.getSayingsBox()).getBounds(), c.sayings);
        EXPECT_EQ(page.getDedicationLabel().getBounds(), c.dedication);
    }
}

TEST(AboutSlideshow, HoldsTenSecondsThenCrossFadesOverTwo)
{
    SlideshowFixture f;
    f.show.restart();
    EXPECT_TRUE(f.show.isRunning());
    EXPECT_EQ(f.show.currentPosition(), 0);
    const auto first = f.pictureAt(0);
    const auto second = f.pictureAt(1);

    struct Step
    {
        double elapsed;
        float fade;
    };
    // The fade is the time beyond 10000 ms divided by 2000: 10500 gives 0.25 and 11950 gives
    // 0.975.
    for (const auto& step : {Step{0.0, 0.0f}, Step{9999.0, 0.0f}, Step{10500.0, 0.25f}, Step{11000.0, 0.5f},
                             Step{11950.0, 0.975f}})
    {
        SCOPED_TRACE(step.elapsed);
        f.now = 5000.0 + step.elapsed;
        f.show.tick();
        EXPECT_EQ(f.show.currentPosition(), 0);
        EXPECT_NEAR(f.show.fadeAmount(), step.fade, 1e-4);
        // The outgoing picture over the ground at 1 - t, then the incoming one over both at t.
        const auto ground = ZorvTheme::mapColour(0xff050812);
        // Halfway through, the ground and the first picture keep a quarter each and the second has
        // half. The tolerance of 3 below absorbs rounding in the two blends.
        const auto expected = ground.interpolatedWith(first, 1.0f - step.fade).interpolatedWith(second, step.fade);
        EXPECT_TRUE(zorv::test::nearRgb(f.centre(), expected, 3))
            << f.centre().toDisplayString(true) << " vs " << expected.toDisplayString(true);
    }

    // At 12 s the next picture stands alone; the rhythm is kept from the start, not from the tick.
    f.now = 5000.0 + 12030.0;
    f.show.tick();
    EXPECT_EQ(f.show.currentPosition(), 1);
    EXPECT_NEAR(f.show.fadeAmount(), 0.0f, 1e-6);
    EXPECT_TRUE(zorv::test::nearRgb(f.centre(), second, 2));
    // The third picture's turn starts at 24000, so 35000 is 11000 into it and the fade is 0.5. Had
    // the late tick at 12030 become the new start, the fade would be 0.485 and fail.
    f.now = 5000.0 + 24000.0 + 10000.0 + 1000.0;
    f.show.tick();
    EXPECT_EQ(f.show.currentPosition(), 2);
    EXPECT_NEAR(f.show.fadeAmount(), 0.5f, 1e-4);

    // Four pictures wrap round.
    f.now = 5000.0 + 48000.0;
    f.show.tick();
    // Two turns have passed since the one that began at 24000, taking the position from 2 through
    // 3 to 0. The second tick leaves room for an advance of one picture per tick.
    f.show.tick();
    EXPECT_EQ(f.show.currentPosition(), 0);
}

TEST(AboutSlideshow, APictureThatFailedToDecodeShowsAnEmptyFrame)
{
    // A default-constructed image is invalid and stands in for a failed decode.
    SlideshowFixture f({solid(juce::Colours::red), juce::Image()}, solid(juce::Colours::white));
    const juce::Colour ground = ZorvTheme::mapColour(0xff050812);
    const juce::Colour border = ZorvTheme::mapColour(0xff58cbfd, ZorvTheme::cyanRole);
    // The order is random, so restart until the good picture comes first. With two pictures, 64
    // misses in a row are practically impossible, and the assertion after the loop would stop the
    // test.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        f.show.restart();
        if (f.show.getOrder()[0] == 0)
            break;
    }
    ASSERT_EQ(f.show.getOrder()[0], 0);

    // Fading towards the broken picture: the outgoing one only fades out.
    f.now += 11000.0;
    // There is no tick before this paint: painting works out the fade from the clock itself, here
    // 0.5.
    auto picture = zorv::test::paintComponent(f.show);
    EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(55, 55), juce::Colours::red.interpolatedWith(ground, 0.5f), 3))
        << picture.getPixelAt(55, 55).toDisplayString(true);

    // While it is current: the ground, and no border.
    f.now += 1500.0;
    // Now 12500 ms after the restart, and the tick is needed to move the position on to the broken
    // picture.
    f.show.tick();
    ASSERT_EQ(f.show.currentPosition(), 1);
    picture = zorv::test::paintComponent(f.show);
    EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(55, 55), ground, 2));
    // The top row is where a valid picture's frame would show.
    EXPECT_TRUE(zorv::test::nearRgb(picture.getPixelAt(55, 0), ground, 2));
    EXPECT_FALSE(zorv::test::nearRgb(picture.getPixelAt(55, 0), border, 40));
}

TEST(AboutSlideshow, ClickShowsTheSpecialPictureUnlessDraggedOrRightButton)
{
    SlideshowFixture f;
    f.show.restart();

    f.show.mouseUp(release(f.show, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_FALSE(f.show.isShowingSpecial());
    f.show.mouseUp(release(f.show, juce::ModifierKeys::rightButtonModifier, false));
    EXPECT_FALSE(f.show.isShowingSpecial());

    f.show.mouseUp(release(f.show, juce::ModifierKeys::leftButtonModifier, false));
    EXPECT_TRUE(f.show.isShowingSpecial());
    // The rotation stops while the special picture is up, so the clock jump below must change
    // nothing on screen.
    EXPECT_FALSE(f.show.isRunning());
    EXPECT_TRUE(zorv::test::nearRgb(f.centre(), juce::Colours::white, 2));
    f.now += 60000.0; // stays while shown
    EXPECT_TRUE(zorv::test::nearRgb(f.centre(), juce::Colours::white, 2));

    f.show.mouseUp(release(f.show, juce::ModifierKeys::leftButtonModifier, false));
    EXPECT_FALSE(f.show.isShowingSpecial());
    EXPECT_TRUE(f.show.isRunning());
    // Leaving the special picture starts a fresh rotation from the current time. Were the old
    // start kept, the extra 60 seconds would show in the position or fade.
    EXPECT_EQ(f.show.currentPosition(), 0);
    EXPECT_NEAR(f.show.fadeAmount(), 0.0f, 1e-6);

    // Hiding leaves the special picture and stops the rotation.
    f.show.setVisible(true);
    f.show.mouseUp(release(f.show, juce::ModifierKeys::leftButtonModifier, false));
    ASSERT_TRUE(f.show.isShowingSpecial());
    // JUCE reports a visibility change only when the flag really changes, which is why the
    // slideshow was made visible first.
    f.show.setVisible(false);
    EXPECT_FALSE(f.show.isShowingSpecial());
    EXPECT_FALSE(f.show.isRunning());

    // Without a special picture a click does nothing.
    SlideshowFixture plain({solid(juce::Colours::red)}, juce::Image());
    // An invalid special image leaves nothing to switch to, so the click is ignored.
    plain.show.mouseUp(release(plain.show, juce::ModifierKeys::leftButtonModifier, false));
    EXPECT_FALSE(plain.show.isShowingSpecial());
}

TEST(AboutSlideshow, EmbeddedPicturesDecodeAndEveryOrderIsAPermutation)
{
    AboutSlideshow show;
    ASSERT_EQ(show.getImages().size(), 4u);
    for (const auto& image : show.getImages())
    {
        EXPECT_TRUE(image.isValid());
        EXPECT_GT(image.getWidth(), 300);
        // The embedded pictures are upright, matching the 3:4 slideshow area.
        EXPECT_GT(image.getHeight(), image.getWidth());
    }
    std::set<std::vector<int>> orders;
    for (int i = 0; i < 30; ++i)
    {
        show.restart();
        std::vector<int> order(show.getOrder().begin(), show.getOrder().end());
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorting must give 0 to 3, which proves that no picture is missing or shown twice in a
        // round.
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
        orders.insert(order);
    }
    // Four pictures have 24 possible orders. Asking for just four different ones in 30 restarts
    // leaves ample room for chance repeats.
    EXPECT_GT(orders.size(), 3u);
}

TEST(AboutPagePictures, PageAndEveryPicture)
{
    ZorvTest::useTestFont();
    // Declared before the page that uses it, and detached at the end, so the page never holds a
    // dangling pointer.
    ZorvLookAndFeel lookAndFeel;
    AboutPage page;
    page.setLookAndFeel(&lookAndFeel);
    double now = 0.0;
    // Installed before the page is shown, so the rotation counts from 0 as the sheet's times below
    // assume.
    page.getSlideshow().setClock([&now] { return now; });
    page.setBounds(0, 0, 1144, 784);
    page.setVisible(true);
    page.refresh();
    EXPECT_TRUE(zorv::test::writeSnapshot(zorv::test::paintComponent(page), "about-page.png").existsAsFile());

    // Each rotation picture, a cross-fade and the special picture, side by side.
    auto& show = page.getSlideshow();
    const int cell = show.getWidth();
    // Six cells: four pictures, one cross-fade and the special picture. The sheet starts
    // transparent.
    juce::Image sheet(juce::Image::ARGB, cell * 6, show.getHeight(), true);
    {
        // The inner block ends the drawing context before the sheet is written to disk.
        juce::Graphics g(sheet);
        for (int i = 0; i < 4; ++i)
        {
            // A turn lasts 12000 ms, and the extra millisecond lands just inside it: picture 3 is
            // drawn at 36001.
            now = 12000.0 * i + 1.0;
            show.tick();
            g.drawImageAt(zorv::test::paintComponent(show), cell * i, 0);
        }
        // Time is now 47001, about halfway through the fade from the fourth picture back to the
        // first.
        now += 11000.0;
        g.drawImageAt(zorv::test::paintComponent(show), cell * 4, 0);
        show.mouseUp(release(show, juce::ModifierKeys::leftButtonModifier, false));
        g.drawImageAt(zorv::test::paintComponent(show), cell * 5, 0);
    }
    EXPECT_TRUE(zorv::test::writeSnapshot(sheet, "about-slideshow-pictures.png").existsAsFile());
    page.setLookAndFeel(nullptr);
}
