/*
 * Shows the MIDI assignment slots as a scrolling list of rows and lets the user re-point, disable,
 * delete, clear, save and load them. The assignments live in the processor's MidiLearn object;
 * rows keep only the texts and flags copied at their last refresh and paint from those. Button
 * clicks change that object, and a timer compares its revision and armed slot with the last ones
 * seen to decide when the page must refresh. SET runs a chain of two asynchronous menus, effect
 * then parameter, each ending in a handler that opens the next menu or makes the assignment. One
 * function computes the columns for the row buttons, the row text and the list header, which keeps
 * the three aligned.
 */
#include "editor/settings/MidiSettingsPage.h"

#include "editor/learn/MidiLearnClient.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/rack/DeepEditor.h"
#include "model/EffectParameterCatalogue.h"
#include "model/SlotParameterIds.h"
#include "processor/EditorContext.h"
#include "processor/MidiLearn.h"
#include "processor/ParameterIndex.h"
#include "processor/SlotActions.h"
#include "services/ExternalOpen.h"

namespace
{
constexpr juce::uint32 cyanDesign = 0xff58cbfdu;
constexpr juce::uint32 magentaDesign = 0xffff3fd0u;
constexpr juce::uint32 dimWhite = 0xccffffffu;
constexpr int cyanRole = 0;
constexpr int magentaRole = 2;

constexpr int numberColumnWidth = 44;
constexpr int controllerColumnWidth = 190;
// The three boxes below add up to 286, so 6 of these 292 pixels stay free to the left of SET as a
// gap after the controller text.
constexpr int rowButtonsWidth = 292;
constexpr int deleteBoxWidth = 104;
constexpr int enableBoxWidth = 104;
constexpr int setBoxWidth = 78;

// Ids looked up in the parameter tree when the GLOBAL menu is built; their order here is the order
// of the menu, and an id the tree does not know is left out.
const char* const globalParameterIds[] = {"inputDb", "vesk", "limiterAmount", "outputDb"};

// A slot counts as assigned only with both halves present. Either one may be negative on its own,
// so testing only the target is a weaker check than this one.
bool drivesATarget(const MidiAssignmentFields& fields) noexcept
{
    return fields.number >= 0 && fields.targetIndex >= 0;
}

// Maps 0..1 to 0..255 with rounding and clamps outside that range, since a plain cast of an
// out-of-range value to a byte would not saturate. For example 0.378 gives 96.39 and so 96.
juce::uint8 alphaByte(float factor) noexcept
{
    if (factor <= 0.0f)
        return 0;
    if (factor >= 1.0f)
        return 255;
    return static_cast<juce::uint8>(juce::roundToInt(factor * 255.0f));
}

// The factor replaces the alpha the colour came with; it is not multiplied into it. A
// half-transparent colour passed with factor 1 comes out opaque.
juce::Colour withAlphaFactor(juce::Colour colour, float factor)
{
    return colour.withAlpha(alphaByte(factor));
}

juce::Font boldFont(float height)
{
    return juce::Font(juce::FontOptions(height, juce::Font::bold));
}

// The columns a row and the column header share, as horizontal spans inside a span that starts
// at `left` and is `width` long: number, parameter, controller, then the three button boxes.
struct AssignmentColumns
{
    juce::Range<int> number, parameter, controller, set, enable, erase;
};

// Space is handed out by priority: the buttons first, then the number, then the controller, and
// the parameter gets what is left. With left 8 and width 784 the result is number 8-52, parameter
// 52-302, controller 310-500, SET 506-584, enable 584-688 and delete 688-792. Every width is
// clamped, so a span can be empty but never negative.
AssignmentColumns assignmentColumns(int left, int width)
{
    AssignmentColumns c;
    int right = left + juce::jmax(width, 0);
    int rest = juce::jmax(width, 0);
    const int buttons = juce::jmin(rest, rowButtonsWidth);
    int boxes = buttons;
    // Cuts boxes from the right edge inward, so the call order below is the screen order from
    // right to left. When space is short the later boxes suffer first: with 184 pixels delete gets
    // 104, enable 80 and SET none.
    auto takeBox = [&](int wanted) {
        const int w = juce::jmin(boxes, wanted);
        boxes -= w;
        right -= w;
        return juce::Range<int>(right, right + w);
    };
    c.erase = takeBox(deleteBoxWidth);
    c.enable = takeBox(enableBoxWidth);
    c.set = takeBox(setBoxWidth);

    rest -= buttons;
    const int n = juce::jmin(rest, numberColumnWidth);
    const int restAfterNumber = rest - n;
    const int k = juce::jmin(restAfterNumber, controllerColumnWidth);
    c.number = {left, left + n};
    // The controller column is pushed against the right end of the free space, so extra width goes
    // to the parameter column.
    c.controller = juce::Range<int>::withStartAndLength(left + n + restAfterNumber - k, k);
    // The 8 pixels taken off here keep a long parameter name from touching the controller text.
    c.parameter = juce::Range<int>::withStartAndLength(left + n, juce::jmax(restAfterNumber - k - 8, 0));
    return c;
}

juce::Rectangle<int> spanRect(juce::Range<int> span, int y, int height)
{
    return {span.getStart(), y, span.getLength(), height};
}

// Each of red, green and blue moved a fifth of the way toward white.
juce::Colour liftedTowardWhite(juce::Colour c)
{
    // The distance to 255 is shrunk to four fifths and truncated: 0 becomes 51, 63 becomes 102
    // (192 * 0.8 = 153.6, cut to 153) and 255 stays 255. Alpha is passed through unchanged.
    auto lift = [](juce::uint8 v) { return static_cast<juce::uint8>(255 - static_cast<int>((255 - v) * 0.8f)); };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

juce::String helpText()
{
    return "Right-click a knob or slider to MIDI-learn it, then move a controller. Right-click the armed control to "
           "cancel, or a mapped control to unlearn. For controls whose right-click already has another job, click SET "
           "on any slot and choose an effect, then a parameter. "
           + juce::String(numMidiAssignmentSlots) + " slots.";
}
} // namespace

// ---- AssignmentRow ----

MidiSettingsPage::AssignmentRow::AssignmentRow(ZorvVeskAudioProcessor& owner, int rowIndex)
    : midi(EditorContext(owner).getMidiLearn()), parameters(EditorContext(owner).getParameterIndexTable()),
      parameterTree(EditorContext(owner).getParameterTree()), index(rowIndex)
{
    setButton.setTooltip("SET chooses the parameter for this slot: pick one of the ten current effects (or GLOBAL), "
                         "then one of its parameters. This reaches controls whose right-click already has another "
                         "job. If the slot already has a controller it is re-pointed at once; an empty slot waits for "
                         "you to move a MIDI controller.");
    deleteButton.setTooltip("DELETE removes this MIDI assignment. Undo restores it.");

    // The page sets onSetClicked only after constructing the row, so it may still be empty here.
    // The button itself is handed over as the anchor for the menu.
    setButton.onClick = [this] {
        if (onSetClicked)
            onSetClicked(index, &setButton);
    };
    // The state shown at the last refresh decides: a click on a stale row that would change
    // nothing does nothing.
    enableButton.onClick = [this] {
        const auto fields = midi.getMidiAssignment(index);
        if (fields.targetIndex >= 0 && fields.enabled != !enabled)
            midi.setMidiAssignmentEnabled(index, !enabled);
    };
    // The slot is read again at the click because the row may be out of date; a slot without a
    // target is left alone. The row is not redrawn here, that comes with the page's next refresh.
    deleteButton.onClick = [this] {
        if (midi.getMidiAssignment(index).targetIndex >= 0)
            midi.deleteMidiAssignment(index);
    };

    for (auto* button : {&setButton, &enableButton, &deleteButton})
        addAndMakeVisible(button);
    // Fills the texts and button states at once, so the row is complete before its first paint.
    refresh();
}

// Copies the slot's state into the row's own fields. The paint code and the text helpers read only
// these copies, so a change in the processor shows up only after this has run.
void MidiSettingsPage::AssignmentRow::refresh()
{
    const auto fields = midi.getMidiAssignment(index);
    assigned = drivesATarget(fields);
    enabled = fields.enabled;
    // Independent of whether the slot is assigned: a slot that already has a controller can also
    // be the armed one, and then the learning look takes precedence in the helpers below.
    learning = midi.getArmedLearnSlot() == index;

    parameterText = {};
    if (assigned)
    {
        const auto& list = parameters.list();
        // The target is an index into the parameter list. One outside the list leaves the name
        // empty instead of reading past the end, and the row then shows its placeholder text.
        if (juce::isPositiveAndBelow(fields.targetIndex, static_cast<int>(list.size())))
            parameterText = list[static_cast<size_t>(fields.targetIndex)]->getName(128);
    }
    // While learning, the row names the parameter waiting for a controller, which overrides the
    // name of the present target set above. An id the tree cannot resolve is shown as it is.
    if (learning)
    {
        const auto learnId = midi.getLearnParameterName();
        if (learnId.isNotEmpty())
        {
            auto* parameter = parameterTree.getParameter(learnId);
            parameterText = parameter != nullptr ? parameter->getName(128) : learnId;
        }
    }
    controllerText = assigned ? describeMidiControl(fields.number, fields.channel) : juce::String();

    if (enabled)
    {
        enableButton.setButtonText("DISABLE");
        enableButton.setTooltip("DISABLE keeps this assignment in the list but stops the controller from moving the "
                                "parameter.");
    }
    else
    {
        enableButton.setButtonText("ENABLE");
        enableButton.setTooltip("ENABLE lets this controller move the parameter again.");
    }
    // Switching and deleting need an existing assignment, but SET stays enabled for every slot
    // because it is also the way to fill an empty one.
    enableButton.setEnabled(assigned);
    deleteButton.setEnabled(assigned);
    setButton.setEnabled(true);
    repaint();
}

juce::String MidiSettingsPage::AssignmentRow::shownControllerText() const
{
    // The order of the tests matters: an armed slot asks for a controller even if it already has
    // one, and only an assigned slot reaches the disabled marker.
    if (learning)
        return "MOVE A CONTROLLER...";
    if (!assigned)
        return "-";
    return enabled ? controllerText : controllerText + "  - DISABLED";
}

juce::String MidiSettingsPage::AssignmentRow::shownParameterText() const
{
    return parameterText.isEmpty() ? juce::String("(empty - click SET)") : parameterText;
}

// A common factor for the row's three texts, tested in the same order as the controller text, so
// an armed slot is fully lit even when it is empty or disabled. The paint code multiplies it by a
// weight per column.
float MidiSettingsPage::AssignmentRow::brightness() const noexcept
{
    if (learning)
        return 1.0f;
    if (!assigned)
        return 0.45f;
    return enabled ? 1.0f : 0.42f;
}

void MidiSettingsPage::AssignmentRow::resized()
{
    // Must be the same call as in paint, otherwise the buttons drift away from the columns
    // reserved for them. The margins are 8 pixels on each side.
    const auto columns = assignmentColumns(8, getWidth() - 16);
    const int buttonHeight = juce::jmax(getHeight() - 8, 0);
    // Insets a button by 3 pixels on both sides of its box, so neighbours stand 6 apart: the
    // 104-pixel delete box holds a button 98 wide. A box too narrow for the margins gives width
    // zero.
    auto place = [&](juce::Button& button, juce::Range<int> box) {
        button.setBounds(box.getStart() + 3, 4, juce::jmax(box.getLength() - 6, 0), buttonHeight);
    };
    place(deleteButton, columns.erase);
    place(enableButton, columns.enable);
    place(setButton, columns.set);
}

void MidiSettingsPage::AssignmentRow::paint(juce::Graphics& g)
{
    const auto inset = getLocalBounds().toFloat().reduced(1.0f);
    // Indices start at zero, so the band falls on the rows numbered 2, 4, 6 and so on.
    if (index % 2 == 1)
    {
        g.setColour(juce::Colours::white.withAlpha(juce::uint8(0x09)));
        g.fillRoundedRectangle(inset, 4.0f);
    }
    const auto magenta = ZorvTheme::mapColour(magentaDesign, magentaRole);
    if (learning)
    {
        g.setColour(magenta.withAlpha(juce::uint8(0x1a)));
        g.fillRoundedRectangle(inset, 4.0f);
        g.setColour(magenta.withAlpha(juce::uint8(0xbf)));
        g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(1.5f), 4.0f, 1.2f);
    }

    // Dims the text only. For a disabled slot the parameter name gets 0.42 * 0.9 = 0.378, an alpha
    // of 96, while an active one gets 0.9, an alpha of 230.
    const float e = brightness();
    const auto columns = assignmentColumns(8, getWidth() - 16);
    const int h = getHeight();

    g.setFont(boldFont(11.5f));
    g.setColour(withAlphaFactor(ZorvTheme::mapColour(0xffb9bfd7u), e * 0.7f));
    g.drawText(juce::String(index + 1), spanRect(columns.number, 0, h), juce::Justification::centredLeft, true);

    g.setColour(withAlphaFactor(liftedTowardWhite(magenta), e * 0.95f));
    // One line only: a long text is first squeezed to at most three quarters of its width and then
    // shortened with an ellipsis.
    g.drawFittedText(shownControllerText(), spanRect(columns.controller, 0, h), juce::Justification::centredLeft, 1,
                     0.75f);

    g.setFont(boldFont(12.5f));
    g.setColour(withAlphaFactor(juce::Colours::white, e * 0.9f));
    g.drawFittedText(shownParameterText(), spanRect(columns.parameter, 0, h), juce::Justification::centredLeft, 1,
                     0.75f);
}

// ---- MidiSettingsPage ----

MidiSettingsPage::MidiSettingsPage(ZorvVeskAudioProcessor& owner)
    : midi(EditorContext(owner).getMidiLearn()), parameters(EditorContext(owner).getParameterIndexTable()),
      parameterTree(EditorContext(owner).getParameterTree()), slotActions(EditorContext(owner).getSlotActions()),
      liveValues(EditorContext(owner).live()), mapDialog(owner)
{
    // The menus go through this replaceable function, and the callers check it for null. It must
    // return at once and deliver the chosen item id later; JUCE passes 0 when the menu is
    // dismissed.
    presentMenu = [this](const juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done) {
        juce::PopupMenu shown(menu);
        // A popup menu is a window of its own and does not inherit the look of the component it
        // was opened from, so the look is passed on explicitly.
        shown.setLookAndFeel(&(anchor != nullptr ? anchor->getLookAndFeel() : getLookAndFeel()));
        auto options = juce::PopupMenu::Options();
        if (anchor != nullptr)
            options = options.withTargetComponent(anchor);
        shown.showMenuAsync(options, std::move(done));
    };
    // The shell-free opener: a folder name is never read as a command line.
    openFolder = [](const juce::File& folder) { return ZorvExternal::openFile(folder); };

    titleLabel.setText("MIDI SETTINGS", juce::dontSendNotification);
    titleLabel.setFont(boldFont(17.0f));
    ZorvTheme::setThemedColour(titleLabel, juce::Label::textColourId, cyanDesign);
    titleLabel.setJustificationType(juce::Justification::centredLeft);

    helpLabel.setText(helpText(), juce::dontSendNotification);
    helpLabel.setFont(juce::Font(juce::FontOptions(13.0f)));
    ZorvTheme::setThemedColour(helpLabel, juce::Label::textColourId, dimWhite);
    helpLabel.setJustificationType(juce::Justification::topLeft);
    // Full scale forbids squeezing, so the long help text wraps over several lines. The status
    // line further down allows 0.6 instead, because it has to fit folder paths into a single line.
    helpLabel.setMinimumHorizontalScale(1.0f);

    countLabel.setFont(boldFont(12.0f));
    ZorvTheme::setThemedColour(countLabel, juce::Label::textColourId, cyanDesign);
    countLabel.setJustificationType(juce::Justification::centredLeft);

    statusLabel.setFont(boldFont(12.0f));
    ZorvTheme::setThemedColour(statusLabel, juce::Label::textColourId, dimWhite);
    statusLabel.setJustificationType(juce::Justification::centredRight);
    statusLabel.setMinimumHorizontalScale(0.6f);

    clearButton.setTooltip("CLEAR ASSIGNMENTS removes every MIDI assignment from this ZorvVesk instance. Click twice "
                           "to confirm; Undo restores them.");
    saveWithPresetsButton.setTooltip(
        "SAVE WITH PRESETS (off by default): when lit, the MIDI assignments are written into every preset you save, "
        "and loading a preset that contains assignments replaces the current ones. When off, presets never store or "
        "change MIDI assignments.");
    saveMapButton.setTooltip("SAVE MIDI MAP stores the current assignments as a named map in the ZorvVesk MIDI Maps "
                             "folder.");
    loadMapButton.setTooltip("LOAD MIDI MAP opens the browser for maps saved in the ZorvVesk MIDI Maps folder. "
                             "Loading replaces the current assignments; Undo restores them.");
    folderButton.setTooltip("FOLDER opens the ZorvVesk MIDI Maps folder in your operating system's file browser, "
                            "where map files can be renamed or deleted.");
    globalButton.setTooltip(
        "GLOBAL: when lit, the current MIDI map is retained across sessions. It is stored every time it changes, "
        "every new ZorvVesk instance starts with it, and it is kept when projects or presets are loaded. When off, "
        "assignments are saved only with the host project.");

    // With this set, JUCE flips the toggle before it calls onClick, which is why the handlers
    // below can read getToggleState as the new value.
    saveWithPresetsButton.setClickingTogglesState(true);
    globalButton.setClickingTogglesState(true);

    clearButton.onClick = [this] { clearClicked(); };
    // Both switches go through the processor, which also writes them to the settings file so
    // the choice outlives this instance.
    const auto onSwitch = [this](juce::Button& button, std::function<void(bool)> store, const char* onText,
                                 const char* offText) {
        // The handler outlives this constructor, so the store function is moved into it. The
        // button is held by reference, which works because only member buttons are passed in, and
        // the two texts are string literals.
        button.onClick = [this, &button, store = std::move(store), onText, offText] {
            const bool on = button.getToggleState();
            store(on);
            setStatus(on ? onText : offText);
        };
    };
    onSwitch(saveWithPresetsButton, [this](bool on) { midi.setSaveWithPresets(on); },
             "MIDI assignments WILL be saved with presets.", "MIDI assignments will NOT be saved with presets.");
    onSwitch(globalButton, [this](bool on) { midi.setGlobalMidiMapEnabled(on); },
             "GLOBAL ON: this MIDI map is retained across sessions.",
             "GLOBAL OFF: MIDI assignments are saved with the host project only.");
    saveMapButton.onClick = [this] {
        // Any other action withdraws a pending clear confirmation, so that a later click on the
        // clear button cannot be taken as the second one.
        disarmClear();
        mapDialog.showSave();
    };
    loadMapButton.onClick = [this] {
        disarmClear();
        mapDialog.showLoad();
    };
    folderButton.onClick = [this] { openMapsFolder(); };

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &titleLabel, &helpLabel, &countLabel, &statusLabel, &clearButton, &saveWithPresetsButton,
             &saveMapButton, &loadMapButton, &folderButton, &globalButton})
        addAndMakeVisible(child);

    // Vertical bar only; the rows are laid out to the visible width instead of being scrolled
    // sideways.
    viewport.setScrollBarsShown(true, false);
    ZorvTheme::setThemedColour(viewport, juce::ScrollBar::thumbColourId, 0xa658cbfdu);
    // The false leaves ownership with the page: rowContent is a member, and the viewport must not
    // delete it.
    viewport.setViewedComponent(&rowContent, false);
    addAndMakeVisible(viewport);

    // A load has replaced the assignments, so the rows are read again at once without waiting for
    // the timer. After a save the refresh finds nothing new.
    mapDialog.onFinished = [this](const juce::String& report) {
        setStatus(report);
        refresh();
    };

    rows.reserve(numMidiAssignmentSlots);
    for (int i = 0; i < numMidiAssignmentSlots; ++i)
    {
        // The position in the vector and the index given to the row are the same number, and
        // layoutRows uses that position to place it.
        auto row = std::make_unique<AssignmentRow>(owner, i);
        row->onSetClicked = [this](int index, juce::Component* anchor) { showSetMenu(index, anchor); };
        rowContent.addAndMakeVisible(*row);
        rows.push_back(std::move(row));
    }

    // About six checks a second. The refresh that follows stores the first revision and armed
    // slot, so the first tick compares against real values.
    startTimer(166);
    refresh();
}

MidiSettingsPage::~MidiSettingsPage()
{
    stopTimer();
    // The rows' content, declared after the viewport, goes first and leaves it without a word;
    // taken out of the live viewport it would make the scroll bars post their new ranges.
}

// A slot that is armed but has no controller yet is not counted.
int MidiSettingsPage::countAssigned() const
{
    int count = 0;
    for (int i = 0; i < numMidiAssignmentSlots; ++i)
        count += drivesATarget(midi.getMidiAssignment(i)) ? 1 : 0;
    return count;
}

void MidiSettingsPage::refresh()
{
    // No notification is sent, since that would run the click handlers, which store the setting
    // again and replace the status text.
    saveWithPresetsButton.setToggleState(midi.getSaveWithPresets(), juce::dontSendNotification);
    globalButton.setToggleState(midi.isGlobalMidiMapEnabled(), juce::dontSendNotification);
    // Stored before the rows are read. If an assignment changes while they are being read, the
    // stored revision is already behind and the next tick refreshes again; storing it afterwards
    // could lose that change.
    lastSeenChangeCount = midi.getMidiAssignmentRevision();
    lastSeenArmedSlot = midi.getArmedLearnSlot();
    for (auto& row : rows)
        row->refresh();
    countLabel.setText(juce::String(countAssigned()) + " OF " + juce::String(numMidiAssignmentSlots)
                           + " SLOTS ASSIGNED",
                       juce::dontSendNotification);
    layoutRows();
}

void MidiSettingsPage::setStatus(const juce::String& text)
{
    statusLabel.setText(text, juce::dontSendNotification);
}

// The first click arms and the second one clears. With nothing assigned the first click only
// reports that and does not arm. The rows are not refreshed here: the timer does that once it sees
// a new revision.
void MidiSettingsPage::clearClicked()
{
    if (clearArmed)
    {
        disarmClear();
        midi.clearMidiAssignments();
        setStatus("MIDI ASSIGNMENTS CLEARED  (Undo restores them)");
        return;
    }
    if (countAssigned() == 0)
    {
        setStatus("There are no MIDI assignments to clear.");
        return;
    }

    clearArmed = true;
    clearButton.setButtonText("CONFIRM CLEAR");
    // Starts the time limit on the confirmation. disarmClear stops this timer, restores the button
    // text and drops the flag, so the three have to change together.
    clearExpiry.startTimer(clearConfirmMs);
}

void MidiSettingsPage::disarmClear()
{
    clearArmed = false;
    clearExpiry.stopTimer();
    clearButton.setButtonText("CLEAR ASSIGNMENTS");
}

// The folder is created on demand, so the button also works before the first map has been saved.
// An empty path skips all of it and counts as a failure.
void MidiSettingsPage::openMapsFolder()
{
    const auto folder = getMidiMapsFolder();
    const auto path = folder.getFullPathName();
    bool opened = false;
    if (path.isNotEmpty())
    {
        const auto created = folder.createDirectory();
        // The tests run from left to right and stop at the first failure, so the opener is called
        // only with a directory that exists. createDirectory also succeeds when the folder is
        // already there.
        opened = created.wasOk() && folder.isDirectory() && openFolder != nullptr && openFolder(folder);
    }
    setStatus((opened ? "Opened  " : "Could not open  ") + path);
}

void MidiSettingsPage::timerCallback()
{
    // Nothing is stored on this way out, so changes made while the page is hidden still differ
    // from the last seen values and are picked up by the first tick after it shows again.
    if (!isDisplayShowing())
        return;
    if (midi.getMidiAssignmentRevision() == lastSeenChangeCount
        && midi.getArmedLearnSlot() == lastSeenArmedSlot)
        return;

    // Must be taken before the refresh, which overwrites lastSeenArmedSlot.
    const int previous = lastSeenArmedSlot;
    refresh();
    // The armed slot has gone back to none since the last look. With previous at 2 the message
    // speaks of SLOT 3, and it appears only if that slot now holds both a controller and a target,
    // so cancelling on an empty slot stays silent.
    if (previous >= 0 && lastSeenArmedSlot == -1)
    {
        const auto fields = midi.getMidiAssignment(previous);
        if (fields.targetIndex >= 0 && fields.number >= 0)
            setStatus("SLOT " + juce::String(previous + 1) + " LEARNED:  "
                      + describeMidiControl(fields.number, fields.channel) + "  >  "
                      + midi.getMidiAssignmentTargetName(previous));
    }
}

void MidiSettingsPage::resized()
{
    // 22 pixels of margin on each side. The fixed strips below use 160 pixels of height in all,
    // and the list gets the rest; in a low window the strips at the bottom shrink to nothing
    // without going negative.
    const int contentWidth = juce::jmax(getWidth() - 44, 0);
    juce::Rectangle<int> area(22, 12, contentWidth, juce::jmax(getHeight() - 24, 0));

    titleLabel.setBounds(area.removeFromTop(30));
    helpLabel.setBounds(area.removeFromTop(52));
    area.removeFromTop(6);

    auto buttonRow = area.removeFromTop(38);
    const std::array<juce::TextButton*, 6> buttons{&clearButton,  &saveWithPresetsButton, &saveMapButton,
                                                   &loadMapButton, &folderButton,          &globalButton};
    const std::array<int, 6> weights{19, 19, 16, 16, 11, 11};
    // The sum of the weights above, and it has to change along with them.
    int weightLeft = 92;
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const int rest = buttonRow.getWidth();
        // Each button takes its share of what remains, so rounding errors do not add up, and the
        // last one takes the whole remainder. With 920 pixels the cells are 190, 190, 160, 160,
        // 110 and 110 wide.
        const int cellWidth = i + 1 < buttons.size() ? juce::jmin(rest, rest * weights[i] / weightLeft) : rest;
        weightLeft -= weights[i];
        const auto cell = buttonRow.removeFromLeft(cellWidth);
        buttons[i]->setBounds(cell.getX() + 3, cell.getY() + 2, juce::jmax(cell.getWidth() - 6, 0),
                              juce::jmax(cell.getHeight() - 4, 0));
    }

    area.removeFromTop(6);
    auto infoRow = area.removeFromTop(22);
    countLabel.setBounds(infoRow.removeFromLeft(220));
    statusLabel.setBounds(infoRow);

    area.removeFromTop(6);
    listFrame = area;

    const int innerHeight = juce::jmax(listFrame.getHeight() - 8, 0);
    juce::Rectangle<int> inner(listFrame.getX() + 4, listFrame.getY() + 4, juce::jmax(contentWidth - 8, 0),
                               innerHeight);
    columnHeader = inner.removeFromTop(24);
    // These 3 pixels between the header and the first row hold the divider line drawn in paint.
    inner.removeFromTop(3);
    // Comes before layoutRows, which takes the row width from the viewport.
    viewport.setBounds(inner);
    layoutRows();
}

void MidiSettingsPage::layoutRows()
{
    // The visible width leaves out the scroll bar, so the delete button is not hidden beneath it.
    // Below 200 pixels the rows stop shrinking and are cut off at the right.
    const int width = juce::jmax(viewport.getMaximumVisibleWidth(), 200);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds(0, rowHeight * static_cast<int>(i), width, rowHeight);
    // The viewport derives its scroll range from this size, so it has to cover all the rows.
    rowContent.setSize(width, juce::jmax(rowHeight * static_cast<int>(rows.size()), 1));
}

void MidiSettingsPage::paint(juce::Graphics& g)
{
    const auto cyan = ZorvTheme::mapColour(cyanDesign, cyanRole);
    const auto frame = listFrame.toFloat();
    g.setColour(ZorvTheme::mapColour(0xff0d132bu));
    g.fillRoundedRectangle(frame, 8.0f);
    g.setColour(cyan.withAlpha(juce::uint8(0x66)));
    // The half-pixel inset puts the one-pixel stroke on whole pixels, which keeps the outline
    // sharp.
    g.drawRoundedRectangle(frame.getX() + 0.5f, frame.getY() + 0.5f, juce::jmax(frame.getWidth() - 1.0f, 0.0f),
                           juce::jmax(frame.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);

    // The header spans what a row of the scrolled (narrower) width spans.
    const int spanWidth = juce::jmax(columnHeader.getWidth() - 16, 0);
    // A header 912 wide with a scroll bar of 8 leaves 912 - 16 - 8 = 888, just what a row of width
    // 904 passes to the same column function. The inner minimum keeps the result from going
    // negative.
    const int span = spanWidth - juce::jmin(viewport.getScrollBarThickness(), spanWidth);
    const auto columns = assignmentColumns(columnHeader.getX() + 8, span);
    const int y = columnHeader.getY();
    const int h = columnHeader.getHeight();
    g.setFont(boldFont(11.0f));
    g.setColour(cyan.withAlpha(juce::uint8(0xe6)));
    g.drawText("DELETE", spanRect(columns.erase, y, h), juce::Justification::centred, true);
    g.drawText("DISABLE", spanRect(columns.enable, y, h), juce::Justification::centred, true);
    g.drawText("SET", spanRect(columns.set, y, h), juce::Justification::centred, true);
    g.drawText("#", spanRect(columns.number, y, h), juce::Justification::centredLeft, true);
    g.drawText("MIDI CONTROLLER", spanRect(columns.controller, y, h), juce::Justification::centredLeft, true);
    g.drawText("PARAMETER",
               spanRect({columns.number.getEnd(), juce::jmax(columns.number.getEnd(), columns.controller.getStart())},
                        y, h),
               juce::Justification::centredLeft, true);

    const int dividerWidth = listFrame.getWidth() - 16;
    if (dividerWidth > 0)
    {
        g.setColour(cyan.withAlpha(juce::uint8(0x38)));
        g.fillRect(listFrame.getX() + 8, columnHeader.getBottom(), dividerWidth, 1);
    }
}

// ---- The SET menus ----

juce::PopupMenu MidiSettingsPage::createSetMenu(int index) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("SLOT " + juce::String(index + 1) + ": CHOOSE AN EFFECT");
    menu.addItem(globalMenuItem, "GLOBAL  (Input, VESK, Limit, Output)");
    menu.addSeparator();
    // Effects are listed in their current processing order, but the item id carries the slot and
    // not the position. If slot 4 comes first, its line starts with 1 and its id is
    // firstSlotMenuItem + 4, so the result still means the same slot if the order changes while
    // the menu is open.
    const auto order = liveValues.effectOrder();
    for (size_t position = 0; position < order.size(); ++position)
    {
        const int slot = order[position];
        menu.addItem(firstSlotMenuItem + slot,
                     juce::String(static_cast<int>(position) + 1) + ".  " + slotActions.getSlotDisplayName(slot));
    }
    return menu;
}

MidiSettingsPage::ParameterChoices MidiSettingsPage::parameterChoicesFor(int target) const
{
    // Builds the plain list behind the second menu. The position of an entry in it later becomes
    // its menu item id, so the list must not be reordered between building the menu and handling
    // its result.
    ParameterChoices choices;
    if (target < 0)
    {
        choices.title = "GLOBAL";
        choices.sectionNames.add("GLOBAL");
        auto& tree = parameterTree;
        for (const auto* id : globalParameterIds)
            if (auto* parameter = tree.getParameter(id))
                choices.entries.push_back({id, parameter->getName(64), 0});
        return choices;
    }

    const int slot = juce::jlimit(0, 9, target);
    // Read when the menu is built, so the choices belong to the effect that is in the slot at this
    // moment.
    const int type = liveValues.slotEffectType(slot);
    choices.title = slotActions.getSlotDisplayName(slot).toUpperCase();
    choices.sectionNames = effectSectionNames(type);
    for (const auto& spec : effectParameterSpecs(type))
    {
        const auto& id = slotParameterId(slot, type, spec.id);
        // Only parameters found in the index table are offered, because an assignment stores its
        // target as an index into that table.
        if (parameters.indexOf(id) >= 0)
            choices.entries.push_back({id, spec.name, static_cast<int>(spec.section)});
    }
    return choices;
}

juce::PopupMenu MidiSettingsPage::createParameterMenu(int index, const ParameterChoices& choices) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("SLOT " + juce::String(index + 1) + ":  " + choices.title);
    menu.addItem(backMenuItem, juce::String::charToString(static_cast<juce::juce_wchar>(0x25C0)) + "  BACK TO EFFECTS");

    // The controller that drives a parameter now: the lowest assignment wins, whatever its
    // channel or enabled switch.
    auto tagFor = [this](const juce::String& id) -> juce::String {
        const int k = parameters.indexOf(id);
        if (k < 0)
            return {};
        for (int a = 0; a < numMidiAssignmentSlots; ++a)
        {
            const auto fields = midi.getMidiAssignment(a);
            if (fields.targetIndex == k && fields.number >= 0)
                return "   ["
                       + (fields.number == midiPitchBendNumber ? juce::String("PB") : "CC" + juce::String(fields.number))
                       + "]";
        }
        return {};
    };

    const int sectionCount = choices.sectionNames.size();
    // A single section, or none, is treated as one group without a heading.
    const int groups = sectionCount >= 2 ? sectionCount : 1;
    for (int group = 0; group < groups; ++group)
    {
        // The heading is added with the first matching entry, so a section without entries leaves
        // no empty heading behind.
        bool headed = false;
        for (size_t position = 0; position < choices.entries.size(); ++position)
        {
            const auto& entry = choices.entries[position];
            // A section index out of range is moved to the nearest group, so its parameter is
            // still listed. With one group every entry lands in group 0.
            if (juce::jlimit(0, groups - 1, entry.sectionIndex) != group)
                continue;
            if (!headed && sectionCount >= 2)
                menu.addSectionHeader(choices.sectionNames[group].toUpperCase());
            headed = true;
            // The id comes from the position in the entries, not from the place in the menu.
            // Entries with sections 0, 1, 0 appear in the order 0, 2, 1 and keep those numbers in
            // their ids.
            menu.addItem(firstParameterMenuItem + static_cast<int>(position), entry.name + tagFor(entry.id));
        }
    }
    return menu;
}

void MidiSettingsPage::showSetMenu(int index, juce::Component* anchor)
{
    disarmClear();
    if (!juce::isPositiveAndBelow(index, numMidiAssignmentSlots) || presentMenu == nullptr)
        return;
    presentMenu(createSetMenu(index), anchor,
                [page = juce::Component::SafePointer<MidiSettingsPage>(this),
                 anchorRef = juce::Component::SafePointer<juce::Component>(anchor), index](int result) {
                    if (page != nullptr)
                        page->handleSetMenuResult(index, result, anchorRef.getComponent());
                });
}

void MidiSettingsPage::handleSetMenuResult(int index, int result, juce::Component* anchor)
{
    // Zero means the menu was dismissed without a choice, and the slot stays as it was.
    if (result <= 0)
        return;
    if (result == globalMenuItem)
        showParameterMenu(index, globalTarget, anchor);
    else if (juce::isPositiveAndBelow(result - firstSlotMenuItem, numEffectSlots))
        showParameterMenu(index, result - firstSlotMenuItem, anchor);
}

void MidiSettingsPage::showParameterMenu(int index, int target, juce::Component* anchor)
{
    if (!juce::isPositiveAndBelow(index, numMidiAssignmentSlots) || presentMenu == nullptr)
        return;
    auto choices = parameterChoicesFor(target);
    // Has to be built before the choices are moved into the callback below. The callback then
    // resolves the result against the very list the menu was made from, even if the slot's effect
    // changes in the meantime.
    auto menu = createParameterMenu(index, choices);
    presentMenu(menu, anchor,
                [page = juce::Component::SafePointer<MidiSettingsPage>(this),
                 anchorRef = juce::Component::SafePointer<juce::Component>(anchor), index,
                 choices = std::move(choices)](int result) {
                    if (page != nullptr)
                        page->handleParameterMenuResult(index, choices, result, anchorRef.getComponent());
                });
}

void MidiSettingsPage::handleParameterMenuResult(int index, const ParameterChoices& choices, int result,
                                                 juce::Component* anchor)
{
    if (result <= 0)
        return;
    if (result == backMenuItem)
    {
        // Going back reopens the first menu at the same button. If that button no longer exists,
        // the chain simply ends.
        if (anchor != nullptr)
            showSetMenu(index, anchor);
        return;
    }
    const int position = result - firstParameterMenuItem;
    // The bounds are checked before indexing, so an id that belongs to no entry is ignored.
    if (!juce::isPositiveAndBelow(position, static_cast<int>(choices.entries.size())))
        return;

    const auto& entry = choices.entries[static_cast<size_t>(position)];
    // The answer selects the message: 1 means the slot's controller drives the new parameter at
    // once, 2 means the slot is waiting for a controller to be moved, and anything else counts as
    // a refusal.
    const int outcome = midi.assignParameterToMidiSlot(index, entry.id);
    const auto slotText = "SLOT " + juce::String(index + 1);
    if (outcome == 1)
        setStatus(slotText + " NOW CONTROLS " + entry.name.toUpperCase() + "  (Undo restores it)");
    else if (outcome == 2)
        setStatus(slotText + ": MOVE A MIDI CONTROLLER FOR " + entry.name.toUpperCase());
    else
        setStatus("That parameter can't be assigned.");
    // Shows the result without waiting for the next tick. It also stores the slot that is now
    // armed, which timerCallback needs later to notice that learning has ended and to report it.
    refresh();
}
