/*
 * Edits a step sequencer: a grid on which steps are painted with the mouse, and a panel around it
 * with the timing controls, the dice and the lock. The grid keeps no copy of the pattern; it reads
 * the levels from the parameters at each paint and writes them back as the mouse moves. Its timer
 * tick watches only the playing step and the pattern length, so whoever changes levels has to ask
 * for a repaint, as painting a step and the dice both do.
 */
#include "editor/modulation/StepSequencerPanel.h"

#include "editor/widgets/EditorShowing.h"
#include "editor/theme/ZorvIcons.h"
#include "editor/theme/ZorvTheme.h"
#include "editor/modulation/ModSourcePanelParts.h"
#include "model/ModulationIds.h"
#include "processor/EditorContext.h"
#include "processor/Randomiser.h"

#include <cmath>

namespace
{
constexpr juce::uint32 cyan = 0xff58cbfd;

// Limits the index itself, so any value yields the ids of one of the two sequencers.
const ZorvModIds::StepSequencerIds& idsOf(int sequencer)
{
    return ZorvModIds::stepSequencer[juce::jlimit(0, 1, sequencer)];
}

int clampSequencer(int sequencer)
{
    return juce::jlimit(0, 1, sequencer);
}

// Round half to even, as the parameter's stored value may sit exactly between two levels.
int roundToEven(float value)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The callers limit the result to
    // their own range.
    return static_cast<int>(std::nearbyint(value));
}

// The overload without arguments, for this panel only; the shared one takes a name, a caption and
// a tooltip.
std::unique_ptr<SvgIconButton> makeDiceButton()
{
    const auto& dice = ZorvIcons::get(ZorvIcons::Icon::dice);
    auto button = std::make_unique<SvgIconButton>("Randomise Step Sequencer", dice.data, dice.size, juce::String(), true);
    button->setIconOnly();
    button->setIconScale(0.62f);
    button->setTooltip("The Step Sequencer dice generates a new 16-step pattern and eligible timing controls. Click "
                       "to randomise; the sequencer lock protects it from this button and global modulator "
                       "randomisation.");
    return button;
}
} // namespace

StepSequencerGrid::StepSequencerGrid(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner,
                                     int sequencer)
    : parameters(tree), liveValues(EditorContext(owner).live()), sequencerIndex(clampSequencer(sequencer))
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    setTooltip("The Step Sequencer grid defines a 16-step modulation pattern with eight available levels per step. "
               "Drag across the grid to paint steps; vertical position chooses the level.");
    startTimer(50);
}

StepSequencerGrid::~StepSequencerGrid()
{
    // No tick may arrive once the members it reads are being destroyed.
    stopTimer();
}

int StepSequencerGrid::getStepLevel(int step) const
{
    // A missing parameter reads as the lowest level, and a stored value outside the range is
    // limited, so paint can derive rows from the result unchecked.
    const auto* value = parameters.getRawParameterValue(idsOf(sequencerIndex).steps[juce::jlimit(0, 15, step)]);
    if (value == nullptr)
        return 0;
    return juce::jlimit(0, numLevels - 1, roundToEven(value->load()));
}

int StepSequencerGrid::getPatternLength() const
{
    const auto* value = parameters.getRawParameterValue(idsOf(sequencerIndex).patternLength);
    if (value == nullptr)
        return numSteps;
    // The parameter counts from the shortest loop: 0 means 2 steps and 14 means 16. A missing
    // parameter means the full length.
    return juce::jlimit(2, numSteps, roundToEven(value->load()) + 2);
}

int StepSequencerGrid::currentStep() const
{
    return liveValues.stepSequencerStep(sequencerIndex);
}

void StepSequencerGrid::mouseDown(const juce::MouseEvent& e)
{
    // No step is -1, so a press always writes its cell, even when the level is already there.
    lastPaintedStep = -1;
    paintStepAt(e.position);
}

void StepSequencerGrid::mouseDrag(const juce::MouseEvent& e)
{
    paintStepAt(e.position);
}

void StepSequencerGrid::mouseUp(const juce::MouseEvent&)
{
    lastPaintedStep = -1;
}

void StepSequencerGrid::paintStepAt(juce::Point<float> position)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    // Multiplying before dividing keeps the integer result exact: at a width of 320, x = 50 gives
    // 800 / 320 = step 2. A drag beyond the edge is held at the outermost step or level.
    const int step = juce::jlimit(0, numSteps - 1, (x * numSteps) / juce::jmax(1, w));
    const int row = juce::jlimit(0, numLevels - 1, (y * numLevels) / juce::jmax(1, h));
    // Rows count from the top and levels from the bottom: at a height of 160, y = 30 falls in row
    // 1, which is level 6.
    const int level = numLevels - 1 - row;
    // Moving within one cell writes nothing, so the host is not notified again for every mouse
    // event of a drag.
    if (getStepLevel(step) == level && step == lastPaintedStep)
        return;
    setParameterNotifyingHost(parameters, idsOf(sequencerIndex).steps[step], (float) level);
    lastPaintedStep = step;
    // The tick does not compare levels, so the changed column must be repainted here.
    repaintStep(step);
}

void StepSequencerGrid::repaintStep(int step)
{
    const int w = getWidth();
    // The remembered or playing step may lie outside the grid; there is then no column to repaint.
    if (step < 0 || step >= numSteps || w <= 0)
        return;
    // Both edges come from the same formula, so neighbouring columns meet without a gap. At a
    // width of 330 step 1 spans 20 to 41 and repaints 18 to 43; the 2 px on each side cover the
    // difference from paint, which divides the area inside the 1 px border.
    const int left = step * w / numSteps;
    const int right = (step + 1) * w / numSteps;
    repaint(left - 2, 0, right - left + 4, getHeight());
}

void StepSequencerGrid::timerCallback()
{
    // The displayed values stay as they were while hidden, so the first tick on screen catches up.
    if (!ZorvShowing::isOnScreen(*this))
        return;
    const int s = currentStep();
    const int n = getPatternLength();
    if (n == displayedLength)
    {
        if (s == displayedStep)
            return;
        // Only two columns change when the playhead moves: the one it leaves and the one it
        // enters.
        repaintStep(displayedStep);
        repaintStep(s);
        displayedStep = s;
        return;
    }
    // A new length changes the brightness of whole columns, so everything is redrawn.
    displayedLength = n;
    displayedStep = s;
    repaint();
}

void StepSequencerGrid::paint(juce::Graphics& g)
{
    // The 2 px less leave a 1 px border on each side for the outline.
    const float w = (float) juce::jmax(0, getWidth() - 2), h = (float) juce::jmax(0, getHeight() - 2);
    const float cw = w / (float) numSteps, rh = h / (float) numLevels;
    const int c = currentStep(), n = getPatternLength();
    const auto accent = ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole);

    g.setColour(ZorvTheme::mapColour(0xff070916));
    g.fillRoundedRectangle(1.0f, 1.0f, w, h, 8.0f);

    for (int i = 0; i < numSteps; ++i)
    {
        // Steps beyond the length are still drawn with their levels, only dimmer, and never carry
        // the playhead.
        const bool active = i < n;
        const float x = 1.0f + (float) i * cw;
        if (i == c && active)
        {
            g.setColour(accent.withAlpha((juce::uint8) 31));
            g.fillRect(x, 1.0f, cw, h);
        }
        const int level = getStepLevel(i);
        // The first lit row from the top: level 7 lights all eight rows, and level 0 still lights
        // the bottom one.
        const int firstLit = numLevels - 1 - level;
        for (int j = 0; j < numLevels; ++j)
        {
            if (j < firstLit)
            {
                g.setColour(juce::Colours::white.withAlpha((juce::uint8) (active ? 14 : 5)));
            }
            else
            {
                // The lit cells grow brighter downwards: level 3 has four, from 0.54 at the top to
                // 0.90 at the bottom. The bottom cell is at 0.90 whatever the level.
                float u = 0.42f + 0.48f * (float) (j - firstLit + 1) / (float) (level + 1);
                if (!active)
                    u *= 0.23f;
                const auto alpha = u <= 0.0f ? 0 : u >= 1.0f ? 255 : juce::roundToInt(u * 255.0f);
                g.setColour(accent.withAlpha((juce::uint8) alpha));
            }
            // The inset of 1.5 px on each side leaves gaps of 3 px between cells.
            g.fillRoundedRectangle(x + 1.5f, 1.0f + (float) j * rh + 1.5f, cw - 3.0f, rh - 3.0f, 2.5f);
        }
    }

    g.setColour(accent.withAlpha((juce::uint8) 115));
    g.drawRoundedRectangle(1.0f, 1.0f, w, h, 8.0f, 1.0f);
}

StepSequencerPanel::StepSequencerPanel(juce::AudioProcessorValueTreeState& tree, ZorvVeskAudioProcessor& owner,
                                       int sequencer)
    : randomiser(EditorContext(owner).getRandomiser()),
      sequencerIndex(clampSequencer(sequencer)),
      rateCombo(tree, idsOf(sequencerIndex).division, "Step rate",
                parameterChoiceTexts(tree, idsOf(sequencerIndex).division)),
      feelCombo(tree, idsOf(sequencerIndex).modifier, "Feel", parameterChoiceTexts(tree, idsOf(sequencerIndex).modifier)),
      lengthCombo(tree, idsOf(sequencerIndex).patternLength, "Length",
                  parameterChoiceTexts(tree, idsOf(sequencerIndex).patternLength)),
      smoothSlider(tree, owner, idsOf(sequencerIndex).smooth, "Slew / smooth", 0, VeskSlider::Horizontal, {}, 2),
      bipolarToggle(tree, idsOf(sequencerIndex).bipolar, "BIPOLAR", nullptr),
      syncToggle(tree, idsOf(sequencerIndex).sync, "SYNC PLAY", nullptr),
      grid(tree, owner, sequencerIndex)
{
    diceButton = makeDiceButton();
    // The handler captures the panel, which owns the button and so lives at least as long.
    diceButton->onClick = [this] { randomiseStepSequencerPattern(); };

    lockButton = modulatorLockTooltip("Step Sequencer Random Lock");
    // The sequencer locks follow the nine source locks 0 to 8, so the second sequencer uses slot
    // 10.
    const auto* lockId = ZorvModIds::modulatorLocks[9 + sequencerIndex];
    if (tree.getParameter(lockId) != nullptr)
        lockAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, lockId, *lockButton);

    bipolarToggle.useFullWidthLayout(true);
    syncToggle.useFullWidthLayout(true);
    lengthCombo.getComboBox().setTooltip(
        "Number of active steps (2 to 16). All 16 programmed values are retained when you shorten the loop.");

    for (juce::Component* c : std::initializer_list<juce::Component*>{&rateCombo, &feelCombo, &lengthCombo,
                                                                       &smoothSlider, &bipolarToggle, &syncToggle,
                                                                       diceButton.get(), lockButton.get(), &grid})
        addAndMakeVisible(*c);
}

StepSequencerPanel::~StepSequencerPanel()
{
    // The attachment refers to the lock button, so it is released while the button still exists.
    lockAttachment.reset();
}

void StepSequencerPanel::randomiseStepSequencerPattern()
{
    randomiser.randomiseStepSequencerAction(sequencerIndex);
    // Repainting the panel redraws the grid inside it as well, which shows the new levels; the
    // grid's own tick would not notice them.
    repaint();
}

void StepSequencerPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int aw = juce::jmax(0, W - 24);
    lockButton->setBounds(W - 42, 12, 28, 28);

    RowCutter rows{juce::Rectangle<int>(12, 12, aw, juce::jmax(0, H - 24))};
    // Room for the title that paint draws at the top.
    rows.take(20);
    auto row = rows.take(58);
    // The limit to aw is applied last, so in a narrow panel the group never exceeds the row
    // despite its minimum of 540. With aw = 900, 57% would be 513, so the group is 540 and a
    // column 135.
    const int group = juce::jmin(aw, juce::jlimit(540, 820, (int) (aw * 0.57)));
    const int column = juce::jmax(1, group / 4);
    auto controls = row.withWidth(group);
    rateCombo.setBounds(takeColumn(controls, column));
    feelCombo.setBounds(takeColumn(controls, column));
    lengthCombo.setBounds(takeColumn(controls, column));
    // The slider takes whatever the three columns leave, including the remainder of the division.
    smoothSlider.setBounds(controls);

    // Continuing with aw = 900, 350 px remain from x = 560: the toggles get cells of 116 px and
    // the dice the last 118.
    const int rightWidth = juce::jmax(0, aw - group - 10);
    auto right = juce::Rectangle<int>(12 + group + 8, row.getY(), rightWidth, row.getHeight());
    const int third = juce::jmax(54, rightWidth / 3);
    // Each call cuts its cell from what the calls before it left, so their order is the order on
    // screen. The control is 6 px narrower than its cell and inset 7 px above and below.
    const auto place = [&right](juce::Component& c, int width)
    {
        const auto cell = takeColumn(right, width);
        c.setBounds(cell.getX(), cell.getY() + 7, juce::jmax(0, cell.getWidth() - 6),
                    juce::jmax(0, cell.getHeight() - 14));
    };
    place(bipolarToggle, third);
    place(syncToggle, third);
    place(*diceButton, right.getWidth());

    rows.take(8);
    const auto rest = rows.area;
    // The grid lies 12 px further in than the rows on both sides and takes all the height left,
    // less 4 px above and below.
    grid.setBounds(24, rest.getY() + 4, juce::jmax(0, aw - 24), juce::jmax(0, rest.getHeight() - 8));
}

void StepSequencerPanel::paint(juce::Graphics& g)
{
    // An empty strip draws the background without a live bar.
    paintSourcePanel(g, getWidth(), getHeight(), {}, 0.0f);
    g.setColour(ZorvTheme::mapColour(cyan, ZorvTheme::cyanRole).withAlpha((juce::uint8) 209));
    g.setFont(juce::FontOptions(12.0f, juce::Font::bold));
    // The title counts from 1, so index 0 reads "STEP SEQUENCER 1".
    g.drawText("STEP SEQUENCER " + juce::String(sequencerIndex + 1),
               juce::Rectangle<int>(12, 0, juce::jmax(0, getWidth() - 24), juce::jlimit(0, 22, getHeight())),
               juce::Justification::centredLeft, true);
}
