/*
 * Shows the modulation routes as two tabbed banks of rows under a strip of randomise, lock and
 * mini display controls. A bank is addressed by its first route, 0 or routesPerBank, and that
 * number is what the strip buttons and tab clicks pass to the randomiser. Each MatrixBankPanel
 * builds its rows and paints the column headings over them, while MatrixPage owns both panels and
 * a timer. On the timer it compares the effect slots' order and types with those last used, and
 * has the rows refresh their destination names when either has changed.
 */
#include "editor/modulation/MatrixPage.h"

#include "editor/theme/ZorvIcons.h"
#include "editor/widgets/EditorShowing.h"
#include "editor/modulation/ModSourcePanelParts.h"
#include "model/ModulationIds.h"
#include "processor/EditorContext.h"
#include "processor/Randomiser.h"

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;
constexpr juce::uint32 tabBackground = 0xff090b18;
// Tied to the panel's row count, so the offset of the second bank follows it; the captions and
// tooltips spell out the ranges and have to be changed by hand.
constexpr int routesPerBank = MatrixBankPanel::numRows;
// A row's list sits 2 px into its column and draws its text a few pixels further in.
constexpr int listTextIndent = 6;

constexpr const char* tabTooltip = "The Matrix bank tab selects which 16 routing rows are visible. Right-click the tab "
                                   "to perform Randomise Page on that bank; Matrix locks are honoured.";

// Shows the open padlock while off and the closed one while on. The button toggles itself, and the
// page attaches it to its parameter afterwards.
std::unique_ptr<SvgIconButton> makePageLockButton(const juce::String& name, const juce::String& caption,
                                                  const juce::String& tooltip)
{
    const auto& open = ZorvIcons::get(ZorvIcons::Icon::padlockOpen);
    const auto& closed = ZorvIcons::get(ZorvIcons::Icon::padlockClosed);
    auto button = std::make_unique<SvgIconButton>(name, open.data, open.size, caption, true);
    button->setToggledIcon(closed.data, closed.size);
    button->setClickingTogglesState(true);
    button->setIconScale(0.64f);
    button->setTooltip(tooltip);
    return button;
}

// A strip slot of at most `nominal` pixels cut from what remains.
int takeSlot(int& remaining, int nominal)
{
    // With 100 px remaining, a nominal 170 yields 100 and leaves 0, so later slots get nothing and
    // no width goes negative.
    const int w = juce::jmax(0, juce::jmin(nominal, remaining));
    remaining -= w;
    return w;
}

// A strip button sits 2 px inside its slot.
void placeInSlot(juce::Component& c, int x, int slot, int height)
{
    c.setBounds(x + 2, 10, juce::jmax(0, slot - 4), height);
}

struct Heading
{
    const char* text;
    // A pointer to member lets the heading table stay constant while the spans are worked out anew
    // for each width.
    juce::Range<int> MatrixColumnSpans::*column;
    // The list headings line up with the text inside the row's lists, clear of the LOCK heading.
    int indent = 0;
};
} // namespace

// The first route is clamped so that the last row of the bank cannot pass the last route.
MatrixBankPanel::MatrixBankPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner, int first)
    : firstRoute(juce::jlimit(0, numModulationRoutes - routesPerBank, first))
{
    for (int i = 0; i < numRows; ++i)
    {
        routeRows[static_cast<size_t>(i)] = std::make_unique<MatrixRow>(tree, owner, firstRoute + i);
        addAndMakeVisible(*routeRows[static_cast<size_t>(i)]);
    }
}

// Rows share the height evenly but do not shrink below 22 px; when space runs out, the lower ones
// are cut off instead. At height 546 the sixteen rows get 32 px each. At height 300 only 266 px
// remain under the header: twelve rows take 264, the thirteenth gets 2 and the rest none.
void MatrixBankPanel::resized()
{
    const int w = juce::jmax(0, getWidth() - 12);
    const int h = juce::jmax(0, getHeight() - 12);
    const int headerHeight = juce::jmin(22, h);
    headerArea = {6, 6, w, headerHeight};
    const int rowHeight = juce::jmax(22, (h - headerHeight) / numRows);
    int y = 6 + headerHeight;
    int remaining = h - headerHeight;
    for (auto& row : routeRows)
    {
        const int height = juce::jmax(0, juce::jmin(rowHeight, remaining));
        row->setBounds(6, y, w, height);
        y += height;
        remaining -= height;
    }
}

void MatrixBankPanel::paint(juce::Graphics& g)
{
    g.setColour(ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole).withAlpha((juce::uint8) 0xe6));
    g.setFont(juce::FontOptions(11.0f, juce::Font::bold));
    // The header has the same x and width as the rows, so the headings line up with the columns
    // beneath them. Changing the inset in resized for one of the two would shift them apart.
    const auto spans = matrixColumnSpans(headerArea.getX(), headerArea.getWidth(), matrixHeaderCurveWidth);
    static constexpr Heading headings[] = {{"SLOT", &MatrixColumnSpans::number},
                                           {"ON", &MatrixColumnSpans::toggle},
                                           {"LOCK", &MatrixColumnSpans::lock},
                                           {"SOURCE", &MatrixColumnSpans::source, listTextIndent},
                                           {"DESTINATION", &MatrixColumnSpans::destination, listTextIndent},
                                           {"CURVE", &MatrixColumnSpans::curve}};
    const auto draw = [&](const char* text, juce::Range<int> column)
    {
        // Columns squeezed to nothing are skipped.
        if (!column.isEmpty())
            g.drawText(text, column.getStart(), headerArea.getY(), column.getLength(), headerArea.getHeight(),
                       juce::Justification::centredLeft, true);
    };
    for (const auto& heading : headings)
    {
        const auto column = spans.*(heading.column);
        // The indent stops at the column's end. A 4 px column with an indent of 6 becomes empty
        // and loses its heading instead of drawing it over the next column.
        draw(heading.text, column.withStart(juce::jmin(column.getEnd(), column.getStart() + heading.indent)));
    }
    // The depth heading keeps clear of the destination column's last letters.
    const auto depth = spans.depth;
    // Moves the start by 12 px and shortens the width by the same amount, so the right edge stays
    // put. A depth column of 12 px or less draws no heading.
    draw("SIGNED DEPTH", {depth.getStart() + 12, depth.getStart() + 12 + juce::jmax(0, depth.getLength() - 12)});
}

// The panels must exist before followSlotChanges runs at the end, since it goes through their
// rows.
MatrixPage::MatrixPage(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner,
                       ModSourceHistory& history)
    : randomiser(EditorContext(owner).getRandomiser()), liveValues(EditorContext(owner).live())
{
    addMiniDisplays(*this, miniDisplays, history, owner);

    scrambleButton = makeDiceButton(
        "Scramble Routes", "SCRAMBLE ROUTES",
        "SCRAMBLE ROUTES rearranges existing Matrix route assignments without creating a fresh Matrix. Left-click "
        "shuffles only MOD SOURCE assignments among active routes while destinations, amounts and curves stay put; "
        "right-click rematches the existing sources, destinations, amounts and curves.");
    randomiseButton = makeDiceButton(
        "Randomise Matrix Page", "RANDOMISE PAGE",
        "RANDOMISE PAGE generates eligible Matrix routing on the visible bank. Left-click populates unlocked rows with "
        "sources, destinations, signed amounts and curves using LFO 1-6, Displace, Affect and Alter by default; Step "
        "Sequencers and VESK may participate only when already present, while Velocity, MIDI Note, Mod Wheel, Random "
        "Per Hit, Continuous Random and Envelope are never introduced. Right-click keeps assignments intact and "
        "randomises only active-route amounts.");
    pageLock1Button = makePageLockButton(
        "Lock Matrix Page 1-16", "1-16",
        "The Matrix 1-16 page lock protects all routes in the first Matrix bank from Scramble Routes, Randomise Page "
        "and Randomise All. Click to lock or unlock the bank; individual row locks remain stored underneath it.");
    pageLock2Button = makePageLockButton(
        "Lock Matrix Page 17-32", "17-32",
        "The Matrix 17-32 page lock protects all routes in the second Matrix bank from Scramble Routes, Randomise Page "
        "and Randomise All. Click to lock or unlock the bank; individual row locks remain stored underneath it.");

    // The bank is read when the click happens, so the four actions follow the tab shown at that
    // moment.
    scrambleButton->onClick = [this] { randomiser.shuffleMatrixSourcesAction(shownFirstRoute()); };
    scrambleButton->onRightClick = [this] { randomiser.scrambleMatrixRoutesAction(shownFirstRoute()); };
    randomiseButton->onClick = [this] { randomiser.randomiseMatrixPage(shownFirstRoute()); };
    randomiseButton->onRightClick = [this] { randomiser.randomiseMatrixAmountsAction(shownFirstRoute()); };

    for (auto* button : {scrambleButton.get(), randomiseButton.get(), pageLock1Button.get(), pageLock2Button.get()})
        addAndMakeVisible(button);

    using Apvts = juce::AudioProcessorValueTreeState;
    // Each page lock is a parameter, so its state lives in the tree and not in the button.
    pageLock1Attachment = std::make_unique<Apvts::ButtonAttachment>(tree, ZorvModIds::matrixPageLocks[0], *pageLock1Button);
    pageLock2Attachment = std::make_unique<Apvts::ButtonAttachment>(tree, ZorvModIds::matrixPageLocks[1], *pageLock2Button);

    bankTabs.setTabBarDepth(28);
    bankPanels[0] = std::make_unique<MatrixBankPanel>(tree, owner, 0);
    bankPanels[1] = std::make_unique<MatrixBankPanel>(tree, owner, routesPerBank);
    const auto background = ZorvTheme::mapColour(tabBackground);
    // The false keeps ownership in bankPanels; the tab component only shows the panels.
    bankTabs.addTab("MATRIX 1-16", background, bankPanels[0].get(), false);
    bankTabs.addTab("MATRIX 17-32", background, bankPanels[1].get(), false);
    addAndMakeVisible(bankTabs);

    auto& bar = bankTabs.getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
        {
            // Tab presses go to the buttons and not to the page, so mouseDown depends on this
            // registration, which the destructor undoes.
            button->addMouseListener(this, false);
            button->setTooltip(tabTooltip);
        }

    // Fills in the names before the first tick, which would skip them while the page is off
    // screen.
    followSlotChanges();
    startTimer(100);
}

MatrixPage::~MatrixPage()
{
    // Stopped first because a tick would reach into the panels, which are released below.
    stopTimer();
    auto& bar = bankTabs.getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
            button->removeMouseListener(this);
    // The panels go before the tabs let go of them: a live panel taken out of the tabs tells its
    // whole subtree, and every box in it rebuilds its text box and posts the new text's update.
    for (auto& panel : bankPanels)
        panel.reset();
    bankTabs.clearTabs();
}

// An index other than 1, including the -1 of an empty tab bar, counts as the first bank.
int MatrixPage::shownFirstRoute() const
{
    return bankTabs.getCurrentTabIndex() == 1 ? routesPerBank : 0;
}

// Returns true when the names were refreshed. Both banks are updated, including the hidden one, so
// switching tabs does not show old names.
bool MatrixPage::followSlotChanges()
{
    const auto& live = liveValues;
    // One array serves as the comparison key: the order fills the first half and the slot types
    // the second. Moving an effect without changing any type therefore still counts as a change.
    std::array<int, 2 * numEffectSlots> slots{};
    const auto order = live.effectOrder();
    for (int i = 0; i < numEffectSlots; ++i)
    {
        slots[static_cast<size_t>(i)] = order[static_cast<size_t>(i)];
        slots[static_cast<size_t>(numEffectSlots + i)] = live.slotEffectType(i);
    }
    // namesMade forces the first refresh, whatever the slots hold at that time.
    if (namesMade && slots == namedSlots)
        return false;
    namedSlots = slots;
    namesMade = true;
    for (auto& panel : bankPanels)
        for (int i = 0; i < MatrixBankPanel::numRows; ++i)
            panel->getRow(i).refreshDestinationName();
    return true;
}

void MatrixPage::timerCallback()
{
    // Slot names follow the types and the order; a hidden page catches up once it shows.
    if (ZorvShowing::isOnScreen(*this))
        followSlotChanges();
}

// Rolls the bank whose tab was pressed, not the one on show: tab 1 passes routesPerBank as the
// first route. Presses elsewhere match no tab button and are ignored.
void MatrixPage::mouseDown(const juce::MouseEvent& e)
{
    if (!e.mods.isRightButtonDown() || e.eventComponent == nullptr)
        return;
    // The framework keeps the shown tab on a right click, so a hidden bank can be rolled unseen.
    const auto& bar = bankTabs.getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (e.eventComponent == bar.getTabButton(i))
        {
            randomiser.randomiseMatrixPage(i * routesPerBank);
            return;
        }
}

void MatrixPage::paint(juce::Graphics& g)
{
    paintModulationPageBackground(g, getWidth(), getHeight());
}

// Slots are cut from one remaining width, so the order of the cuts decides who loses space first.
// At width 900, w is 884: the two buttons and a gap end at 356, the locks are set from the right
// at 800 and 708, and the mini displays get the 344 px from 356 to 700.
void MatrixPage::resized()
{
    const int w = juce::jmax(0, getWidth() - 16);
    const int h = juce::jmax(0, getHeight() - 16);
    const int strip = juce::jmin(36, h);
    const int buttonHeight = juce::jmax(0, strip - 4);

    int remaining = w;
    int x = 8;
    const int scrambleSlot = takeSlot(remaining, 170);
    placeInSlot(*scrambleButton, x, scrambleSlot, buttonHeight);
    x += scrambleSlot;
    const int randomiseSlot = takeSlot(remaining, 170);
    placeInSlot(*randomiseButton, x, randomiseSlot, buttonHeight);
    x += randomiseSlot;
    x += takeSlot(remaining, 8);

    const int right = 8 + w;
    // The second lock is placed first because it sits at the right edge. If w is only 400, 52 px
    // are left here: this lock takes them, and the first lock and the mini displays get no width.
    const int lock2Slot = takeSlot(remaining, 92);
    placeInSlot(*pageLock2Button, right - lock2Slot, lock2Slot, buttonHeight);
    const int lock1Slot = takeSlot(remaining, 92);
    placeInSlot(*pageLock1Button, right - lock2Slot - lock1Slot, lock1Slot, buttonHeight);
    takeSlot(remaining, 8);

    layoutMiniDisplayRow(miniDisplays, {x, 10, juce::jmax(0, remaining), buttonHeight});

    // The gap shrinks with the space left, so the height of the tabs never goes below zero.
    const int gap = juce::jmin(4, h - strip);
    bankTabs.setBounds(8, 8 + strip + gap, w, h - strip - gap);
}

void MatrixPage::themeChanged()
{
    // The tabs hold colours mapped under the earlier theme, so each one is mapped again.
    for (int i = 0; i < bankTabs.getNumTabs(); ++i)
        bankTabs.setTabBackgroundColour(i, ZorvTheme::mapColour(tabBackground));
    repaint();
}
