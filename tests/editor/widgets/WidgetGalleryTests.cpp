// Renders every drawing style of the look-and-feel, in every state, into one picture in the build
// folder ("widget-gallery.png"): the design colours on top, a re-coloured theme below. It is
// there to be looked at; the checks only make sure the picture was made.
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/SvgIconButton.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <memory>
#include <vector>

namespace
{
using ZorvIcons::Icon;

// The picture has this width, which the end of the test checks; the height follows from the number
// of rows the layout needs.
constexpr int galleryWidth = 1180;
constexpr int cellGap = 14;

// The constructor fills the lists and then lays them out: each section method opens a section and
// adds its widgets as cells, and layOut() gives sections a top and cells a place before it sets
// the overall size. Sections and cells are tied only by their position in the lists, so the call
// order in the constructor is the order in the picture, and a widget belongs to the section opened
// last before it. The widgets draw themselves as ordinary children; this class adds background,
// titles, captions and the sample menu.
class Gallery : public juce::Component
{
public:
    Gallery()
    {
        buttons();
        toggles();
        iconButtons();
        combos();
        knobs();
        linearSliders();
        tabs();
        // Has to come last: it reads the finished lists, and anything added after it would get no
        // place in the picture.
        layOut();
    }

    void paint(juce::Graphics& g) override
    {
        // Looked up at each paint and not stored, so a palette change between two paints can reach
        // the background.
        const auto background = ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design);
        g.setGradientFill(juce::ColourGradient(background.brighter(0.08f), 0.0f, 0.0f, background, 0.0f,
                                               (float) getHeight(), false));
        g.fillAll();

        // These offsets go with the 34 pixels that layOut() leaves between a section's top and its
        // widgets. The first section has its title at 14, its line at 36 and its first widgets at
        // 48.
        for (const auto& section : sections)
        {
            g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0xEB));
            g.setFont(juce::FontOptions(13.0f, juce::Font::bold));
            g.drawText(section.title, 20, section.top, 400, 18, juce::Justification::centredLeft);
            g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0x30));
            g.drawHorizontalLine(section.top + 22, 20.0f, (float) galleryWidth - 20.0f);
        }

        g.setFont(juce::FontOptions(11.0f));
        for (const auto& cell : cells)
        {
            g.setColour(juce::Colours::white.withAlpha(0.55f));
            // The caption spans the slot, not the widget, so a 24 pixel checkbox still gets 84
            // pixels of text width. It ends 18 pixels below the widget, inside the 26 that
            // layOut() leaves between rows. Longer text is squeezed to 80 % of its width at most
            // and stays on one line.
            g.drawFittedText(cell.caption, cell.slot.getX(), cell.area.getBottom() + 4, cell.slot.getWidth(), 14,
                             juce::Justification::centredTop, 1, 0.8f);
        }
    }

    void paintOverChildren(juce::Graphics& g) override
    {
        // The pop-up menu look, drawn by hand: headers, items and the highlighted row. Headers get
        // the height a menu gives them (half as much again as their ideal text height).
        auto& lf = getLookAndFeel();
        // A copy, because each row is cut off its top below; the member has to stay whole for the
        // next paint.
        auto menu = menuArea;
        g.setColour(lf.findColour(juce::PopupMenu::backgroundColourId));
        g.fillRect(menu);
        g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0x40));
        g.drawRect(menu);
        menu.reduce(1, 4);
        int headerWidth = 0, headerHeight = 0;
        // The width is filled in because the call demands it, but the rows simply take the width
        // of the menu box. The text is measured without the marker character that is put in front
        // of it when drawn.
        lf.getIdealPopupMenuSectionHeaderSizeWithOptions("MODULATION SOURCES", -1, headerWidth, headerHeight, {});
        headerHeight += headerHeight / 2;
        const auto marked = juce::String::charToString(ZorvLookAndFeel::accentedSectionMarker);
        lf.drawPopupMenuSectionHeader(g, menu.removeFromTop(headerHeight), marked + "MODULATION SOURCES");
        const char* items[] = {"LFO 1", "LFO 2", "Displace"};
        // Row 0 is ticked and row 1 is highlighted, so the three rows show a ticked, a highlighted
        // and a plain item.
        for (int i = 0; i < 3; ++i)
            lf.drawPopupMenuItem(g, menu.removeFromTop(20), false, true, i == 1, i == 0, false, items[i], {}, nullptr,
                                 nullptr);
        // The same header height without the marker, so both header styles can be compared in one
        // menu.
        lf.drawPopupMenuSectionHeader(g, menu.removeFromTop(headerHeight), "Plain section");
        lf.drawPopupMenuItem(g, menu.removeFromTop(20), false, true, false, false, false, "Velocity", {}, nullptr,
                             nullptr);
    }

private:
    // One widget with its caption. The pointer does not own the widget, and width and height are
    // the wanted size; both rectangles stay empty until layOut() fills them.
    struct Cell
    {
        juce::Component* component;
        juce::String caption;
        int width, height;
        juce::Rectangle<int> area, slot; // the slot leaves room for the caption of a small widget
    };
    // A section stores only where its cells begin. They end where the next section begins, or at
    // the end of the cell list for the last one, so cells may only ever be appended.
    struct Section
    {
        juce::String title;
        size_t firstCell;
        int top = 0;
    };

    // Takes over the widget, shows it and notes its cell. The reference is taken before the
    // pointer is moved; moving a unique_ptr leaves the object where it is, so callers can go on
    // setting states on the result. T keeps the concrete type, which is why setState() or
    // setCurrentTabIndex() can be called on it.
    template <typename T>
    T& add(std::unique_ptr<T> component, const juce::String& caption, int width, int height)
    {
        auto& ref = *component;
        addAndMakeVisible(ref);
        cells.push_back({&ref, caption, width, height, {}, {}});
        owned.push_back(std::move(component));
        return ref;
    }

    // Call this before adding the section's widgets: the current cell count becomes the index of
    // its first cell.
    void section(const juce::String& title)
    {
        sections.push_back({title, cells.size()});
    }

    // Flows the cells from left to right and starts a new row when one is full. Cells in a row
    // share their top edge, and the tallest of them sets the row height. Since y runs on through
    // all sections, its final value is the height of the gallery.
    void layOut()
    {
        int y = 14;
        for (size_t s = 0; s < sections.size(); ++s)
        {
            sections[s].top = y;
            y += 34;
            const size_t end = s + 1 < sections.size() ? sections[s + 1].firstCell : cells.size();
            int x = 24, rowHeight = 0;
            // Found by its title, so this text and the one in combos() must stay the same, or the
            // menu gets no area. The box covers x 900 to 1140 and reaches from y - 10 to y + 186.
            // Starting the row height at 176 puts the next section at y + 210, clear of the menu.
            // The cells are placed without regard to the box; the four combo boxes end at x 626.
            if (sections[s].title == "COMBO BOXES AND MENUS")
            {
                menuArea = {galleryWidth - 280, y - 10, 240, 196};
                rowHeight = 176;
            }
            for (size_t i = sections[s].firstCell; i < end; ++i)
            {
                auto& cell = cells[i];
                // Narrow widgets get 84 pixels to make room for their captions and are centred in
                // them: a 24 pixel checkbox starts 30 pixels into its slot.
                const int slotWidth = std::max(cell.width, 84);
                // For example, ten 96 pixel knobs fit, at x 24, 134 and so on to 1014. The "small"
                // one would start at 1124 and end at 1208, past the limit of 1156, so it opens a
                // second row. That row lies 142 pixels lower: 116 for the knob with the text box,
                // plus 26.
                if (x + slotWidth > galleryWidth - 24)
                {
                    x = 24;
                    y += rowHeight + 26;
                    rowHeight = 0;
                }
                cell.slot = {x, y, slotWidth, cell.height};
                cell.area = cell.slot.withSizeKeepingCentre(cell.width, cell.height);
                cell.component->setBounds(cell.area);
                x += slotWidth + cellGap;
                rowHeight = std::max(rowHeight, cell.height);
            }
            y += rowHeight + 34;
        }
        setSize(galleryWidth, y);
    }

    std::unique_ptr<juce::TextButton> textButton(const juce::String& text)
    {
        return std::make_unique<juce::TextButton>(text);
    }

    void buttons()
    {
        section("BUTTONS");
        add(textButton("MAIN"), "normal", 96, 30);
        add(textButton("LFOs"), "hover", 96, 30).setState(juce::Button::buttonOver);
        add(textButton("MATRIX"), "pressed", 96, 30).setState(juce::Button::buttonDown);
        auto& on = add(textButton("SAVE"), "toggled on", 96, 30);
        on.setToggleState(true, juce::dontSendNotification);
        auto& mini = add(textButton("VESK"), "mini Vesk font", 70, 22);
        ZorvProperty::set(mini, ZorvProperty::miniVesk, true);
        add(textButton("INIT"), "disabled", 96, 30).setEnabled(false);
        add(textButton("PANIC"), "tall: 14 bold", 110, 40);
        add(textButton("small"), "short: 11 bold", 76, 20);
    }

    std::unique_ptr<juce::ToggleButton> toggle(const juce::String& text, bool on)
    {
        auto t = std::make_unique<juce::ToggleButton>(text);
        t->setToggleState(on, juce::dontSendNotification);
        return t;
    }

    void toggles()
    {
        section("TOGGLES");
        add(toggle("BIPOLAR", false), "plain off", 100, 30);
        add(toggle("BIPOLAR", true), "plain on", 100, 30);
        add(toggle("SYNC PLAY", true), "on, hover", 100, 30).setState(juce::Button::buttonOver);
        // The toggle state stands for "bypassed" here, so the active button is the one that is
        // off. The text stays empty, and the look is chosen through the properties.
        const auto io = [&](bool bypassed, bool modulated, double activation, const char* caption)
        {
            auto& b = add(toggle({}, bypassed), caption, 36, 20);
            ZorvProperty::set(b, ZorvProperty::tinyBypass, true);
            ZorvProperty::set(b, ZorvProperty::ioModulated, modulated);
            ZorvProperty::set(b, ZorvProperty::ioActivation, activation);
        };
        io(false, false, 1.0, "I|O active");
        io(true, false, 1.0, "I|O bypassed");
        io(true, true, 0.8, "modulated 0.8");
        io(false, true, 0.5, "modulated 0.5");
        io(false, true, 0.2, "modulated 0.2");
        for (const bool on : {false, true})
        {
            auto& box = add(toggle({}, on), on ? "check on" : "check off", 24, 24);
            ZorvProperty::set(box, ZorvProperty::matrixCheckbox, true);
        }
        auto& hovered = add(toggle({}, true), "check hover", 24, 24);
        ZorvProperty::set(hovered, ZorvProperty::matrixCheckbox, true);
        hovered.setState(juce::Button::buttonOver);
    }

    // The caption is also handed to the button as its first constructor argument, ahead of the
    // drawing. The text shown beside the icon is a separate argument and may be empty.
    SvgIconButton& icon(Icon which, const juce::String& text, bool background, const juce::String& caption, int w,
                        int h)
    {
        const auto& art = ZorvIcons::get(which);
        return add(std::make_unique<SvgIconButton>(caption, art.data, art.size, text, background), caption, w, h);
    }

    void withToggledIcon(SvgIconButton& button, Icon toggled)
    {
        const auto& art = ZorvIcons::get(toggled);
        button.setToggledIcon(art.data, art.size);
    }

    void iconButtons()
    {
        section("ICON BUTTONS");
        auto& undo = icon(Icon::undo, {}, true, "undo", 34, 30);
        undo.setIconOnly();
        undo.setIconScale(0.82f);
        withToggledIcon(undo, Icon::redo);
        // Built from the same two drawings as the undo button; what sets it apart is the toggle
        // state, which is on.
        auto& redo = icon(Icon::undo, {}, true, "redo (toggled)", 34, 30);
        redo.setIconOnly();
        redo.setIconScale(0.82f);
        withToggledIcon(redo, Icon::redo);
        redo.setToggleState(true, juce::dontSendNotification);
        for (const bool on : {false, true})
        {
            auto& help = icon(Icon::help, {}, true, on ? "help on" : "help off", 34, 30);
            help.setIconOnly();
            help.setIconScale(0.8f);
            withToggledIcon(help, Icon::helpFilled);
            ZorvProperty::set(help, ZorvProperty::helpIcon, true);
            help.setToggleState(on, juce::dontSendNotification);
        }
        for (const char* text : {"ORDER", "PARAM", "ALL"})
        {
            // One side has to be a juce::String, since two plain character pointers cannot be
            // joined with a plus.
            auto& dice = icon(Icon::dice, text, true, juce::String("centred ") + text, 92, 30);
            ZorvProperty::set(dice, ZorvProperty::centredIcon, true);
        }
        icon(Icon::dice, "RANDOMISE", true, "left column", 130, 30);
        icon(Icon::dice, "RANDOMISE", true, "hover", 130, 30).setState(juce::Button::buttonOver);
        icon(Icon::dice, "RANDOMISE", true, "disabled", 130, 30).setEnabled(false);
        for (const int mode : {1, 2})
        {
            auto& gate = icon(Icon::dice, {}, true, mode == 1 ? "trance auto 1" : "trance auto 2", 34, 30);
            gate.setIconOnly();
            gate.setIconScale(0.62f);
            const auto& dice = ZorvIcons::get(Icon::dice);
            // Both states use the dice drawing; the toggled one is given 0xffb18cff as well. Mode
            // 1 is toggled on and mode 2 is off, so the two buttons differ in toggle state as well
            // as in the mode property.
            gate.setToggledIcon(dice.data, dice.size, 0xffb18cff);
            gate.setToggleState(mode == 1, juce::dontSendNotification);
            ZorvProperty::set(gate, ZorvProperty::tranceAutoMode, mode);
        }
        for (const bool locked : {false, true})
        {
            auto& lock = icon(Icon::padlockOpen, {}, false, locked ? "locked" : "unlocked", 28, 28);
            lock.setIconOnly();
            lock.setIconScale(0.78f);
            withToggledIcon(lock, Icon::padlockClosed);
            lock.setToggleState(locked, juce::dontSendNotification);
        }
        auto& link = icon(Icon::chainLink, {}, true, "band link", 30, 30);
        link.setIconOnly();
        auto& palette = icon(Icon::palette, {}, true, "palette", 30, 30);
        palette.setIconOnly();
    }

    // Item ids start at 1, because a combo box uses id 0 for "nothing selected". Passing 2 picks
    // "Triangle"; passing 0 skips the selection and leaves the "SHAPE" text showing.
    std::unique_ptr<juce::ComboBox> combo(bool buttonStyle, int selected)
    {
        auto box = std::make_unique<juce::ComboBox>();
        ZorvProperty::set(*box, ZorvProperty::buttonStyle, buttonStyle);
        box->addItemList({"Sine", "Triangle", "Saw up", "Square"}, 1);
        box->setTextWhenNothingSelected("SHAPE");
        if (selected > 0)
            box->setSelectedId(selected, juce::dontSendNotification);
        return box;
    }

    void combos()
    {
        section("COMBO BOXES AND MENUS");
        add(combo(false, 2), "plain", 140, 26);
        add(combo(false, 0), "plain, nothing chosen", 140, 26);
        add(combo(true, 1), "button style", 140, 30);
        add(combo(true, 0), "button style, nothing chosen", 140, 30);
    }

    // The range is set before the value, because a slider fits a new value into the range it has
    // at that moment. With a text box the cell grows by 20 pixels, so a 96 pixel knob becomes 116
    // high and the 18 pixel box need not shrink the dial.
    juce::Slider& knob(const juce::String& caption, double value, int size = 96,
                       juce::Slider::TextEntryBoxPosition textBox = juce::Slider::NoTextBox)
    {
        auto slider = std::make_unique<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag, textBox);
        slider->setRange(0.0, 1.0);
        slider->setValue(value, juce::dontSendNotification);
        slider->setNumDecimalPlacesToDisplay(2);
        if (textBox != juce::Slider::NoTextBox)
            slider->setTextBoxStyle(textBox, false, 64, 18);
        return add(std::move(slider), caption, size, textBox != juce::Slider::NoTextBox ? size + 20 : size);
    }

    // Sets the three modulation properties together, on knobs and linear sliders alike. The sign
    // of the depth matters: the captions expect purple for negative depths.
    static void modulate(juce::Slider& s, double depth, double offset)
    {
        ZorvProperty::set(s, ZorvProperty::modActive, true);
        ZorvProperty::set(s, ZorvProperty::modDepth, depth);
        ZorvProperty::set(s, ZorvProperty::modOffset, offset);
    }

    void knobs()
    {
        section("KNOBS");
        knob("value 0.35", 0.35);
        knob("with text box", 0.6, 96, juce::Slider::TextBoxBelow);
        modulate(knob("mod +0.4", 0.5), 0.4, 0.12);
        modulate(knob("mod -0.4 (purple)", 0.5), -0.4, -0.15);
        // Value and offset add up to 1.3, past the slider's maximum of 1.0, which is the case the
        // caption names.
        modulate(knob("marker clamped", 0.9), 0.1, 0.4);
        ZorvProperty::set(knob("glow 0.5", 0.7), ZorvProperty::glow, 0.5);
        ZorvProperty::set(knob("glow 1", 0.7), ZorvProperty::glow, 1.0);
        // Has the value and the full glow of the knob before it, so any difference between the two
        // comes from the bypass property.
        auto& bypassed = knob("bypassed", 0.7);
        ZorvProperty::set(bypassed, ZorvProperty::globalBypassed, true);
        ZorvProperty::set(bypassed, ZorvProperty::glow, 1.0);
        // Apart from its value, only the component name differs from a plain knob, so the purple
        // has to come from the name.
        knob("reverb: purple", 0.55).setName("REVERB mix");
        knob("disabled", 0.4).setEnabled(false);
        knob("small", 0.5, 54);
        knob("no body (D = 0)", 0.5, 32);
    }

    void linearSliders()
    {
        section("LINEAR SLIDERS");
        // The return type is spelled out because a lambda would otherwise return by value, and a
        // slider cannot be copied.
        const auto linear = [&](juce::Slider::SliderStyle style, double value, const char* caption, int w, int h)
            -> juce::Slider&
        {
            auto slider = std::make_unique<juce::Slider>(style, juce::Slider::NoTextBox);
            slider->setRange(0.0, 1.0);
            slider->setValue(value, juce::dontSendNotification);
            return add(std::move(slider), caption, w, h);
        };
        linear(juce::Slider::LinearHorizontal, 0.3, "horizontal", 220, 32);
        modulate(linear(juce::Slider::LinearHorizontal, 0.55, "mod +0.3", 220, 32), 0.3, 0.1);
        modulate(linear(juce::Slider::LinearHorizontal, 0.55, "mod -0.5 (purple)", 220, 32), -0.5, -0.2);
        linear(juce::Slider::LinearVertical, 0.4, "vertical", 40, 130);
        modulate(linear(juce::Slider::LinearVertical, 0.6, "mod +0.3", 40, 130), 0.3, 0.1);
        modulate(linear(juce::Slider::LinearVertical, 0.6, "mod -0.3", 40, 130), -0.3, -0.1);
    }

    void tabs()
    {
        section("TABS");
        // Index -1 appends a tab, so button i is the one just added and gets its own accent. After
        // the move the local pointer is empty, hence the returned reference for selecting tab 1,
        // "DISPLACE", without a change message. Both bars carry the same accents and differ only
        // in the sourceTabs property.
        const auto bar = [&](bool sourceTabs, const char* caption)
        {
            auto b = std::make_unique<juce::TabbedButtonBar>(juce::TabbedButtonBar::TabsAtTop);
            const juce::uint32 accents[] = {0xff58cbfd, 0xff8e63ff, 0xffff4fd8, 0xff58cbfd};
            const char* names[] = {"LFO 1", "DISPLACE", "AFFECT", "SEQ 1"};
            for (int i = 0; i < 4; ++i)
            {
                b->addTab(names[i], ZorvTheme::mapColour(0xff11142a), -1);
                ZorvProperty::set(*b->getTabButton(i), ZorvProperty::tabColour, accents[i]);
            }
            ZorvProperty::set(*b, ZorvProperty::sourceTabs, sourceTabs);
            auto& ref = add(std::move(b), caption, 420, 30);
            ref.setCurrentTabIndex(1, false);
        };
        bar(true, "source tabs: accent on the front tab");
        bar(false, "plain tab bar");
    }

    std::vector<Cell> cells;
    std::vector<Section> sections;
    // Keeps the widgets alive as long as the gallery. As a member it is destroyed before the
    // Component base, so the children are gone before their parent.
    std::vector<std::unique_ptr<juce::Component>> owned;
    juce::Rectangle<int> menuArea;
};
} // namespace

TEST(WidgetGallery, WritesEveryWidgetStateIntoOnePicture)
{
    // The colour tables are shared by the whole test program, so the test starts from the design
    // colours and puts them back at the end.
    ZorvTheme::resetColourTables();
    // Declared before the gallery and so destroyed after it; the widgets use it until they are
    // gone.
    ZorvLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel(&lf);
    ZorvTest::useTestFont();

    Gallery gallery;
    gallery.setLookAndFeel(&lf);
    const auto design = zorv::test::paintComponent(gallery);

    // A user palette: every role turned, the background a little brighter.
    ZorvTheme::publishColourShifts({150.0f, 300.0f, 20.0f, 200.0f}, {1.0f, 1.0f, 1.1f, 1.3f});
    // The order counts: the new shifts are published first, then taken up by the look-and-feel,
    // then by the gallery's widgets, and only then is it painted. Using the same gallery again
    // keeps every widget in its place, so the two pictures can be compared pixel by pixel.
    lf.applyThemeColours();
    ZorvTheme::reapplyThemedColours(gallery);
    const auto themed = zorv::test::paintComponent(gallery);

    juce::Image picture(juce::Image::RGB, design.getWidth(), design.getHeight() * 2, true);
    {
        // The inner block ends the drawing before the picture is written to disk.
        juce::Graphics g(picture);
        g.drawImageAt(design, 0, 0);
        g.drawImageAt(themed, 0, design.getHeight());
    }
    ASSERT_TRUE(zorv::test::writeSnapshot(picture, "widget-gallery.png").existsAsFile());
    // The width was copied from the first rendering, so this also fails if the gallery was painted
    // at another scale.
    EXPECT_EQ(picture.getWidth(), galleryWidth);

    // The two halves differ where the theme reaches (accent colours), not only in the background.
    int differing = 0;
    // Samples every third pixel both ways, which gives 394 points a row. Only the hue is compared,
    // so a mere change of brightness does not count.
    for (int y = 0; y < design.getHeight(); y += 3)
        for (int x = 0; x < design.getWidth(); x += 3)
            if (!juce::exactlyEqual(design.getPixelAt(x, y).getHue(), themed.getPixelAt(x, y).getHue()))
                ++differing;
    EXPECT_GT(differing, 1000);

    // Both references to the look-and-feel are dropped while it still exists, since it is a local
    // object that goes away with the test.
    gallery.setLookAndFeel(nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    ZorvTheme::resetColourTables();
}
