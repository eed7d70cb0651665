#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The layering of the source tree, read from its quoted includes: the model and the effects know
// nothing of the processor or the editor, the processor reaches the editor only to create it,
// services stay below all three, the editor reaches the processor through its context and never
// the effects, and no chain of headers includes itself.
namespace
{
const char* const sourceFolders[] = {"model", "dsp", "processor", "editor", "services", "plugin", "standalone"};

struct LayerRule
{
    const char* from;
    std::vector<const char*> forbidden; // folder prefixes or single files
    std::vector<const char*> allowedFiles; // the files of the folder that may break the rule
};

const std::vector<LayerRule>& layerRules()
{
    static const std::vector<LayerRule> rules {
        {"dsp/", {"processor/", "editor/"}, {}},
        {"model/", {"processor/", "editor/"}, {}},
        {"processor/", {"editor/"}, {"processor/PluginProcessor.cpp"}}, // createEditor
        // The parts receive their collaborators; only the processor's own files and the editor's
        // context see the processor.
        {"processor/",
         {"processor/PluginProcessor.h"},
         {"processor/PluginProcessor.cpp", "processor/ProcessorParameterIndex.cpp", "processor/ProcessorUndo.cpp",
          "processor/EditorContext.cpp"}},
        {"services/", {"processor/", "editor/", "dsp/"}, {}},
        {"editor/", {"dsp/"}, {}},
        // The editor's own window builds the context; everything else takes it.
        {"editor/",
         {"processor/PluginProcessor.h"},
         {"editor/shell/PluginEditor.h", "editor/shell/PluginEditor.cpp", "editor/shell/HeaderActions.cpp"}},
    };
    return rules;
}

// Quoted include targets of a file, as written.
std::vector<juce::String> quotedIncludes(const juce::File& file)
{
    std::vector<juce::String> targets;
    juce::StringArray lines;
    file.readLines(lines);
    for (const auto& raw : lines)
    {
        auto line = raw.trimStart();
        if (!line.startsWithChar('#'))
            continue;
        line = line.substring(1).trimStart();
        if (!line.startsWith("include"))
            continue;
        line = line.substring(7).trimStart();
        if (!line.startsWithChar('"'))
            continue;
        const auto target = line.substring(1).upToFirstOccurrenceOf("\"", false, false);
        if (target.isNotEmpty())
            targets.push_back(target);
    }
    return targets;
}

struct SourceTree
{
    juce::File root;
    std::map<juce::String, std::vector<juce::String>> includes; // root-relative path -> resolved targets
};

// Every source of the tree's folders with its includes resolved to root-relative paths inside the
// tree (from the root, then from the including file's folder); framework headers drop out.
SourceTree readTree(const juce::File& root)
{
    SourceTree tree {root, {}};
    for (const auto* folder : sourceFolders)
    {
        const auto dir = root.getChildFile(folder);
        if (!dir.isDirectory())
            continue;
        for (const auto& file : dir.findChildFiles(juce::File::findFiles, true, "*.h;*.cpp"))
        {
            auto& targets = tree.includes[file.getRelativePathFrom(root).replaceCharacter('\\', '/')];
            for (const auto& target : quotedIncludes(file))
            {
                auto resolved = root.getChildFile(target);
                if (!resolved.existsAsFile())
                    resolved = file.getParentDirectory().getChildFile(target);
                if (resolved.existsAsFile() && resolved.isAChildOf(root))
                    targets.push_back(resolved.getRelativePathFrom(root).replaceCharacter('\\', '/'));
            }
        }
    }
    return tree;
}

std::vector<std::string> layerViolations(const SourceTree& tree)
{
    std::vector<std::string> found;
    for (const auto& [path, targets] : tree.includes)
        for (const auto& rule : layerRules())
        {
            if (!path.startsWith(rule.from)
                || std::any_of(rule.allowedFiles.begin(), rule.allowedFiles.end(),
                               [&path](const char* allowed) { return path == allowed; }))
                continue;
            for (const auto& target : targets)
                for (const auto* forbidden : rule.forbidden)
                    if (target.startsWith(forbidden))
                        found.push_back((path + " includes " + target).toStdString());
        }
    return found;
}

// Each include chain of headers that comes back to a header on it, written out.
std::vector<std::string> includeCycles(const SourceTree& tree)
{
    std::vector<std::string> cycles;
    std::map<juce::String, int> state; // 0 unvisited, 1 on the path, 2 done
    std::vector<juce::String> path;

    std::function<void(const juce::String&)> visit = [&](const juce::String& header)
    {
        state[header] = 1;
        path.push_back(header);
        const auto found = tree.includes.find(header);
        if (found != tree.includes.end())
            for (const auto& target : found->second)
            {
                if (!target.endsWith(".h"))
                    continue;
                if (state[target] == 1)
                {
                    std::string chain;
                    for (auto it = std::find(path.begin(), path.end(), target); it != path.end(); ++it)
                        chain += it->toStdString() + " -> ";
                    cycles.push_back(chain + target.toStdString());
                }
                else if (state[target] == 0)
                    visit(target);
            }
        path.pop_back();
        state[header] = 2;
    };

    for (const auto& [file, targets] : tree.includes)
        if (file.endsWith(".h") && state[file] == 0)
            visit(file);
    return cycles;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += "\n  " + line;
    return text;
}

TEST(IncludeRules, TheSourceTreeKeepsItsLayersAndHasNoIncludeCycle)
{
    const auto root = juce::File(ZORV_TEST_SOURCE_DIR).getParentDirectory();
    const auto tree = readTree(root);
    ASSERT_TRUE(tree.includes.count("processor/PluginProcessor.h") == 1) << root.getFullPathName();
    ASSERT_GT(tree.includes.size(), 100u); // the folders were found and read

    const auto violations = layerViolations(tree);
    EXPECT_TRUE(violations.empty()) << joined(violations);
    const auto cycles = includeCycles(tree);
    EXPECT_TRUE(cycles.empty()) << joined(cycles);
}

// A tree with one of each fault planted, and the allowed exception, shows what the checks catch.
TEST(IncludeRules, PlantedViolationsAndCyclesAreFound)
{
    struct Folder
    {
        juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("zorv-includes-" + juce::Uuid().toString());
        ~Folder() { file.deleteRecursively(); }
    } folder;
    const auto root = folder.file;
    ASSERT_TRUE(root.createDirectory());
    const auto write = [&](const char* path, const char* text)
    {
        const auto file = root.getChildFile(path);
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
    };
    write("processor/PluginProcessor.h", "#pragma once\n");
    write("processor/PluginProcessor.cpp", "#include \"processor/PluginProcessor.h\"\n#include \"editor/Editor.h\"\n");
    write("processor/Part.cpp", "#include \"processor/PluginProcessor.h\"\n  #  include \"editor/Widget.h\"\n");
    write("editor/Editor.h", "#pragma once\n#include \"processor/PluginProcessor.h\"\n");
    write("editor/Widget.h", "#pragma once\n#include <juce_gui_basics/juce_gui_basics.h>\n#include \"JuceHeader.h\"\n");
    write("dsp/Filter.h", "#pragma once\n#include \"model/Table.h\"\n#include \"processor/PluginProcessor.h\"\n");
    write("model/Table.h", "#pragma once\n#include \"Rows.h\"\n");   // beside it
    write("model/Rows.h", "#pragma once\n#include \"model/Table.h\"\n"); // closes a cycle
    write("services/Reader.cpp", "#include \"dsp/Filter.h\"\n");
    write("editor/shell/PluginEditor.cpp", "#include \"processor/PluginProcessor.h\"\n");
    write("editor/rack/Card.cpp", "#include \"processor/PluginProcessor.h\"\n#include \"processor/Part.h\"\n");
    write("editor/rack/Meter.h", "#pragma once\n#include \"dsp/Filter.h\"\n#include \"processor/EditorContext.h\"\n");
    write("processor/Part.h", "#pragma once\n");
    write("processor/EditorContext.h", "#pragma once\n");
    write("processor/EditorContext.cpp", "#include \"processor/PluginProcessor.h\"\n");

    const auto tree = readTree(root);
    auto violations = layerViolations(tree);
    std::sort(violations.begin(), violations.end());
    EXPECT_EQ(violations, (std::vector<std::string> {"dsp/Filter.h includes processor/PluginProcessor.h",
                                                     "editor/Editor.h includes processor/PluginProcessor.h",
                                                     "editor/rack/Card.cpp includes processor/PluginProcessor.h",
                                                     "editor/rack/Meter.h includes dsp/Filter.h",
                                                     "processor/Part.cpp includes editor/Widget.h",
                                                     "processor/Part.cpp includes processor/PluginProcessor.h",
                                                     "services/Reader.cpp includes dsp/Filter.h"}));

    const auto cycles = includeCycles(tree);
    ASSERT_EQ(cycles.size(), 1u) << joined(cycles);
    EXPECT_TRUE(cycles[0] == "model/Rows.h -> model/Table.h -> model/Rows.h"
                || cycles[0] == "model/Table.h -> model/Rows.h -> model/Table.h")
        << cycles[0];
}
} // namespace
