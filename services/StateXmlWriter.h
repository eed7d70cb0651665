#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>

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
} // namespace ZorvStateXml
