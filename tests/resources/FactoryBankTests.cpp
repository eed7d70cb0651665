/*
 * Checks the factory presets built into the plug-in against the recipe texts they come from, and
 * then by ear, so to speak, through measured renders. The embedded bank is first examined as
 * stored XML, next loaded preset by preset into a processor and compared with the parsed recipe,
 * and finally played over two synthetic inputs whose peak, RMS and distance from the dry signal
 * are judged. The last test feeds the recipe parser one good text and a list of bad ones. Within a
 * test a single processor serves all presets, so each load has to replace what the preceding one
 * left.
 */
#include "editor/presets/FactoryPresetBank.h"
#include "model/ModulationDestinations.h"
#include "processor/PluginProcessor.h"
#include "tools/FactoryRecipe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
juce::File recipeFolder()
{
    // Recipes are read from this folder while the test runs, whereas presets come from the
    // embedded bank, so the two can disagree and the comparison means something.
    return juce::File(ZORV_FACTORY_RECIPES_DIR);
}

struct NamedRecipe
{
    juce::File file;
    FactoryRecipe recipe;
};

// Parsing needs the processor's parameter tree to check names and ranges against. A file that
// fails is reported with the parser's message and left out, so the caller's count check fails as
// well.
std::vector<NamedRecipe> readRecipes(ZorvVeskAudioProcessor& processor)
{
    std::vector<NamedRecipe> recipes;
    for (const auto& file : findFactoryRecipeFiles(recipeFolder()))
    {
        juce::String error;
        auto recipe = parseFactoryRecipe(file.loadFileAsString(), processor.getParameterTree(), error);
        // EXPECT is used because the fatal ASSERT macros only compile in functions returning void;
        // the test below therefore has to guard against a file that was skipped.
        EXPECT_TRUE(recipe.has_value()) << file.getFileName() << ": " << error;
        if (recipe)
            recipes.push_back({file, std::move(*recipe)});
    }
    return recipes;
}

// The result points into the caller's vector, so it holds only while that vector lives unchanged.
// A name that is not found gives null.
const FactoryPresetEntry* findEntry(const std::vector<FactoryPresetEntry>& entries, const juce::String& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}
} // namespace

TEST(ShippedFactoryBank, HoldsSixtySixPresetsSortedByNameInTheirCategories)
{
    const auto entries = loadEmbeddedFactoryBank();
    // A fatal check, because front() and back() at the end of the test are undefined on an empty
    // vector.
    ASSERT_EQ(entries.size(), 66u);

    std::map<juce::String, int> perCategory;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& name = entries[i].name;
        if (i > 0)
        {
            EXPECT_LT(entries[i - 1].name.compare(name), 0) << name; // sorted, and no name twice
        }
        // The category is the text before the first " - ", so "Beat - Test" counts under "Beat". A
        // name without the separator becomes its own category and breaks the map comparison below.
        ++perCategory[name.upToFirstOccurrenceOf(" - ", false, false)];
        EXPECT_TRUE(name.contains(" - ") && name.fromFirstOccurrenceOf(" - ", false, false).isNotEmpty()) << name;

        // Stored as version 20 with nothing of a user's MIDI or colours.
        const auto xml = juce::AudioProcessor::getXmlFromBinary(entries[i].data.get(), static_cast<int>(entries[i].size));
        ASSERT_NE(xml, nullptr) << name;
        EXPECT_TRUE(xml->hasTagName("ZorvVeskState"));
        EXPECT_EQ(xml->getIntAttribute("zorvStateVersion"), 20) << name;
        EXPECT_FALSE(xml->hasAttribute("uiColourHues"));
        EXPECT_EQ(xml->getChildByName("MidiCcMappings"), nullptr);
    }
    // Comparing whole maps also catches a category that should not exist, which separate lookups
    // of the three expected ones would miss.
    EXPECT_EQ(perCategory, (std::map<juce::String, int>{{"Beat", 30}, {"Drone", 26}, {"Vocal", 10}}));
    EXPECT_TRUE(entries.front().name.startsWith("Beat - "));
    EXPECT_TRUE(entries.back().name.startsWith("Vocal - "));
}

// Every shipped preset, loaded as the browser loads it, holds exactly what its recipe says and the
// default everywhere else: the packer's version-20 values migrate into the recipe's own.
TEST(ShippedFactoryBank, EveryPresetLoadsIntoExactlyItsRecipe)
{
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    const auto entries = loadEmbeddedFactoryBank();
    const auto recipes = readRecipes(processor);
    // With equal counts and an entry found for each recipe, no embedded preset goes unchecked as
    // long as recipe names differ.
    ASSERT_EQ(recipes.size(), entries.size());

    for (const auto& [file, recipe] : recipes)
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        const auto* entry = findEntry(entries, recipe.name);
        ASSERT_NE(entry, nullptr);

        // The window size belongs to the session and not to the preset, so loading must leave it
        // alone. It is read back instead of being assumed to be 1300 by 820.
        processor.setEditorSize(1300, 820);
        const auto sizeBefore = processor.getEditorSize();
        auto* input = tree.getParameter("inputDb");
        // Makes a real edit before the load. Without it the undo history could be empty anyway,
        // and the later checks that nothing can be undone or redone would prove nothing.
        processor.getUndoManager().beginNewTransaction("Edit");
        input->setValueNotifyingHost(0.9f);
        processor.flushParameterValuesToState();
        ASSERT_TRUE(processor.getUndoManager().canUndo());

        ASSERT_TRUE(processor.getStateCodec().loadPresetFromData(entry->data.get(), static_cast<int>(entry->size)));

        EXPECT_EQ(processor.getEditorSize().width, sizeBefore.width);
        EXPECT_EQ(processor.getEditorSize().height, sizeBefore.height);
        EXPECT_FALSE(processor.getUndoManager().canUndo());
        EXPECT_FALSE(processor.getUndoManager().canRedo());

        // Slots count from zero here and from one in the recipe text, so s = 1 is the recipe's
        // "slot 2".
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(processor.getSlotChain().getSlotEffectType(s), recipe.types[static_cast<size_t>(s)]) << s;
        EXPECT_EQ(processor.getSlotChain().getEffectOrder(), recipe.order);

        // Counts the parameters that the recipe names. If the total falls short of the recipe's
        // own number of values, some value belongs to no parameter and would otherwise pass
        // unnoticed.
        int mentioned = 0;
        for (auto* p : processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(p);
            ASSERT_NE(parameter, nullptr);
            const auto id = parameter->getParameterID();
            const auto intended = recipe.find(id);
            mentioned += intended ? 1 : 0;
            // The expected value makes the same trip through the 0 to 1 range as a stored
            // parameter, so rounding or snapping in that conversion affects both sides alike.
            // Parameters the recipe omits must be at their default, which exposes values left over
            // from the preceding preset.
            const auto wanted = intended ? parameter->convertFrom0to1(parameter->convertTo0to1(*intended))
                                         : parameter->convertFrom0to1(parameter->getDefaultValue());
            EXPECT_FLOAT_EQ(tree.getRawParameterValue(id)->load(), wanted) << id;
        }
        EXPECT_EQ(mentioned, static_cast<int>(recipe.values.size()));
    }
}

namespace
{
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 512;
constexpr int renderLength = 96000; // two seconds: one bar at 120 beats per minute

// Gives tempo-synced effects a running transport. Only the playing flag, tempo, position and time
// signature are filled in; the other optional fields stay empty.
class PlayingHead : public juce::AudioPlayHead
{
public:
    // Position in quarter notes, moved on by render(). A new head starts at zero, so each render
    // covers the same bar, from 0 to 4.
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(120.0);
        info.setPpqPosition(ppq);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{4, 4});
        return info;
    }
};

// One bar of kick, snare and hats at 120 beats per minute, made from fixed noise and sines.
juce::AudioBuffer<float> drumLoop()
{
    juce::AudioBuffer<float> loop(2, renderLength);
    loop.clear();
    // The fixed seed repeats the same noise on each run, which keeps the measured figures
    // comparable between presets and between runs.
    juce::Random noise(1234);
    // 96000 / 16 = 6000 samples, or 125 ms, which is a sixteenth note at 120 beats per minute.
    const auto sixteenth = renderLength / 16;
    for (int step = 0; step < 16; ++step)
    {
        const bool kick = step % 4 == 0 || step == 10;
        const bool snare = step == 4 || step == 12;
        for (int i = 0; i < sixteenth; ++i)
        {
            // Time restarts at each step, so envelopes begin afresh and a sound still ringing is
            // cut at the step's end.
            const auto t = static_cast<float>(i) / static_cast<float>(renderRate);
            float v = 0.0f;
            if (kick)
                v += 0.6f * std::exp(-t * 18.0f) * std::sin(juce::MathConstants<float>::twoPi * (50.0f * t + 4.0f * (1.0f - std::exp(-t * 30.0f))));
            // Drawn for each sample whether or not a snare sounds, and shared by snare and hat, so
            // changing the snare pattern does not shift the noise under later hats.
            const auto n = noise.nextFloat() * 2.0f - 1.0f;
            if (snare)
                v += 0.35f * std::exp(-t * 25.0f) * n + 0.2f * std::exp(-t * 20.0f) * std::sin(juce::MathConstants<float>::twoPi * 190.0f * t);
            v += (step % 2 == 0 ? 0.12f : 0.07f) * std::exp(-t * 90.0f) * n;
            const auto index = step * sixteenth + i;
            loop.setSample(0, index, v);
            // The right channel is 5 percent lower, so the input is not purely mono.
            loop.setSample(1, index, v * 0.95f);
        }
    }
    return loop;
}

// A sustained A minor chord of soft saw-like tones with a short fade in.
juce::AudioBuffer<float> sustainedChord()
{
    juce::AudioBuffer<float> chord(2, renderLength);
    const float notes[] = {220.0f, 261.63f, 329.63f, 440.0f};
    for (int i = 0; i < renderLength; ++i)
    {
        const auto t = static_cast<float>(i) / static_cast<float>(renderRate);
        float v = 0.0f;
        // Four harmonics weighted 1, 1/4, 1/9 and 1/16 sum to about 1.42 per note. Four notes
        // times 0.12 keep the dry chord below about 0.69, leaving headroom under the clipping
        // limit of 1.
        for (const auto f : notes)
            for (int h = 1; h <= 4; ++h)
                v += std::sin(juce::MathConstants<float>::twoPi * f * static_cast<float>(h) * t) / static_cast<float>(h * h);
        // The fade reaches full level after 0.05 s, or 2400 samples, so the chord does not start
        // with a click.
        v *= 0.12f * std::min(1.0f, t * 20.0f);
        chord.setSample(0, i, v);
        chord.setSample(1, i, v);
    }
    return chord;
}

struct RenderFigures
{
    float peak = 0.0f;
    float rms = 0.0f;
    float difference = 0.0f; // RMS of the output minus the dry input
    bool finite = true;
};

// Plays the dry buffer through the processor block by block and gathers figures over both
// channels. Processing happens in place in a separate block, so the dry buffer stays intact for
// the comparison.
RenderFigures render(ZorvVeskAudioProcessor& processor, const juce::AudioBuffer<float>& dry)
{
    PlayingHead head;
    processor.setPlayHead(&head);
    processor.prepareToPlay(renderRate, renderBlock); // every effect starts from silence
    juce::AudioBuffer<float> block(2, renderBlock);
    juce::MidiBuffer midi;
    RenderFigures figures;
    double sum = 0.0;
    double difference = 0.0;
    for (int start = 0; start < renderLength; start += renderBlock)
    {
        // 96000 is 187.5 blocks of 512, so the last pass handles only 256 samples; a fixed size
        // would read past the end of the dry buffer.
        const auto n = std::min(renderBlock, renderLength - start);
        block.setSize(2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            block.copyFrom(c, 0, dry, c, start, n);
        processor.processBlock(block, midi);
        // Two quarter notes pass per second, so a full block adds 512 / 48000 * 2, about 0.0213.
        // Advancing after processBlock lets each block see the position of its first sample.
        head.ppq += n / renderRate * 2.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const auto v = block.getSample(c, i);
                // Tracked separately because std::max keeps the old peak when compared with NaN,
                // so the peak alone would hide a broken sample.
                figures.finite = figures.finite && std::isfinite(v);
                figures.peak = std::max(figures.peak, std::abs(v));
                sum += static_cast<double>(v) * v;
                // Compared at the same sample index, so a change of level or timing counts as
                // difference too, not just a change of tone.
                const auto d = static_cast<double>(v - dry.getSample(c, start + i));
                difference += d * d;
            }
    }
    // The head is a local variable; the processor must not keep a pointer to it after this
    // function returns.
    processor.setPlayHead(nullptr);
    figures.rms = static_cast<float>(std::sqrt(sum / (2.0 * renderLength)));
    figures.difference = static_cast<float>(std::sqrt(difference / (2.0 * renderLength)));
    return figures;
}

float decibels(float v)
{
    // The floor of -200 dB keeps silence finite, so subtracting the figures of two silent renders
    // gives 0 instead of NaN.
    return juce::Decibels::gainToDecibels(v, -200.0f);
}
} // namespace

// Listens to every factory preset as a user would try it: on a drum loop and on a sustained chord.
// None may be silent, clip, leave the input unchanged or produce anything but finite samples, and
// no two may render alike (one of them would add nothing of its own).
TEST(ShippedFactoryBank, EveryPresetSoundsOnADrumLoopAndASustainedChord)
{
    ZorvVeskAudioProcessor processor;
    const auto entries = loadEmbeddedFactoryBank();
    ASSERT_FALSE(entries.empty());
    const auto drums = drumLoop();
    const auto chord = sustainedChord();

    std::vector<std::pair<juce::String, std::array<float, 6>>> rendered;
    std::printf("%-34s | %28s | %28s\n", "preset", "drums: peak / RMS / diff dB", "chord: peak / RMS / diff dB");
    for (const auto& entry : entries)
    {
        SCOPED_TRACE(entry.name.toStdString());
        ASSERT_TRUE(processor.getStateCodec().loadPresetFromData(entry.data.get(), static_cast<int>(entry.size)));
        const auto onDrums = render(processor, drums);
        const auto onChord = render(processor, chord);
        std::printf("%-34s | %8.1f %8.1f %9.1f | %8.1f %8.1f %9.1f\n", entry.name.toRawUTF8(), decibels(onDrums.peak),
                    decibels(onDrums.rms), decibels(onDrums.difference), decibels(onChord.peak), decibels(onChord.rms),
                    decibels(onChord.difference));
        const std::array<float, 6> figures{decibels(onDrums.peak),       decibels(onDrums.rms),
                                           decibels(onDrums.difference), decibels(onChord.peak),
                                           decibels(onChord.rms),        decibels(onChord.difference)};
        // Each preset is compared with those before it, which covers every pair once. It joins the
        // list only afterwards, or it would match itself.
        for (const auto& [other, otherFigures] : rendered)
        {
            float furthest = 0.0f;
            for (size_t i = 0; i < figures.size(); ++i)
                furthest = std::max(furthest, std::abs(figures[i] - otherFigures[i]));
            // One of the six figures differing by more than 0.05 dB, roughly 0.6 percent in level,
            // is enough to tell two presets apart.
            EXPECT_GT(furthest, 0.05f) << "renders like " << other;
        }
        rendered.emplace_back(entry.name, figures);
        for (const auto& f : {onDrums, onChord})
        {
            EXPECT_TRUE(f.finite);
            EXPECT_GT(decibels(f.rms), -40.0f);      // not silent
            EXPECT_LT(f.peak, 1.0f);                 // not clipped
            EXPECT_GT(decibels(f.difference), -40.0f); // audibly not the dry input
        }
    }
    std::fflush(stdout);
}

// A recipe the packer cannot store as written stops the build instead of shipping something else.
TEST(FactoryRecipeReader, RefusesWhatThePresetCouldNotHoldAsWritten)
{
    ZorvVeskAudioProcessor processor;
    auto& tree = processor.getParameterTree();
    // Valid on its own and already gives slot 2 its type, so a refusal below is down to the line
    // appended to it.
    const juce::String head = "name = Beat - Test\nslot 2 = resonator\n";

    juce::String error;
    const auto good = parseFactoryRecipe(head + "order = 2 1 3 4 5 6 7 8 9 10\nslot 2 tune = 196\n"
                                                "set lfo1Shape = Triangle\nroute 3 = LFO 1 > slot 2 tune, -0.25\n",
                                         tree, error);
    ASSERT_TRUE(good.has_value()) << error;
    // The parsed recipe counts from zero: "slot 2" lands in types[1], and the leading 2 of the
    // order becomes 1.
    EXPECT_EQ(good->types[1], 5);
    EXPECT_EQ(good->order[0], 1);
    EXPECT_EQ(good->find("slot02_resonator_tune"), 196.0f);
    // Choices are stored as their index, so Triangle becomes 1. The single route line likewise
    // expands into four parameters: enabled, source, destination and amount.
    EXPECT_EQ(good->find("lfo1Shape"), 1.0f);
    EXPECT_EQ(good->find("mod03Enabled"), 1.0f);
    EXPECT_EQ(good->find("mod03Source"), 1.0f);
    EXPECT_EQ(good->find("mod03Destination"), static_cast<float>(slotDestinationId(1, 5)));
    EXPECT_EQ(good->find("mod03Amount"), -0.25f);

    const char* const refused[] = {
        "slot 2 tune = 9000",              // beyond the range
        "slot 2 mix = 0.0005",             // off the step
        "slot 3 mix = 1",                  // before the slot's type
        "slot 2 cutoff = 1000",            // not a resonator parameter
        "slot 2 = resonator",              // the type twice
        "slot 11 = comb",                  // no such slot
        "set noSuchParameter = 1",         //
        "set lfo1Shape = Wobble",          // no such choice
        "slot 2 mix = 0.5\nslot 2 mix = 0.6", // set twice
        "order = 1 1 2 3 4 5 6 7 8 9",     // not a permutation
        "route 1 = LFO 1 > slot 2 clickReduction, 0.5", // no destination
        "route 33 = LFO 1 > slot 2 tune, 0.5",
        "route 1 = LFO 1 > slot 2 tune",   // no amount
        "just words",
    };
    for (const auto* line : refused)
    {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parseFactoryRecipe(head + line + "\n", tree, error).has_value());
        // The message has to name a line, so that whoever edits a recipe can find the mistake.
        EXPECT_TRUE(error.startsWith("line ")) << error;
    }
    EXPECT_FALSE(parseFactoryRecipe("slot 1 = comb\n", tree, error).has_value()); // no name
}
