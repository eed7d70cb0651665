/*
 * Builds the settings pages on which the randomisation probabilities and amounts are edited. A
 * table describes the sections; fillProfilePage() picks those of one page and binds a slider row
 * to each float they cover in the randomiser's profile. Edits travel upwards through callbacks: a
 * row writes its float, its section passes the change on, and the page's handler requests a save
 * before telling the caller. Changes made to the profile elsewhere travel the other way through
 * refreshValues(), which reloads the sliders without raising those callbacks. The bound floats
 * must therefore outlive the rows.
 */
#include "editor/settings/RandomisationProfilePages.h"

#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvTheme.h"
#include "model/EffectTypes.h"
#include "model/SlotParameterIds.h"
#include "processor/Randomiser.h"
#include "processor/RandomDraws.h"
#include "processor/RandomisationProfile.h"

#include <array>
#include <cmath>

namespace
{
using Mode = ProfileSliderRow::Mode;

// Shared by the layout of the rows and by the calculation of spare height for the help text, so
// both stay in step.
constexpr int rowHeight = 34;
constexpr int sectionGap = 10;
constexpr int minimumContentWidth = 420;
constexpr int scrollBarAllowance = 14;

// Halves go to the even neighbour, so 0.5% shows as 0% and 12.5% as 12%.
double roundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double fraction = x - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    // Only an exact half gets here. With 12.5 the lower neighbour 12 is even and wins; with 13.5
    // the lower one is odd, so the result is 14.
    return static_cast<long long>(lower) % 2 == 0 ? lower : lower + 1.0;
}

// The page table: which floats each section edits and how its rows are labelled.
enum class RowLabels
{
    effectTypes,
    modulators,
    amount
};

// One section of a page. The accessor has to return the first of at least numRows consecutive
// floats, because the rows are bound by plain pointer indexing.
struct SectionSpec
{
    ProfilePageId page;
    const char* title;
    const char* help;
    Mode mode;
    RowLabels labels;
    int numRows;
    // A plain function pointer, which works because the lambdas in the table capture nothing.
    float* (*firstValue)(RandomisationProfile&);
};

// The Multiband Panner's amount, presence and deep-edit entries have no rows: nothing randomises
// that type's parameters, so only its place in the chain is offered.
constexpr int typesWithAmounts = numEffectTypes - 1;

// Sections appear on their page in the order they have here. The array length must be raised with
// each new entry, and lowered with a removed one: a list that is too short leaves zeroed entries
// at the end, whose accessor is null.
const std::array<SectionSpec, 14> pageTable{{
    {ProfilePageId::main, "EFFECT AMOUNT WHEN RANDOMISING PARAMETERS / ALL",
     "Controls each processor's randomisation intensity. 100% exposes its full designed range.", Mode::Amount,
     RowLabels::effectTypes, typesWithAmounts, [](RandomisationProfile& p) { return p.allAmount.data(); }},
    {ProfilePageId::main, "EFFECT PRESENCE IN RANDOMISE ALL",
     "Bernoulli probability that each processor remains audibly present on an ALL roll.", Mode::Amount,
     RowLabels::effectTypes, typesWithAmounts, [](RandomisationProfile& p) { return p.allPresence.data(); }},
    {ProfilePageId::effects, "EFFECT ORDER PROBABILITIES",
     "Bias each effect toward the start or end of the chain. Not affected by factory presets. Probabilities are "
     "saved in user presets.",
     Mode::OrderBias, RowLabels::effectTypes, numEffectTypes, [](RandomisationProfile& p) { return p.orderBias.data(); }},
    {ProfilePageId::effects, "DEEP EDIT LEFT-CLICK RANDOMISATION AMOUNT",
     "Maximum local perturbation around the current setting for the small-roll dice.", Mode::Amount,
     RowLabels::effectTypes, typesWithAmounts, [](RandomisationProfile& p) { return p.nudgeAmounts.data(); }},
    {ProfilePageId::effects, "DEEP EDIT RIGHT-CLICK RANDOMISATION AMOUNT",
     "How far each parameter moves toward a newly generated full-random target.", Mode::Amount,
     RowLabels::effectTypes, typesWithAmounts, [](RandomisationProfile& p) { return p.randomiseAmounts.data(); }},
    {ProfilePageId::lfos, "SHUFFLE LFOs - LEFT CLICK AMOUNT",
     "Per-LFO probability that each settings group is inherited from its shuffled donor. Timing mode stays "
     "Free/Sync.",
     Mode::Amount, RowLabels::modulators, numProfileLfos, [](RandomisationProfile& p) { return p.shuffleLeft.data(); }},
    {ProfilePageId::lfos, "SHUFFLE LFOs - RIGHT CLICK AMOUNT",
     "Per-LFO probability for the unrestricted shuffle, including timing-mode identity.", Mode::Amount,
     RowLabels::modulators, numProfileLfos, [](RandomisationProfile& p) { return p.shuffleRight.data(); }},
    {ProfilePageId::lfos, "RANDOMISE MODS - LEFT CLICK AMOUNT",
     "Amount/probability per modulator. Free/Sync timing and sequencer playback-sync choices are preserved.",
     Mode::Amount, RowLabels::modulators, numProfileModulators,
     [](RandomisationProfile& p) { return p.modsLeft.data(); }},
    {ProfilePageId::lfos, "RANDOMISE MODS - RIGHT CLICK AMOUNT",
     "Amount/probability per modulator for unrestricted modulation randomisation.", Mode::Amount,
     RowLabels::modulators, numProfileModulators, [](RandomisationProfile& p) { return p.modsRight.data(); }},
    {ProfilePageId::lfos, "SOURCE HEADER RIGHT-CLICK RANDOMISATION AMOUNT",
     "Per-source amount used only by right-clicking an individual LFO, Wander or Step Sequencer header.",
     Mode::Amount, RowLabels::modulators, numProfileModulators,
     [](RandomisationProfile& p) { return p.headerRandom.data(); }},
    {ProfilePageId::matrix, "SCRAMBLE ROUTES - LEFT CLICK AMOUNT",
     "Fraction of unlocked active routes whose source assignments participate in the source-only shuffle.",
     Mode::Amount, RowLabels::amount, 1, [](RandomisationProfile& p) { return &p.matrixScrambleLeft; }},
    {ProfilePageId::matrix, "SCRAMBLE ROUTES - RIGHT CLICK AMOUNT",
     "Fraction of unlocked active routes participating in the full source/destination/depth/curve scramble.",
     Mode::Amount, RowLabels::amount, 1, [](RandomisationProfile& p) { return &p.matrixScrambleRight; }},
    {ProfilePageId::matrix, "RANDOMISE PAGE - LEFT CLICK AMOUNT",
     "Fraction of unlocked rows on the visible bank that will receive newly generated routes.", Mode::Amount,
     RowLabels::amount, 1, [](RandomisationProfile& p) { return &p.matrixRandomLeft; }},
    {ProfilePageId::matrix, "RANDOMISE PAGE - RIGHT CLICK AMOUNT",
     "How far existing unlocked modulation depths move toward newly generated random depths.", Mode::Amount,
     RowLabels::amount, 1, [](RandomisationProfile& p) { return &p.matrixRandomRight; }},
}};

// The row number indexes the name list directly, so the profile's floats must be in the same order
// as those names. Single-value sections ignore the row and get the fixed text.
juce::String rowLabel(RowLabels labels, int row)
{
    switch (labels)
    {
        case RowLabels::effectTypes: return effectTypeDisplayNames()[row];
        case RowLabels::modulators: return modulationSourceNames()[row];
        case RowLabels::amount: break;
    }
    return "Amount";
}
} // namespace

// ---- ProfileSliderRow ----

ProfileSliderRow::ProfileSliderRow(const juce::String& labelText, float& boundValue, Mode rowMode,
                                   std::function<void()> callback)
    : onChange(std::move(callback)), value(boundValue), mode(rowMode)
{
    label.setText(labelText, juce::dontSendNotification);
    ZorvTheme::setThemedColour(label, juce::Label::textColourId, juce::Colours::white.withAlpha((juce::uint8) 219));
    label.setFont(juce::FontOptions(12.5f, juce::Font::bold));
    label.setJustificationType(juce::Justification::centredLeft);
    addAndMakeVisible(label);

    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 92, 22);
    // Order bias is signed, with zero in the middle meaning neutral; amounts start at zero. Both
    // move in steps of a tenth of a percent, finer than the whole percents shown.
    slider.setRange(mode == Mode::OrderBias ? -1.0 : 0.0, 1.0, 0.001);
    ZorvTheme::setThemedColour(slider, juce::Slider::textBoxTextColourId,
                               juce::Colours::white.withAlpha((juce::uint8) 230));
    ZorvTheme::setThemedColour(slider, juce::Slider::textBoxOutlineColourId, 0x7358cbfd);
    slider.textFromValueFunction = [this](double v) { return valueToText(mode, v); };
    slider.valueFromTextFunction = [this](const juce::String& text) {
        return textToValue(mode, text, slider.getValue());
    };
    // Loading the starting value is not an edit, so it sends no notification. Otherwise opening a
    // page could look like a change to be saved.
    slider.setValue(value, juce::dontSendNotification);
    // The text box was filled before the conversions were set.
    slider.updateText();
    // The bound float is written before the callback runs, so whoever handles the change already
    // sees the new value in the profile.
    slider.onValueChange = [this] {
        value = static_cast<float>(slider.getValue());
        if (onChange)
            onChange();
    };
    addAndMakeVisible(slider);
}

ProfileSliderRow::~ProfileSliderRow() = default;

// Amounts become whole percents, for example 0.3 gives "30%". A bias shows its direction as a word
// and its size without a sign, so -0.25 gives "START 25%", while anything that rounds to zero
// gives "NEUTRAL".
juce::String ProfileSliderRow::valueToText(Mode mode, double v)
{
    if (mode == Mode::Amount)
        return juce::String(static_cast<int>(roundHalfEven(v * 100.0))) + "%";

    const auto n = static_cast<int>(roundHalfEven(std::abs(v) * 100.0));
    if (n < 1)
        return "NEUTRAL";
    return juce::String(v < 0.0 ? "START " : "END ") + juce::String(n) + "%";
}

// Reverses valueToText() and also accepts looser typing. "START 25%" leaves the digits 25, becomes
// 0.25 and is then made negative. Text without digits, such as "NEUTRAL", reads as zero. Since
// letters are dropped, exponents are not understood: "1e3" is taken as 13%.
double ProfileSliderRow::textToValue(Mode mode, const juce::String& text, double current)
{
    const auto t = text.trim().toUpperCase();
    const auto digits = t.retainCharacters("-0123456789.");
    const double x = digits.getDoubleValue() / 100.0;
    // A number that does not come out finite leaves the setting where it was.
    if (!std::isfinite(x))
        return current;

    // Amounts are held between 0 and 1, so "150%" gives 1 and "-5" gives 0.
    if (mode == Mode::Amount)
        return x < 0.0 ? 0.0 : juce::jmin(x, 1.0);

    // Without a direction word the typed sign decides, so "-30" means 30% towards the start. A
    // word overrides the sign: "END -30" gives 0.3.
    double r = x < -1.0 ? -1.0 : juce::jmin(x, 1.0);
    if (t.contains("START"))
        r = -std::abs(r);
    // Typed together, END wins over START.
    if (t.contains("END"))
        r = std::abs(r);
    return r;
}

// Copies the bound float to the slider silently. rollDice() depends on this to avoid one change
// callback per row.
void ProfileSliderRow::refreshValue()
{
    slider.setValue(value, juce::dontSendNotification);
}

void ProfileSliderRow::resized()
{
    auto area = getLocalBounds();
    // The label gets a quarter of the width, held between 160 and 270 but never more than there
    // is. At a width of 800 it takes 200, and after the gap and margins the slider starts at 210
    // and is 588 wide.
    const int labelWidth = juce::jmin(area.getWidth(), juce::jlimit(160, 270, area.getWidth() / 4));
    label.setBounds(area.removeFromLeft(labelWidth));
    area.removeFromLeft(juce::jmin(area.getWidth(), 8));
    const int inner = juce::jmax(0, area.getWidth() - 4);
    slider.setBounds(area.getX() + 2, 4, inner, juce::jmax(0, area.getHeight() - 8));
}

// ---- ProfileSection ----

ProfileSection::ProfileSection(const juce::String& title, const juce::String& help, ProfileSliderRow::Mode sectionMode,
                               std::function<void()> callback)
    : onChange(std::move(callback)),
      mode(sectionMode),
      diceButton("Randomise these probability settings", ZorvIcons::get(ZorvIcons::Icon::dice).data,
                 ZorvIcons::get(ZorvIcons::Icon::dice).size, {}, true)
{
    titleLabel.setText(title, juce::dontSendNotification);
    ZorvTheme::setThemedColour(titleLabel, juce::Label::textColourId, 0xff58cbfd);
    titleLabel.setFont(juce::FontOptions(13.0f, juce::Font::bold));
    addAndMakeVisible(titleLabel);

    helpLabel.setText(help, juce::dontSendNotification);
    ZorvTheme::setThemedColour(helpLabel, juce::Label::textColourId,
                               ZorvTheme::mapColour(0xffb9bfd7).withAlpha((juce::uint8) 191));
    helpLabel.setFont(juce::FontOptions(15.75f, juce::Font::plain));
    helpLabel.setJustificationType(juce::Justification::centredLeft);
    // Keeps the help text from being squeezed horizontally, so that a long one wraps onto the
    // extra line resized() makes room for.
    helpLabel.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(helpLabel);

    diceButton.setIconOnly();
    diceButton.setIconScale(0.85f);
    diceButton.setTooltip("The section dice generates new probability or amount values for every setting in this "
                          "section. This changes how future randomisation behaves; it does not randomise the current "
                          "sound.");
    diceButton.onClick = [this] { rollDice(); };
    addAndMakeVisible(diceButton);
}

ProfileSection::~ProfileSection() = default;

// The row is owned through a pointer, so the returned reference stays valid while further rows are
// added. It has no bounds until the next resized().
ProfileSliderRow& ProfileSection::addRow(const juce::String& labelText, float& boundValue)
{
    // The section's callback is looked up when the row changes, not copied into each row.
    auto row = std::make_unique<ProfileSliderRow>(labelText, boundValue, mode, [this] {
        if (onChange)
            onChange();
    });
    addAndMakeVisible(*row);
    rows.push_back(std::move(row));
    return *rows.back();
}

// Writes new values straight into the profile, then reports the whole roll as one change, so a
// section with many rows asks for a single save.
void ProfileSection::rollDice()
{
    for (auto& row : rows)
    {
        const float r = ZorvRandom::nextFloat(random);
        // Order bias stretches the draw to its signed range: 0.25 becomes -0.5 and 0.5 becomes 0.
        // The slider snaps what it displays to its step, while the float keeps the full precision
        // of the draw.
        row->getBoundValue() = mode == ProfileSliderRow::Mode::OrderBias ? 2.0f * r - 1.0f : r;
        row->refreshValue();
    }
    if (onChange)
        onChange();
}

void ProfileSection::refreshValues()
{
    for (auto& row : rows)
        row->refreshValue();
}

void ProfileSection::paint(juce::Graphics& g)
{
    // The half-pixel offset puts the one-pixel outline on whole pixels, and the clamps keep an
    // empty component from giving a negative size.
    const auto box = juce::Rectangle<float>(0.5f, 0.5f, static_cast<float>(juce::jmax(getWidth() - 1, 0)),
                                            static_cast<float>(juce::jmax(getHeight() - 1, 0)));
    g.setColour(ZorvTheme::mapColour(0xff0d132b));
    g.fillRoundedRectangle(box, 7.0f);
    g.setColour(ZorvTheme::mapColour(0xff493b75).withAlpha((juce::uint8) 217));
    g.drawRoundedRectangle(box, 7.0f, 1.0f);
}

void ProfileSection::resized()
{
    auto area = getLocalBounds().reduced(12, 7);
    auto top = area.removeFromTop(40);
    diceButton.setBounds(top.removeFromRight(48).reduced(1));
    titleLabel.setBounds(top);
    // A help text too long for one line takes the section's spare height for a second line.
    int helpHeight = 28;
    const int textWidth = helpLabel.getBorderSize().subtractedFrom(area).getWidth();
    // Measured after the title strip has been removed, so the remaining height belongs to help,
    // gap and rows. With 150 left and three rows, the help text gets 150 - 3 - 102 = 45 instead of
    // 28.
    if (juce::GlyphArrangement::getStringWidth(helpLabel.getFont(), helpLabel.getText()) > (float) textWidth)
        helpHeight = juce::jmax(helpHeight, area.getHeight() - 3 - rowHeight * getNumRows());
    helpLabel.setBounds(area.removeFromTop(helpHeight));
    area.removeFromTop(3);
    for (auto& row : rows)
        row->setBounds(area.removeFromTop(rowHeight));
}

// ---- ScrollableProfilePage ----

ScrollableProfilePage::ScrollableProfilePage()
{
    // The false leaves ownership with this page, since the content is a member and must not be
    // deleted by the viewport.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false, false, false);
    ZorvTheme::setThemedColour(viewport, juce::ScrollBar::thumbColourId, 0xa658cbfd);
    addAndMakeVisible(viewport);
}

// The content, declared after the viewport, goes first and leaves it without a word; taken out
// of the live viewport it would make the scroll bars post their new ranges as the page goes.
ScrollableProfilePage::~ScrollableProfilePage() = default;

// Hands the section to the page and returns a reference that survives later additions. Its
// position and height are set in resized(), which needs the final number of rows.
ProfileSection& ScrollableProfilePage::addSection(const juce::String& title, const juce::String& help,
                                                  ProfileSliderRow::Mode mode, std::function<void()> callback)
{
    auto section = std::make_unique<ProfileSection>(title, help, mode, std::move(callback));
    content.addAndMakeVisible(*section);
    sections.push_back(std::move(section));
    return *sections.back();
}

void ScrollableProfilePage::refreshValues()
{
    for (auto& section : sections)
        section->refreshValues();
}

void ScrollableProfilePage::resized()
{
    viewport.setBounds(getLocalBounds());
    // The allowance keeps sections clear of the vertical scroll bar. A viewport 800 wide gives
    // 786, while one 400 wide gives the minimum of 420.
    const int width = juce::jmax(viewport.getWidth() - scrollBarAllowance, minimumContentWidth);
    int y = 0;
    for (auto& section : sections)
    {
        const int height = ProfileSection::heightForRows(section->getNumRows());
        section->setBounds(0, y, width, height);
        y += height + sectionGap;
    }
    // The content is at least as tall as the viewport. Beyond that, y includes the gap after the
    // last section: two sections of 200 give 420.
    content.setSize(width, juce::jmax(viewport.getHeight(), y));
}

// ---- Filling the pages ----

void fillProfilePage(ScrollableProfilePage& page, ProfilePageId id, Randomiser& randomiser,
                     std::function<void()> onChange)
{
    // Taken by reference because the rows keep pointing into this profile; the randomiser
    // therefore has to outlive the page.
    auto& profile = randomiser.getRandomisationProfile();
    // The caller's callback is captured by value because this handler is kept by the sections
    // after the function returns. The save is requested first, and an empty callback is allowed.
    const auto edited = [&randomiser, onChange] {
        randomiser.requestRandomisationSettingsSave();
        if (onChange)
            onChange();
    };
    for (const auto& spec : pageTable)
    {
        if (spec.page != id)
            continue;
        auto& section = page.addSection(spec.title, spec.help, spec.mode, edited);
        // Row n edits the float n places after this one, so numRows must stay within the array the
        // accessor points into.
        float* first = spec.firstValue(profile);
        for (int row = 0; row < spec.numRows; ++row)
            section.addRow(rowLabel(spec.labels, row), first[row]);
    }
}
