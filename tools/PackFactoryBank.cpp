// Packs the factory preset recipes into the embedded bank. Each record is a state blob of
// version 20, so the values are written in the form that loading converts into the recipe's
// own: the one place that knows those conversions is the loader, which the bank tests check
// against every recipe.
#include "tools/FactoryRecipe.h"
#include "tools/InertProcessor.h"

#include "model/ModulationDestinations.h"
#include "model/ModulationIds.h"
#include "model/SlotParameterIds.h"
#include "processor/ParameterLayout.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <map>

namespace
{
// Holds the parameter tree the recipes are read against; it never processes.
class LayoutHolder : public InertProcessor
{
public:
    LayoutHolder() : tree(*this, nullptr, "ZorvVeskState", createParameterLayout()) {}

    const juce::String getName() const override { return "ZorvBankPacker"; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    juce::AudioProcessorValueTreeState tree;
};

constexpr int storedVersion = 20;
constexpr float tuneAmountScale = 0.908f;

// Version 20 knew the afterimage divisions "1/2" and "1 Bar" as 9 and 10; loading moves them to
// their places in today's list, and nothing written as version 20 can mean today's 9 or 10.
std::optional<float> storedAfterimageDivision(float intended)
{
    const int d = juce::roundToInt(intended);
    if (d == 9 || d == 10)
        return std::nullopt;
    return d == 11 ? 9.0f : d == 14 ? 10.0f : intended;
}

// Loading scales a matrix amount into a comb or resonator tune by 0.908 in single precision:
// find the stored amount that the scaling turns into exactly the intended one.
std::optional<float> storedTuneAmount(float intended)
{
    auto candidate = intended / tuneAmountScale;
    for (int i = 0; i < 8; ++i)
        candidate = std::nextafter(candidate, -std::numeric_limits<float>::infinity());
    for (int i = 0; i <= 16; ++i)
    {
        if (juce::exactlyEqual(candidate * tuneAmountScale, intended))
            return candidate;
        candidate = std::nextafter(candidate, std::numeric_limits<float>::infinity());
    }
    return std::nullopt;
}

bool isTuneRoute(const FactoryRecipe& recipe, float destination)
{
    int slot = -1;
    int number = 0;
    if (!decodeSlotDestination(juce::roundToInt(destination), slot, number) || number != 5)
        return false;
    const auto type = recipe.types[static_cast<size_t>(slot)];
    return type == 1 || type == 5;
}

std::optional<juce::MemoryBlock> encodeVersion20(const FactoryRecipe& recipe, juce::String& error)
{
    juce::XmlElement root("ZorvVeskState");
    juce::StringArray order;
    for (const auto slot : recipe.order)
        order.add(juce::String(slot));
    root.setAttribute("effectOrder", order.joinIntoString(","));
    root.setAttribute("limiterRandomLocked", "0");
    root.setAttribute("zorvStateVersion", storedVersion);
    for (int s = 0; s < 10; ++s)
        root.setAttribute(slotTypePropertyId(s), recipe.types[static_cast<size_t>(s)]);
    // A preset never changes the user's window; the size is there to prove it.
    root.setAttribute("editorWidth", 1480);
    root.setAttribute("editorHeight", 920);

    for (const auto& v : recipe.values)
    {
        auto stored = std::optional<float>(v.value);
        for (int s = 0; s < 10 && stored; ++s)
            if (v.id == slotParameterId(s, 8, "division"))
                stored = storedAfterimageDivision(v.value);
        for (const auto& route : ZorvModIds::routes)
            if (v.id == route.amount && stored)
                if (const auto destination = recipe.find(route.destination); destination && isTuneRoute(recipe, *destination))
                    stored = storedTuneAmount(v.value);
        if (!stored)
        {
            error = v.id + " = " + juce::String(v.value) + " cannot be stored as version 20";
            return std::nullopt;
        }
        auto* child = root.createNewChildElement("PARAM");
        child->setAttribute("id", v.id);
        child->setAttribute("value", static_cast<double>(*stored));
    }

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(root, blob);
    return blob;
}

void putLittleEndian(juce::MemoryOutputStream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte(static_cast<char>((value >> (8 * i)) & 0xff));
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: ZorvBankPacker <recipe folder> <bank file>\n";
        return 2;
    }
    const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File bankFile(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));

    LayoutHolder holder;
    std::map<juce::String, juce::MemoryBlock> records; // sorted by name
    for (const auto& file : findFactoryRecipeFiles(folder))
    {
        juce::String error;
        const auto recipe = parseFactoryRecipe(file.loadFileAsString(), holder.tree, error);
        const auto blob = recipe ? encodeVersion20(*recipe, error) : std::nullopt;
        if (!blob)
        {
            std::cerr << file.getFullPathName() << ": " << error << "\n";
            return 1;
        }
        if (!records.emplace(recipe->name, *blob).second)
        {
            std::cerr << file.getFullPathName() << ": the name " << recipe->name << " is taken\n";
            return 1;
        }
    }
    if (records.empty())
    {
        std::cerr << "no recipes in " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::MemoryOutputStream bank;
    bank.write("ZVPBANK1", 8);
    putLittleEndian(bank, static_cast<std::uint32_t>(records.size()), 4);
    for (const auto& [name, blob] : records)
    {
        const auto utf8 = name.toUTF8();
        const auto nameBytes = utf8.sizeInBytes() - 1;
        putLittleEndian(bank, static_cast<std::uint32_t>(nameBytes), 2);
        putLittleEndian(bank, static_cast<std::uint32_t>(blob.getSize()), 4);
        bank.write(utf8.getAddress(), nameBytes);
        bank << blob;
    }

    bankFile.getParentDirectory().createDirectory();
    if (!bankFile.replaceWithData(bank.getData(), bank.getDataSize()))
    {
        std::cerr << "could not write " << bankFile.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
