/*
 * Supplies the common behaviour of the deep editor's sections and picks the section class for a
 * layout kind. A section keeps no copy of the shown slot, type or mode but asks its page each
 * time, and the page also owns the body controls it hands over. Header toggles are the exception:
 * they are shown by the page but owned here until clear. Header layout works by cutting pieces off
 * the right of a shared rectangle, so the order of those calls decides the order on screen.
 * DeepContentArea arranges the visible body controls in a row or grid and sizes the content to
 * match.
 */
#include "editor/rack/deep/DeepSection.h"

#include "editor/rack/deep/DeepPage.h"
#include "editor/rack/deep/DelaySections.h"
#include "editor/rack/deep/GridSections.h"
#include "editor/rack/deep/ModeSwitchSections.h"
#include "editor/rack/deep/PhaseFieldSection.h"
#include "editor/rack/deep/TranceGateSection.h"
#include "editor/widgets/ParameterCombo.h"
#include "editor/widgets/ParameterToggle.h"
#include "editor/widgets/VeskSlider.h"
#include "model/ModulationDestinations.h"
#include "model/SlotParameterIds.h"
#include "processor/SlotActions.h"

namespace
{
// 150 px of control plus 16 px of space; layoutGrid relies on this being larger than the control
// height.
constexpr int gridRowHeight = 166;
constexpr int tabWidth = 108;

constexpr const char* diceTooltip =
    "The Deep Edit dice randomises parameters for the selected effect while respecting its randomisation lock. "
    "Left-click performs the smaller probability-profile nudge; right-click uses the full effect-page "
    "randomisation amount.";

// "A| B||C" becomes A, B, C. Empty entries are dropped, so the choices after one move up by an
// index.
juce::StringArray splitChoices(const char* text)
{
    juce::StringArray items;
    items.addTokens(juce::String(text), "|", {});
    items.trim();
    items.removeEmptyStrings();
    return items;
}
} // namespace

// Shrinks the caller's rectangle, so repeated calls fill the header from right to left. The insets
// apply only to the returned piece: taking 90 from 500 with dx = 3 leaves 410 and returns a piece
// 84 wide. A header that is too narrow gives what it has left.
juce::Rectangle<int> takeRight(juce::Rectangle<int>& header, int r, int dx, int dy)
{
    return header.removeFromRight(juce::jmin(r, header.getWidth())).reduced(dx, dy);
}

void setToggleIfChanged(juce::Button& button, bool on)
{
    // Sends no notification, so showing a state cannot trigger the action of a click.
    if (button.getToggleState() != on)
        button.setToggleState(on, juce::dontSendNotification);
}

// ---- DeepContentArea ----

DeepContentArea::DeepContentArea(const std::vector<std::unique_ptr<juce::Component>>& shownControls,
                                 const std::vector<juce::String>& controlIds, juce::Component& page, int width,
                                 int height)
    : W(width), H(height), cw(juce::jmax(300, width - 10)), avail(width - 10 > 300 ? width - 22 : 288),
      controls(shownControls), ids(controlIds), content(page)
{
    // The set is fixed here, so visibility has to be settled before the area is made. The stored
    // indices are used for both controls and ids, which must therefore run in parallel.
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i]->isVisible())
            visible.push_back(i);
}

// A hidden control counts as absent, which lets a layout name controls that the current tab or
// mode does not show.
juce::Component* DeepContentArea::find(const char* id) const
{
    for (auto i : visible)
        if (ids[i] == id)
            return controls[i].get();
    return nullptr;
}

void DeepContentArea::place(const char* id, int x, int y, int w, int h) const
{
    // An absent id is skipped, and the space meant for it stays empty.
    if (auto* c = find(id))
        c->setBounds(x, y, w, h);
}

// Keeps the original order, so the result can be laid out from left to right as it is.
std::vector<juce::Component*> DeepContentArea::without(std::initializer_list<const char*> excluded) const
{
    std::vector<juce::Component*> row;
    for (auto i : visible)
    {
        bool keep = true;
        for (const auto* id : excluded)
            keep = keep && ids[i] != id;
        if (keep)
            row.push_back(controls[i].get());
    }
    return row;
}

const juce::String& DeepContentArea::idOf(const juce::Component* control) const
{
    // Static because the function returns a reference, which must outlive the call. Hidden
    // controls are searched here as well, unlike in find.
    static const juce::String none;
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i].get() == control)
            return ids[i];
    return none;
}

void DeepContentArea::layoutRow(int minimumHeight, int controlHeight)
{
    const int n = count();
    // avail is always cw - 12. At width 822 it is 800, so four controls get 200 px columns and are
    // 192 wide. Ten controls would get 80, so the 104 minimum applies and the content grows to
    // 1052 instead of squeezing them. The inner jmax avoids dividing by zero when nothing is
    // visible.
    const int colW = juce::jmax(104, avail / juce::jmax(n, 1));
    content.setSize(juce::jmax(cw, n * colW + 12), juce::jmax(minimumHeight, H));
    for (int i = 0; i < n; ++i)
        controls[visible[static_cast<size_t>(i)]]->setBounds(6 + i * colW, 12, colW - 8, controlHeight);
}

void DeepContentArea::layoutGrid()
{
    const int n = count();
    // Nine columns start at 1080, although 1080 / 128 alone would give eight. A cw of 812 gives
    // six; 14 controls then need (14 + 5) / 6 = 3 rows and a height of at least 510.
    const int K = cw >= 1080 ? 9 : juce::jlimit(3, 9, juce::jmax(1, cw / 128));
    const int rows = juce::jmax(1, (n + K - 1) / K);
    content.setSize(cw, juce::jmax(H, rows * gridRowHeight + 12));
    const int colW = juce::jmax(118, avail / K);
    // Fills row by row. With six columns of 133 px, control 7 lands in column 1 of row 1, at x =
    // 138 and y = 178.
    for (int i = 0; i < n; ++i)
        controls[visible[static_cast<size_t>(i)]]->setBounds((i % K) * colW + 5, (i / K) * gridRowHeight + 12,
                                                              colW - 10, 150);
}

// ---- DeepSection ----

DeepSection::~DeepSection() = default;

void DeepSection::clear()
{
    // Deletes the toggles, which also takes them off their parent. Pointers obtained from
    // addHeaderToggle or headerToggle are invalid afterwards.
    headerToggles.clear();
}

juce::StringArray DeepSection::tabNames() const
{
    return effectSectionNames(effectType());
}

// Chooses the widget from the parameter's kind and binds it to the slot and type shown at this
// moment, so a change of either needs new controls. A kind not handled here gives nullptr, which
// the caller has to expect.
std::unique_ptr<juce::Component> DeepSection::createControl(const EffectParameterSpec& spec)
{
    const auto& id = parameterId(spec.id);
    if (spec.kind == effectParameterFloat || spec.kind == effectParameterInt)
    {
        auto slider = std::make_unique<VeskSlider>(tree(), processor(), id, spec.name, destination(spec),
                                                   VeskSlider::Rotary, spec.suffix, spec.decimals);
        // Trimming and ignoring case lets a suffix such as " Hz" qualify. Ranges that include 0 or
        // negative values do not get note entry.
        if (juce::String(spec.suffix).trim().equalsIgnoreCase("Hz") && spec.minimum > 0.0f)
            slider->enablePitchNoteEntry();
        return slider;
    }
    if (spec.kind == effectParameterChoice)
        return std::make_unique<ParameterCombo>(tree(), id, spec.name, splitChoices(spec.choices));
    if (spec.kind == effectParameterToggle)
        return std::make_unique<ParameterToggle>(tree(), id, spec.name, nullptr);
    return nullptr;
}

juce::String DeepSection::title() const
{
    return slotActions().getSlotDisplayName(slot()) + " / DEEP EDIT";
}

const char* DeepSection::diceTooltip() const
{
    // The leading :: selects the constant above; the bare name would mean this method.
    return ::diceTooltip;
}

void DeepSection::layoutHeader(juce::Rectangle<int>& header, juce::Rectangle<int> full)
{
    // Tabs are cut off first and so end up at the far right, with the context pair to their left.
    placeTabs(header, full);
    placeContextPair(header, 90);
}

ParameterToggle* DeepSection::headerToggle(const juce::String& suffix) const
{
    // Finds only toggles made with addHeaderToggle since the last clear.
    for (const auto& [id, toggle] : headerToggles)
        if (id == suffix)
            return toggle.get();
    return nullptr;
}

bool DeepSection::isShown() const noexcept
{
    return page.showsSection(*this);
}

int DeepSection::slot() const noexcept
{
    return page.shownSlot();
}

int DeepSection::effectType() const noexcept
{
    return page.shownEffectType();
}

int DeepSection::currentTab() const noexcept
{
    return page.shownTab();
}

int DeepSection::engineMode() const noexcept
{
    return page.shownEngineMode();
}

juce::AudioProcessorValueTreeState& DeepSection::tree() const noexcept
{
    return page.parameterTree();
}

const SlotActions& DeepSection::slotActions() const noexcept
{
    return page.slotActions();
}

ModulationMatrix& DeepSection::modulationMatrix() const noexcept
{
    return page.modulationMatrix();
}

ZorvVeskAudioProcessor& DeepSection::processor() const noexcept
{
    return page.widgetOwner();
}

// Expands a short name to the full id for the slot and type shown now.
const juce::String& DeepSection::parameterId(const char* suffix) const
{
    return slotParameterId(slot(), effectType(), suffix);
}

int DeepSection::destination(const EffectParameterSpec& spec) const
{
    // A generic number of 0 marks a parameter without a modulation destination, and 0 is passed on
    // as "none".
    return spec.genericNumber != 0 ? slotDestinationId(slot(), spec.genericNumber) : 0;
}

float DeepSection::read(const char* suffix, float fallback) const
{
    return page.readSlotParameter(suffix, fallback);
}

void DeepSection::write(const char* suffix, float value) const
{
    page.writeSlotParameter(suffix, value);
}

void DeepSection::addControl(std::unique_ptr<juce::Component> control, int tab, const juce::String& id) const
{
    // Ownership moves to the page; to reach the control later, look it up with findControl.
    page.addPageControl(std::move(control), tab, id);
}

juce::Component* DeepSection::findControl(const juce::String& id) const
{
    return page.findPageControl(id);
}

void DeepSection::addToHeader(juce::Component& component) const
{
    // Passes a reference only, so the caller keeps ownership and must keep the component alive
    // while it is shown.
    page.addHeaderChild(component);
}

ParameterToggle* DeepSection::addHeaderToggle(const char* suffix, const char* label, bool learnable)
{
    // The processor is handed over only for learnable toggles; the others get nullptr.
    auto toggle = std::make_unique<ParameterToggle>(tree(), slotParameterIdCopy(slot(), effectType(), suffix), label,
                                                    learnable ? &processor() : nullptr);
    toggle->useFullWidthLayout(true);
    addToHeader(*toggle);
    // The list owns the toggle. The returned pointer stays valid when the vector grows, because
    // only the unique_ptr moves, not the toggle.
    headerToggles.emplace_back(suffix, std::move(toggle));
    return headerToggles.back().second.get();
}

void DeepSection::placeHeaderToggle(const char* suffix, juce::Rectangle<int> full, int offset, int width) const
{
    auto* toggle = headerToggle(suffix);
    if (toggle == nullptr)
        return;
    // A learnable toggle reaches up into the strip its learn indicator draws over.
    const int e = toggle->isLearnable() ? 8 : 0;
    // The extra 8 px are taken off the top and added to the height, so the bottom edge stays put.
    // In a 40 px header starting at 0, a plain toggle covers 4 to 36 and a learnable one -4 to 36.
    toggle->setBounds(full.getX() + offset, full.getY() + 4 - e, width, juce::jmax(24, full.getHeight() - 8) + e);
}

void DeepSection::placeTabs(juce::Rectangle<int>& header, juce::Rectangle<int> full) const
{
    const int tabCount = page.shownTabCount();
    // Returns before the strip is cut, since even zero tabs would otherwise take 8 px from the
    // header.
    if (tabCount == 0)
        return;
    const auto strip = header.removeFromRight(juce::jmin(tabCount * tabWidth + 8, header.getWidth()));
    for (int i = 0; i < tabCount; ++i)
    {
        const int left = tabWidth * i;
        // Tabs that do not fit are cut short. Three tabs want 332 px; in a strip of 250 the third
        // starts at 216 and keeps 34 - 6 = 28 px. One that lies wholly outside gets width 0.
        page.headerTabButton(i).setBounds(
            strip.getX() + left + 3, full.getY() + 4,
            juce::jmax(0, juce::jmin(tabWidth, strip.getWidth() - left) - 6), juce::jmax(0, full.getHeight() - 8));
    }
}

void DeepSection::placeContextPair(juce::Rectangle<int>& header, int width) const
{
    // Button 1 is placed first because space is taken from the right, which leaves button 0 on its
    // left. A hidden button takes no space.
    for (int i : {1, 0})
        if (auto& button = page.headerContextButton(i); button.isVisible())
            button.setBounds(takeRight(header, width, 3, 4));
}

void DeepSection::placeContextCombo(juce::Rectangle<int> full) const
{
    if (auto& combo = page.headerContextCombo(); combo.isVisible())
        combo.setBounds(full.getX() + 270, full.getY() + 4, 150, juce::jmax(24, full.getHeight() - 8));
}

void DeepSection::showContextPair(const char* parameter, const char* text0, const char* tip0, const char* text1,
                                  const char* tip1) const
{
    const std::array<const char*, 2> texts{text0, text1};
    const std::array<const char*, 2> tips{tip0, tip1};
    const juce::String id(parameter);
    for (int i = 0; i < 2; ++i)
    {
        auto& button = page.headerContextButton(i);
        if (button.getButtonText() != texts[static_cast<size_t>(i)])
        {
            button.setButtonText(texts[static_cast<size_t>(i)]);
            button.repaint();
        }
        button.setTooltip(tips[static_cast<size_t>(i)]);
        // An engine mode of -1 matches neither index and leaves both buttons off.
        setToggleIfChanged(button, engineMode() == i);
        // The pair acts as one switch: a click leaves the clicked button on, even when it already was.
        auto* owner = &page;
        // Captures the page and its own copy of the id instead of this section, so a click does
        // not depend on the section or on the caller's text still existing.
        button.onClick = [owner, i, id]
        {
            owner->headerContextButton(i).setToggleState(true, juce::dontSendNotification);
            owner->headerContextButton(1 - i).setToggleState(false, juce::dontSendNotification);
            owner->writeSlotParameter(id, static_cast<float>(i));
        };
        button.setVisible(true);
    }
}

void DeepSection::attachContextCombo(const char* parameter, const juce::StringArray& items,
                                     const char* tooltip) const
{
    auto& combo = page.headerContextCombo();
    combo.clear(juce::dontSendNotification);
    // Item ids start at 1 because juce::ComboBox uses 0 for "nothing selected".
    for (int i = 0; i < items.size(); ++i)
        combo.addItem(items[i], i + 1);
    combo.setTooltip(tooltip);
    combo.setVisible(true);
    // Comes after the items are added: the attachment selects the current value at once and works
    // out its position from the number of items. Without such a parameter the combo stays visible
    // but is not bound to anything.
    if (auto* p = tree().getParameter(parameterId(parameter)))
        page.keepContextAttachment(std::make_unique<juce::ComboBoxParameterAttachment>(*p, combo, tree().undoManager));
}

void DeepSection::relayout() const
{
    page.relayoutPage();
}

// ---- Tempo-synced types ----

bool TempoSyncedSection::isControlVisible(const juce::String& id) const
{
    // The free control and "division" replace each other, so one of them is visible at a time;
    // other controls are unaffected by sync.
    if (id == freeId)
        return !isSynced();
    if (id == "division")
        return isSynced();
    return true;
}

// ---- The section of each layout kind ----

std::unique_ptr<DeepSection> makeDeepSection(DeepLayout layout, DeepPage& page)
{
    // Each section keeps a reference to the page, so the page must outlive it. The grid layout,
    // like a value outside the enumerators, gets the plain DeepSection at the end.
    switch (layout)
    {
        case DeepLayout::tempoSynced: return std::make_unique<TempoSyncedSection>(page, "rate");
        case DeepLayout::apertureFilter: return std::make_unique<ApertureFilterSection>(page);
        case DeepLayout::ratchet: return std::make_unique<RatchetSection>(page);
        case DeepLayout::afterimageDelay: return std::make_unique<AfterimageDelaySection>(page);
        case DeepLayout::nullspaceReverb: return std::make_unique<NullspaceReverbSection>(page);
        case DeepLayout::pitchShifter: return std::make_unique<PitchShifterSection>(page);
        case DeepLayout::granularDelay: return std::make_unique<GranularDelaySection>(page);
        case DeepLayout::tranceGate: return std::make_unique<TranceGateSection>(page);
        case DeepLayout::barberpolePhaser: return std::make_unique<BarberpolePhaserSection>(page);
        case DeepLayout::beatRepeater: return std::make_unique<BeatRepeaterSection>(page);
        case DeepLayout::timeSlicer: return std::make_unique<TimeSlicerSection>(page);
        case DeepLayout::multibandPanner: return std::make_unique<MultibandPannerSection>(page);
        case DeepLayout::grid: break;
    }
    return std::make_unique<DeepSection>(page);
}
