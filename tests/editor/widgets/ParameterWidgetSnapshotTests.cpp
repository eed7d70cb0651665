// Paints the parameter widgets in their states into "parameter-widgets.png" in the build folder,
// to be looked at. The checks only make sure each cell drew something of its own.
#include <gtest/gtest.h>

#include "editor/widgets/ComponentProperties.h"
#include "editor/widgets/DelayTimingSelector.h"
#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/widgets/VeskSlider.h"
#include "editor/theme/ThemeManager.h"
#include "editor/theme/ZorvLookAndFeel.h"
#include "editor/theme/ZorvTheme.h"
#include "model/EffectParameterCatalogue.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "processor/MidiAssignments.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorTestHelpers.h"
#include "tests/support/MenuTestHelpers.h"
#include "tests/support/MidiLearnTestHelpers.h"
#include "tests/support/PaintProbeHelpers.h"
#include "tests/support/SnapshotHelpers.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Shared by the widget picture and the timing strip, so the two can be stacked without a gap at
// the side.
constexpr int pictureWidth = 1200;
// Height kept free below each widget; painting and layout both use it, so captions do not run into
// the next line of widgets.
constexpr int captionHeight = 16;

// A widget with the text printed under it. The pointer does not own: the widget belongs to the
// snapshot component, and a cell is valid only as long as that lives.
struct Cell
{
    juce::String caption;
    juce::Component* widget;
};

// Holds the widgets in their prepared states and paints titles and captions around them. The
// widgets are children of the learn host, which covers the whole component. The processor is only
// referenced and must outlive this.
class Snapshot : public juce::Component
{
public:
    // The order matters: the two builders fill the rows, and the layout then turns the rows into
    // bounds, titles and cells. Painting reads only those last two.
    explicit Snapshot(ZorvVeskAudioProcessor& p) : processor(p), host(p)
    {
        addAndMakeVisible(host);
        veskSliders();
        togglesAndCombos();
        layOut();
    }

    void paint(juce::Graphics& g) override
    {
        // Looked up at each paint and not stored, so a second paint after a change of palette
        // shows the new colours.
        const auto background = ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design);
        g.fillAll(background);
        g.setFont(juce::FontOptions(13.0f, juce::Font::bold));
        for (const auto& [title, y] : titles)
        {
            g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0xEB));
            g.drawText(title, 16, y, 600, 18, juce::Justification::centredLeft);
            g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0x30));
            g.drawHorizontalLine(y + 21, 16.0f, (float) pictureWidth - 16.0f);
        }
        g.setFont(juce::FontOptions(11.0f));
        g.setColour(juce::Colours::white.withAlpha(0.55f));
        for (const auto& cell : cells)
        {
            // These bounds are relative to the host, which starts at the snapshot's own origin, so
            // they can be used here unchanged.
            const auto b = cell.widget->getBoundsInParent();
            // Captions may reach 10 pixels past the widget on both sides. With 26 pixels between
            // widgets, neighbouring captions still stay 6 apart.
            g.drawFittedText(cell.caption, b.getX() - 10, b.getBottom() + 3, b.getWidth() + 20, captionHeight,
                             juce::Justification::centredTop, 1, 0.8f);
        }
    }

    // Public because the test goes through it to examine each widget's area in the finished
    // picture.
    std::vector<Cell> cells;

private:
    // A titled group of widgets. The wanted size travels with the cell until the layout knows
    // where the widget goes.
    struct Row
    {
        juce::String title;
        std::vector<std::pair<Cell, juce::Point<int>>> items; // cell and its size
    };

    // The whole picture uses the first slot; the effect type tells the parameters apart.
    juce::String id(int type, const char* parameter) const { return slotParameterId(0, type, parameter); }

    // Builds one slider from its catalogue entry, which must exist, and adds it to the row. The
    // caption describes the state shown, while the slider's own name comes from the catalogue. The
    // returned reference lets the caller bring the slider into that state.
    VeskSlider& slider(Row& row, const juce::String& caption, int type, const char* parameter, VeskSlider::Style style,
                       bool withDestination, int w, int h)
    {
        const auto* spec = findEffectParameterSpec(type, parameter);
        // The modulation destination follows from the parameter's generic number; 0 is passed for
        // a slider that is to have none.
        const int destination = withDestination ? slotDestinationId(0, spec->genericNumber) : 0;
        auto& s = own(std::make_unique<VeskSlider>(processor.getParameterTree(), processor, id(type, parameter),
                                                   spec->name, destination, style, spec->suffix, spec->decimals));
        row.items.push_back({{caption, &s}, {w, h}});
        return s;
    }

    template <class Widget>
    Widget& own(std::unique_ptr<Widget> widget)
    {
        // The reference is taken before the pointer is moved away. It stays valid when the list
        // grows, since only the pointers move and not the widgets, and it keeps the widget's real
        // type, which the list of plain components loses.
        auto& w = *widget;
        host.addAndMakeVisible(w);
        owned.push_back(std::move(widget));
        return w;
    }

    // Builds the slider rows. States that normally come from the mouse, a modulation or a
    // controller are put in place by hand, partly through the processor and partly as properties
    // on the inner slider.
    void veskSliders()
    {
        auto& tree = processor.getParameterTree();
        // Values away from the defaults, so that the knobs differ in their pointer positions.
        setParameterNotifyingHost(tree, id(0, "cutoff"), 2400.0f);
        setParameterNotifyingHost(tree, id(0, "resonance"), 0.62f);
        setParameterNotifyingHost(tree, id(0, "drive"), 9.5f);

        Row knobs{"VESK SLIDER - ROTARY", {}};
        slider(knobs, "idle", 0, "cutoff", VeskSlider::Rotary, true, 110, 150).refreshModulationState();
        auto& hover = slider(knobs, "hover (glow)", 0, "cutoff", VeskSlider::Rotary, true, 110, 150);
        // Uses the same parameter as the idle knob beside it, so the glow is the only difference
        // between the two.
        ZorvProperty::set(hover.slider, ZorvProperty::glow, 1.0);
        auto& modulated = slider(knobs, "modulated ring", 0, "resonance", VeskSlider::Rotary, true, 110, 150);
        // Goes through the real matrix, so the refresh that follows finds an assignment for this
        // destination. The offset is written after the refresh, as the momentary position within
        // the range.
        processor.getModulationMatrix().assignVeskRange(modulated.getVeskDestination(), 1.0f, false);
        modulated.refreshModulationState();
        ZorvProperty::set(modulated.slider, ZorvProperty::modOffset, 0.28);
        auto& negative = slider(knobs, "negative depth", 0, "drive", VeskSlider::Rotary, true, 110, 150);
        // No assignment is made here: the active flag, offset and depth are written straight into
        // the properties, and no refresh follows.
        ZorvProperty::set(negative.slider, ZorvProperty::modActive, true);
        ZorvProperty::set(negative.slider, ZorvProperty::modOffset, -0.2);
        ZorvProperty::set(negative.slider, ZorvProperty::modDepth, -0.6);
        auto& learning = slider(knobs, "learning", 0, "keyTrack", VeskSlider::Rotary, false, 110, 150);
        // Asks the host just as a right press on the knob would, with the identifier the slider
        // itself reports.
        host.handleMidiLearnRequest(learning.slider.getMidiLearnParameterId(), nullptr);
        auto& mapped = slider(knobs, "mapped CC74", 0, "envelope", VeskSlider::Rotary, false, 110, 150);
        // The parameter is named by its index in the processor, which has to be looked up from the
        // identifier.
        MidiAssignmentFields fields{74, 0, processor.getParameterIndex(mapped.slider.getMidiLearnParameterId())};
        // Each mapping in the picture gets an entry number of its own, 0 here and 1 and 2 for the
        // toggles, so none replaces another.
        processor.getMidiLearn().setMidiAssignment(0, fields);
        auto& bypassed = slider(knobs, "bypassed", 0, "bias", VeskSlider::Rotary, false, 110, 150);
        // Bypassed is only a property for the drawing; the knob stays enabled, unlike the disabled
        // one after it.
        ZorvProperty::set(bypassed.slider, ZorvProperty::globalBypassed, true);
        auto& disabled = slider(knobs, "disabled", 1, "tune", VeskSlider::Rotary, true, 110, 150);
        // Disables the whole widget, so its children count as disabled too.
        disabled.setEnabled(false);
        rows.push_back(std::move(knobs));

        Row bars{"VESK SLIDER - HORIZONTAL AND VERTICAL", {}};
        slider(bars, "horizontal", 7, "rate", VeskSlider::Horizontal, false, 260, 46);
        auto& assigned = slider(bars, "button below, assigned", 7, "probability", VeskSlider::Horizontal, true, 260, 70);
        // Half the range here, against the full range on the modulated knob.
        processor.getModulationMatrix().assignVeskRange(assigned.getVeskDestination(), 0.5f, false);
        assigned.refreshModulationState();
        ZorvProperty::set(assigned.slider, ZorvProperty::modOffset, -0.15);
        auto& side = slider(bars, "side button", 6, "shift", VeskSlider::Horizontal, true, 300, 46);
        // Chosen before the layout gives the slider its bounds, so the first layout already uses
        // it.
        side.useSideAssignLayout(true);
        side.refreshModulationState();
        slider(bars, "vertical", 5, "decay", VeskSlider::Vertical, false, 80, 170);
        slider(bars, "vertical + VESK", 5, "damping", VeskSlider::Vertical, true, 80, 170).refreshModulationState();
        rows.push_back(std::move(bars));
        // Sent last, once the sliders exist and both the learn request and the mapping are in
        // place.
        processor.getMidiLearn().notifyMidiLearnStateChanged(-1);
    }

    // The toggle counterpart of the slider builder. Without the processor the toggle cannot be
    // learned, which is how the "not learnable" cell is made.
    ParameterToggle& toggle(Row& row, const juce::String& caption, int type, const char* parameter, bool learnable)
    {
        const auto* spec = findEffectParameterSpec(type, parameter);
        auto& t = own(std::make_unique<ParameterToggle>(processor.getParameterTree(), id(type, parameter), spec->name,
                                                        learnable ? &processor : nullptr));
        row.items.push_back({{caption, &t}, {130, 38}});
        return t;
    }

    ParameterCombo& combo(Row& row, const juce::String& caption, int type, const char* parameter)
    {
        // The entry must be one with choices; they are split at the bars and handed over in
        // parameter order, and the combo decides from its name whether to sort them.
        const auto* spec = findEffectParameterSpec(type, parameter);
        auto& c = own(std::make_unique<ParameterCombo>(processor.getParameterTree(), id(type, parameter), spec->name,
                                                       juce::StringArray::fromTokens(spec->choices, "|", "")));
        row.items.push_back({{caption, &c}, {150, 46}});
        return c;
    }

    // Builds the last group. Its widgets share the processor with the sliders, so values and
    // mappings set here add to those already made.
    void togglesAndCombos()
    {
        auto& tree = processor.getParameterTree();
        Row row{"PARAMETER TOGGLE AND COMBO", {}};
        toggle(row, "on", 8, "pingPong", true);
        // Set explicitly to show the off state, while the "on" cell relies on the parameter's
        // default.
        setParameterNotifyingHost(tree, id(8, "freeze"), 0.0f);
        toggle(row, "off", 8, "freeze", true);
        // There is no mouse in the test, so the button is put into its hover state directly.
        toggle(row, "hover", 8, "bbd", true).getButton().setState(juce::Button::buttonOver);
        // One parameter at a time can be learning: the knob row shows that state.
        toggle(row, "mapped CC12", 8, "gateEnabled", true);
        MidiAssignmentFields fields{12, 0, processor.getParameterIndex(id(8, "gateEnabled"))};
        processor.getMidiLearn().setMidiAssignment(1, fields);
        toggle(row, "mapping switched off", 9, "freeze", true);
        // Here the flags behind the parameter index are spelled out, which the other mappings
        // leave at their defaults.
        MidiAssignmentFields off{13, 0, processor.getParameterIndex(id(9, "freeze")), false, true, false};
        processor.getMidiLearn().setMidiAssignment(2, off);
        toggle(row, "not learnable", 16, "freeze", false);
        // Disabled as a whole widget, not just its inner button.
        toggle(row, "disabled", 18, "autoRandomise", true).setEnabled(false);

        combo(row, "parameter order", 9, "algorithm");
        combo(row, "division, by length", 19, "division");
        combo(row, "disabled", 4, "waveform").setEnabled(false);
        rows.push_back(std::move(row));
    }

    // Places the rows from top to bottom and wraps when a widget would pass the right margin. In
    // the last row seven toggles of 130 + 26 pixels bring x to 24 + 7 * 156 = 1116; a combo of 150
    // would end at 1266, beyond 1176, so the combos start a second line.
    void layOut()
    {
        int y = 12;
        for (auto& row : rows)
        {
            titles.push_back({row.title, y});
            // Room for the title and the line drawn 21 pixels below its top.
            y += 32;
            int x = 24, rowHeight = 0;
            for (auto& [cell, size] : row.items)
            {
                if (x + size.x > pictureWidth - 24)
                {
                    x = 24;
                    // Moves down by the tallest widget so far, its caption and a gap, then
                    // measures the new line afresh.
                    y += rowHeight + captionHeight + 14;
                    rowHeight = 0;
                }
                cell.widget->setBounds(x, y, size.x, size.y);
                // Cells enter the public list only now, when their widgets have bounds.
                cells.push_back(cell);
                x += size.x + 26;
                rowHeight = juce::jmax(rowHeight, size.y);
            }
            y += rowHeight + captionHeight + 18;
        }
        // The height is known only after the last row. The host then gets the same area, which
        // keeps its coordinates equal to those of the snapshot.
        setSize(pictureWidth, y);
        host.setBounds(getLocalBounds());
    }

    ZorvVeskAudioProcessor& processor;
    // Declared before the owned widgets, so they are destroyed first, while their parent still
    // exists.
    ZorvTest::LearnHost host;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<Row> rows;
    std::vector<std::pair<juce::String, int>> titles;
};
// The delay timing selector in each view mode, with its list drawn open beside it. The modes are
// settings shared by every selector, so each is painted in turn.
juce::Image paintTimingModes(ZorvVeskAudioProcessor& processor, juce::LookAndFeel& lf)
{
    // The categories combine as bits: 4 stands for dotted, 3 for regular and triplet together, and
    // 7 for all of them.
    const struct
    {
        int categories;
        bool byLength;
        const char* caption;
    } modes[] = {{7, true, "all, by length"},
                 {4, false, "dotted only, grouped (current 1/8 kept)"},
                 {3, false, "regular + triplet, grouped"}};
    // Three panels of 390 from x = 24 end at 1194, just inside the picture. In each, selector, gap
    // and list take 170 + 12 + 170 = 352.
    constexpr int panelWidth = 390, selectorWidth = 170, menuWidth = 170, itemHeight = 17;
    // Headers get the height a menu gives them: half as much again as their ideal text height.
    const auto headerHeight = [&lf](const juce::String& text)
    {
        // The width has to be passed but is not used. The half is a whole-number division, so an
        // ideal height of 17 gives 17 + 8 = 25.
        int w = 0, h = 0;
        lf.getIdealPopupMenuSectionHeaderSizeWithOptions(text, -1, w, h, {});
        return h + h / 2;
    };
    // A generous guess, as the image must exist before the lists are measured: the top offsets,
    // three headers, 17 items, the list's border and some spare. The surplus is cut off at the
    // end.
    const int height = 32 + 18 + 3 * headerHeight("REGULAR") + 17 * itemHeight + 8 + 12;
    juce::Image strip(juce::Image::ARGB, pictureWidth, height, true);
    juce::Graphics g(strip);
    g.fillAll(ZorvTheme::mapColour(ZorvTheme::colourRoles[ZorvTheme::backgroundRole].design));
    g.setFont(juce::FontOptions(13.0f, juce::Font::bold));
    g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0xEB));
    g.drawText("DELAY TIMING SELECTOR", 16, 0, 600, 18, juce::Justification::centredLeft);
    g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0x30));
    g.drawHorizontalLine(21, 16.0f, (float) pictureWidth - 16.0f);

    const auto manager = ZorvTheme::Manager::getShared();
    const auto id = slotParameterId(0, 8, "division");
    int bottom = 0;
    for (int m = 0; m < 3; ++m)
    {
        const auto& mode = modes[m];
        // Set before the selector is made, so it builds its list in this mode from the start.
        manager->setDelayTimingOptions(mode.categories, mode.byLength);
        DelayTimingSelector selector(processor.getParameterTree(), id, "DIVISION");
        selector.setLookAndFeel(&lf);
        selector.setBounds(0, 0, selectorWidth, 150);
        const int x = 24 + m * panelWidth, y = 32;
        // The previous turn ended with a colour at 0.55 alpha, and JUCE draws images with the
        // current opacity, so without this the second and third selector would come out faint.
        g.setOpacity(1.0f);
        g.drawImageAt(zorv::test::paintComponent(selector), x, y);

        // The open list, drawn as the pop-up menu draws it.
        juce::Rectangle<int> menu(x + selectorWidth + 12, y + 18, menuWidth, 0);
        const auto items = zorv::test::menuItemsOf(*selector.getComboBox().getRootMenu());
        // Headers and items differ in height, so the list is measured before its frame can be
        // drawn.
        int listHeight = 0;
        for (const auto& item : items)
            listHeight += item.header ? headerHeight(item.text) : itemHeight;
        // The extra 8 pixels are the 4 at top and bottom that the item area leaves out below.
        menu.setHeight(listHeight + 8);
        bottom = juce::jmax(bottom, menu.getBottom());
        g.setColour(lf.findColour(juce::PopupMenu::backgroundColourId));
        g.fillRect(menu);
        g.setColour(ZorvLookAndFeel::cyan().withAlpha((juce::uint8) 0x40));
        g.drawRect(menu);
        auto itemArea = menu.reduced(1, 4);
        const int selected = selector.getComboBox().getSelectedId();
        for (const auto& item : items)
        {
            // Uses the same heights as the measuring loop, so the rows fill the frame exactly. A
            // change to one has to be made in both.
            const auto row = itemArea.removeFromTop(item.header ? headerHeight(item.text) : itemHeight);
            // Header and item go through the look-and-feel's own menu drawing; the current choice
            // is found by identifier, since the order of the rows changes with the mode.
            if (item.header)
                lf.drawPopupMenuSectionHeader(g, row, item.text);
            else
                lf.drawPopupMenuItem(g, row, false, true, false, item.id == selected, false, item.text, {}, nullptr,
                                     nullptr);
        }
        g.setFont(juce::FontOptions(11.0f));
        g.setColour(juce::Colours::white.withAlpha(0.55f));
        g.drawText(mode.caption, x, y + 156, panelWidth - 20, captionHeight, juce::Justification::centredLeft);
        selector.setLookAndFeel(nullptr);
    }
    // The options outlive this function, so they are put back to all categories by length for
    // whatever is painted next.
    manager->setDelayTimingOptions(7, true);
    // Cuts the strip 16 pixels below the longest list, but never beyond the height the image has.
    return strip.getClippedImage({0, 0, pictureWidth, juce::jmin(height, bottom + 16)});
}
} // namespace

// Paints everything twice, in the design colours and in a changed palette, and writes both
// pictures before checking pixels. The comparisons work because the layout does not depend on the
// colours.
TEST(ParameterWidgetSnapshot, WritesEveryWidgetStateIntoOnePicture)
{
    ZorvTheme::resetColourTables();
    ZorvLookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel(&lf);
    // Declared after the look-and-feel, so it runs first and JUCE is not left with a default that
    // points to a destroyed object. It also runs when an ASSERT leaves the test early.
    const auto restoreDefault = juce::ErasedScopeGuard(
        []
        {
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
            ZorvTheme::resetColourTables();
        });
    ZorvTest::useTestFont();
    // The colours belong to the one settings manager; it lives through both pictures.
    const auto manager = ZorvTheme::Manager::getShared();
    {
        // Declared before the snapshot, whose widgets refer to it, and so destroyed after it.
        auto processor = std::make_unique<ZorvVeskAudioProcessor>();
        Snapshot snapshot(*processor);
        // Paints the current state anew on each call. The widget part lies at the origin, so the
        // bounds of a cell are also its place in the picture.
        const auto paintAll = [&]
        {
            const auto widgets = zorv::test::paintComponent(snapshot);
            const auto timing = paintTimingModes(*processor, lf);
            juce::Image whole(juce::Image::RGB, pictureWidth, widgets.getHeight() + timing.getHeight(), true);
            juce::Graphics g(whole);
            g.drawImageAt(widgets, 0, 0);
            g.drawImageAt(timing, 0, widgets.getHeight());
            return whole;
        };
        const auto picture = paintAll();
        ASSERT_TRUE(zorv::test::writeSnapshot(picture, "parameter-widgets.png").existsAsFile());
        EXPECT_EQ(picture.getWidth(), pictureWidth);

        // The same in a user palette: every role turned, the background a little brighter.
        manager->setColours({150.0f, 300.0f, 20.0f, 200.0f}, {1.0f, 1.0f, 1.1f, 1.3f});
        // The look-and-feel takes over the new colours first, then the widgets are gone through
        // for colours set on themselves.
        lf.applyThemeColours();
        ZorvTheme::reapplyThemedColours(snapshot);
        const auto themed = paintAll();
        ASSERT_TRUE(zorv::test::writeSnapshot(themed, "parameter-widgets-themed.png").existsAsFile());
        // The pixel loop below reads both pictures at the same coordinates, so a different size
        // has to stop the test here.
        ASSERT_EQ(themed.getBounds(), picture.getBounds());
        // Captions, rings and buttons follow the theme, not only the background.
        int recoloured = 0;
        for (const auto& cell : snapshot.cells)
        {
            // Looks at the top 16 pixels of each widget only.
            const auto caption = cell.widget->getBoundsInParent().withHeight(16);
            for (int y = caption.getY(); y < caption.getBottom(); ++y)
                for (int x = caption.getX(); x < caption.getRight(); ++x)
                {
                    const auto before = picture.getPixelAt(x, y), after = themed.getPixelAt(x, y);
                    // Counts only pixels that were strongly coloured and bright before, since the
                    // hue of grey or dark ones says little. Hue runs from 0 to 1, so 0.1 is a turn
                    // of 36 degrees.
                    if (before.getSaturation() > 0.4f && before.getBrightness() > 0.5f
                        && std::abs(before.getHue() - after.getHue()) > 0.1f)
                        ++recoloured;
                }
        }
        // A sum over all widgets, so it does not show that each single one changed.
        EXPECT_GT(recoloured, 100);
        // The manager is shared, so the palette goes back to no turn and factors of 1.
        manager->setColours({0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f});

        // Every widget painted something that differs from the plain background.
        const auto background = picture.getPixelAt(2, 2);
        for (const auto& cell : snapshot.cells)
        {
            const auto b = cell.widget->getBoundsInParent();
            int drawn = 0;
            // Every second pixel in both directions is enough: a toggle of 130 x 38 still gives 65
            // * 19 = 1235 samples, of which more than 20 must stand out.
            for (int y = b.getY(); y < b.getBottom(); y += 2)
                for (int x = b.getX(); x < b.getRight(); x += 2)
                    if (!zorv::test::nearRgb(picture.getPixelAt(x, y), background, 12))
                        ++drawn;
            EXPECT_GT(drawn, 20) << cell.caption;
        }
    }
}
