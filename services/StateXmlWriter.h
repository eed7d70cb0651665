#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

// The framework's text for a value tree, written straight from the tree: the same bytes as
// ValueTree::createXml followed by XmlElement::writeTo on one line with the default header (and
// AudioProcessor::copyXmlToBinary around it), without building the XML elements or sending every
// number through the stream formatter. A saved state is some thousand numbers.
namespace ZorvStateXml
{
// The characters juce::var gives a double.
void appendDouble(std::string& out, double value);

// False, with out unchanged, for a tree holding what the writer leaves to the framework (binary
// data, arrays, objects).
bool appendTree(std::string& out, const juce::ValueTree& tree);

// The block copyXmlToBinary makes of the tree's XML.
void writeBinary(const juce::ValueTree& tree, juce::MemoryBlock& destination);

// A root property written as ValueTree::setProperty would leave it: a name the root holds keeps
// its place (and its value, when that equals the new one with the same type); a new name goes
// at the end.
struct PropertySetting
{
    juce::Identifier name;
    juce::var value;
};

// The block for the tree with these settings applied to its root, in order, written without
// copying or changing the tree.
void writeBinary(const juce::ValueTree& tree, const std::vector<PropertySetting>& rootSettings,
                 juce::MemoryBlock& destination);
} // namespace ZorvStateXml
