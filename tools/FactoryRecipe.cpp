/*
 * Turns recipe text into a FactoryRecipe line by line and stops at the first line that fails.
 * parseFactoryRecipe hands each line to a Reader, which cuts it at "=" and dispatches on the key.
 * Parameter values from set, slot and route lines all end in setPlain, which refuses an id already
 * set. A slot's type must be read before its parameters and before routes into it, because the
 * type decides what those words mean. The parameter tree serves only for lookups and conversions.
 */
#include "tools/FactoryRecipe.h"

#include "model/EffectTypes.h"
#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "model/SlotParameterIds.h"

#include <cmath>

// Nothing returned means the recipe leaves the parameter alone, which differs from setting it to
// 0.
std::optional<float> FactoryRecipe::find(const juce::String& id) const
{
    for (const auto& v : values)
        if (v.id == id)
            return v.value;
    return std::nullopt;
}

namespace
{
constexpr int numRecipeSlots = 10;

std::optional<int> slotNumber(const juce::String& text)
{
    // containsOnly also accepts an empty text, hence the second test. Without the digit check,
    // "3x" would be read as 3.
    if (!text.containsOnly("0123456789") || text.isEmpty())
        return std::nullopt;
    const int n = text.getIntValue();
    if (n < 1 || n > numRecipeSlots)
        return std::nullopt;
    // Recipes count slots from 1 and the arrays from 0, so "3" gives 2.
    return n - 1;
}

std::optional<int> effectTypeById(const juce::String& id)
{
    for (int t = 0; t < numEffectTypes; ++t)
        if (id == effectTypeRecord(t).id)
            return t;
    return std::nullopt;
}

bool isNumberText(const juce::String& text)
{
    // "-1.5" is tested as "1.5" and passes, while "1/16" fails and can only be a choice text.
    // Without a dot both searches give -1, so whole numbers pass, and "1.2.3" fails because its
    // first and last dots differ.
    const auto t = text.trimCharactersAtStart("+-");
    return t.isNotEmpty() && t.containsOnly("0123456789.") && t.indexOfChar('.') == t.lastIndexOfChar('.')
           && t != ".";
}

// The plain value a text gives a parameter: a number, one of its choice texts, or on / off.
std::optional<float> plainValueOf(juce::RangedAudioParameter& parameter, const juce::String& text, juce::String& error)
{
    // A choice is named by its text first, so that "8" of a list of lengths is that length.
    std::optional<float> value;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&parameter);
    // Case is ignored here. A number that is no choice text falls through to the next branch and
    // counts as the index of the choice.
    if (const int index = choice != nullptr ? choice->choices.indexOf(text, true) : -1; index >= 0)
        value = static_cast<float>(index);
    else if (isNumberText(text))
        value = text.getFloatValue();
    else if (dynamic_cast<juce::AudioParameterBool*>(&parameter) != nullptr && (text == "on" || text == "off"))
        value = text == "on" ? 1.0f : 0.0f;
    if (!value)
    {
        error = "\"" + text + "\" is no value of " + parameter.getParameterID();
        return std::nullopt;
    }
    // The value must be one the parameter holds exactly as written: in range and on its step.
    const auto held = parameter.convertFrom0to1(parameter.convertTo0to1(*value));
    // The trip through the 0 to 1 range costs some float precision. The tolerance is 0.00001 for
    // values up to 1 and grows with larger ones, so 1000 may differ by 0.01.
    const auto tolerance = 1.0e-5f * std::max(1.0f, std::abs(*value));
    if (std::abs(held - *value) > tolerance)
    {
        error = text + " is outside the range or off the step of " + parameter.getParameterID();
        return std::nullopt;
    }
    // The written value is returned, not the converted one, so rounding from the check stays out
    // of the recipe.
    return *value;
}

struct Reader
{
    juce::AudioProcessorValueTreeState& tree;
    FactoryRecipe recipe;
    // recipe.types starts out filled with defaults, so only these flags tell whether a slot's type
    // was given.
    std::array<bool, numRecipeSlots> typed{};
    juce::String error;

    bool set(const juce::String& id, const juce::String& text)
    {
        auto* parameter = tree.getParameter(id);
        if (parameter == nullptr)
        {
            error = "no parameter " + id;
            return false;
        }
        const auto value = plainValueOf(*parameter, text, error);
        if (!value)
            return false;
        return setPlain(id, *value);
    }

    // Takes a value that is already plain and checks only for duplicates. A set line and a route
    // line that touch the same id therefore clash, whichever comes first.
    bool setPlain(const juce::String& id, float value)
    {
        for (const auto& v : recipe.values)
            if (v.id == id)
            {
                error = id + " is set twice";
                return false;
            }
        recipe.values.push_back({id, value});
        return true;
    }

    // "slot N parameter" (a parameter of the type that slot holds) or a destination name.
    std::optional<int> destination(const juce::String& text, const juce::String& routeDestinationId)
    {
        const auto words = juce::StringArray::fromTokens(text, " ", "");
        if (words.size() == 3 && words[0] == "slot")
        {
            const auto slot = slotNumber(words[1]);
            // Without this check the words would be looked up in the slot's default type.
            if (!slot || !typed[static_cast<size_t>(*slot)])
            {
                error = "route into slot " + words[1] + " before its type is given";
                return std::nullopt;
            }
            const auto type = recipe.types[static_cast<size_t>(*slot)];
            const auto* spec = findEffectParameterSpec(type, words[2].toRawUTF8());
            if (spec == nullptr || spec->genericNumber <= 0)
            {
                error = words[2] + " of " + effectTypeRecord(type).id + " is no destination";
                return std::nullopt;
            }
            return slotDestinationId(*slot, spec->genericNumber);
        }
        auto* parameter = tree.getParameter(routeDestinationId);
        // Index 0 is refused along with -1 for not found, so the first choice can't be a route's
        // target.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter))
            if (const int index = choice->choices.indexOf(text, true); index > 0)
                return index;
        error = "no destination " + text;
        return std::nullopt;
    }

    // route N = source > destination, amount
    bool route(const juce::String& number, const juce::String& text)
    {
        // Text that isn't a number becomes 0 and fails the range check, which keeps the index
        // below within 0 to 31.
        const int n = number.containsOnly("0123456789") ? number.getIntValue() : 0;
        if (n < 1 || n > 32)
        {
            error = "no route " + number;
            return false;
        }
        const auto& ids = ZorvModIds::routes[n - 1];
        const auto source = text.upToFirstOccurrenceOf(">", false, false).trim();
        const auto rest = text.fromFirstOccurrenceOf(">", false, false);
        const auto target = rest.upToLastOccurrenceOf(",", false, false).trim();
        const auto amount = rest.fromLastOccurrenceOf(",", false, false).trim();
        // Without a comma, both cuts above return the whole rest, so target and amount would look
        // filled; the comma is tested on its own.
        if (source.isEmpty() || target.isEmpty() || !rest.contains(","))
        {
            error = "a route reads: source > destination, amount";
            return false;
        }
        // The target is resolved before anything is stored. It is a number by then, so it goes
        // through setPlain, while the texts go through set.
        const auto destinationId = destination(target, ids.destination);
        return destinationId && set(ids.enabled, "on") && set(ids.source, source)
               && setPlain(ids.destination, static_cast<float>(*destinationId)) && set(ids.amount, amount);
    }

    bool line(const juce::String& raw)
    {
        // The comment is cut off first, so no value can contain "#". Blank and comment-only lines
        // succeed.
        const auto text = raw.upToFirstOccurrenceOf("#", false, false).trim();
        if (text.isEmpty())
            return true;
        if (!text.contains("="))
        {
            error = "no \"=\"";
            return false;
        }
        const auto key = text.upToFirstOccurrenceOf("=", false, false).trim();
        const auto value = text.fromFirstOccurrenceOf("=", false, false).trim();
        // Two spaces in a row give an empty word, which makes the key fail to match.
        const auto words = juce::StringArray::fromTokens(key, " ", "");

        if (key == "name")
        {
            // An empty name fails without an error text, and parseFactoryRecipe then shows the
            // line itself.
            recipe.name = value;
            return value.isNotEmpty();
        }
        if (key == "order")
            return readOrder(value);
        if (words.size() == 2 && words[0] == "set")
            return set(words[1], value);
        if (words.size() == 2 && words[0] == "route")
            return route(words[1], value);
        if (words.size() >= 2 && words[0] == "slot")
        {
            const auto slot = slotNumber(words[1]);
            if (!slot)
            {
                error = "no slot " + words[1];
                return false;
            }
            const auto index = static_cast<size_t>(*slot);
            if (words.size() == 2)
            {
                const auto type = effectTypeById(value);
                // A second type is refused because parameters already read were resolved against
                // the first.
                if (!type || typed[index])
                {
                    error = "slot " + words[1] + " = " + value + ": unknown type or given twice";
                    return false;
                }
                recipe.types[index] = *type;
                typed[index] = true;
                return true;
            }
            if (words.size() == 3 && typed[index])
                return set(slotParameterIdCopy(*slot, recipe.types[index], words[2].toRawUTF8()), value);
            error = "slot " + words[1] + " parameter before its type";
            return false;
        }
        error = "unknown line";
        return false;
    }

    bool readOrder(const juce::String& value)
    {
        // Either a space or a comma separates, but "3, 1" yields an empty item between them and
        // spoils the count.
        const auto items = juce::StringArray::fromTokens(value, " ,", "");
        std::array<bool, numRecipeSlots> seen{};
        if (items.size() != numRecipeSlots)
        {
            error = "the order names ten slots";
            return false;
        }
        for (int i = 0; i < numRecipeSlots; ++i)
        {
            const auto slot = slotNumber(items[i]);
            // Ten items, each from 1 to 10 and none repeated, make a full permutation. "3 1 2" at
            // the start stores 2, 0, 1.
            if (!slot || seen[static_cast<size_t>(*slot)])
            {
                error = "the order names each slot once";
                return false;
            }
            seen[static_cast<size_t>(*slot)] = true;
            recipe.order[static_cast<size_t>(i)] = *slot;
        }
        return true;
    }
};
} // namespace

std::optional<FactoryRecipe> parseFactoryRecipe(const juce::String& text, juce::AudioProcessorValueTreeState& tree,
                                                juce::String& error)
{
    Reader reader{tree, {}, {}, {}};
    const auto lines = juce::StringArray::fromLines(text);
    for (int i = 0; i < lines.size(); ++i)
        if (!reader.line(lines[i]))
        {
            error = "line " + juce::String(i + 1) + ": " + (reader.error.isEmpty() ? lines[i] : reader.error);
            return std::nullopt;
        }
    // The name is the only required line; order and types keep their defaults when not given.
    if (reader.recipe.name.isEmpty())
    {
        error = "no name";
        return std::nullopt;
    }
    return reader.recipe;
}

juce::Array<juce::File> findFactoryRecipeFiles(const juce::File& folder)
{
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*.recipe");
    // The folder search promises no order, so sorting keeps the result the same on every file
    // system.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return files;
}
