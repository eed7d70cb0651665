#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

// A factory preset as its recipe file writes it: the name, the effect order, the ten slot types
// and the plain value of every parameter it sets. Everything it does not set is the default.
//
// Recipe lines ("#" starts a comment; slots are numbered 1 to 10 as the rack shows them):
//   name = Beat - Title
//   order = 3 1 2 4 5 6 7 8 9 10
//   slot 3 = repeater                        the effect type by its identifier
//   slot 3 division = 1/16                   a parameter of that slot's effect (after its type)
//   set outputDb = -1.5                      any other parameter by its identifier
//   route 1 = LFO 2 > slot 3 mix, 0.25       enables the route: source, destination, amount
// A value is a number, a choice text of the parameter, or on / off. A route destination is
// "slot N parameter" or a destination name of the matrix.
struct FactoryRecipe
{
    struct Value
    {
        juce::String id;
        float value = 0.0f;
    };

    juce::String name;
    std::array<int, 10> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::array<int, 10> types{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<Value> values; // each id once, in the order first set

    std::optional<float> find(const juce::String& id) const;
};

// Reads a recipe against the parameter tree it is meant for: every identifier must name one of
// its parameters and every value must be one the parameter holds as written (in range, on its
// step). On failure returns nothing and says why in the error text.
std::optional<FactoryRecipe> parseFactoryRecipe(const juce::String& text, juce::AudioProcessorValueTreeState& tree,
                                                juce::String& error);

// The recipe files of a folder, by file name.
juce::Array<juce::File> findFactoryRecipeFiles(const juce::File& folder);
