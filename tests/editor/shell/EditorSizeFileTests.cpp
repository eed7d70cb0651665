#include "editor/shell/EditorSizeFile.h"

#include <gtest/gtest.h>

namespace
{
using ZorvScaling::WindowSize;

class EditorSizeFileTest : public ::testing::Test
{
protected:
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("zorv-size-" + juce::Uuid().toString());
    juce::File file = folder.getChildFile("editor-size.txt");

    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F(EditorSizeFileTest, LivesInTheUserSettingsFolder)
{
    const auto path = ZorvEditorSize::editorSizeFile();
    ASSERT_NE(path, juce::File());
    EXPECT_EQ(path.getFileName(), "editor-size.txt");
    EXPECT_EQ(path.getParentDirectory().getFileName(), "ZorvVesk");
    // The folder is made whenever the path is asked for.
    EXPECT_TRUE(path.getParentDirectory().isDirectory());
}

TEST_F(EditorSizeFileTest, WritesTheSizeWithoutALineEndAndReadsItBack)
{
    ASSERT_TRUE(ZorvEditorSize::writeSize(file, {1560, 940}));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), "1560 x 940");
    EXPECT_EQ(bytes.getSize(), 10u);
    EXPECT_EQ(ZorvEditorSize::readSize(file), (WindowSize{1560, 940}));

    // Replaced whole, and no temporary file is left next to it.
    ASSERT_TRUE(ZorvEditorSize::writeSize(file, {915, 570}));
    EXPECT_EQ(file.loadFileAsString(), "915 x 570");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}

TEST_F(EditorSizeFileTest, ReadsTextsLenientlyAndRefusesTooFewNumbers)
{
    struct Case
    {
        const char* text;
        std::optional<WindowSize> expected;
    };
    const Case cases[] = {
        {"1560 x 940", WindowSize{1560, 940}},
        {"1560 x 940\n", WindowSize{1560, 940}}, // an older writer's line end
        {"1700, 1000", WindowSize{1700, 1000}},
        {"1700x1000", WindowSize{1700, 1000}},
        {"\t1700\r\n1000\r\n", WindowSize{1700, 1000}},
        {"1700 x 1000 x 3", WindowSize{1700, 1000}},
        {"+1200 x -5", WindowSize{1200, -5}},
        {"12px x 34abc", WindowSize{12, 34}},
        {"wide x tall", WindowSize{0, 0}}, // two pieces without digits read as 0: the caller clamps
        {"99999999999999999999 x 3", WindowSize{1000000000, 3}},
        {"1560", std::nullopt},
        {"", std::nullopt},
        {"x , x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZorvEditorSize::parseSize(c.text), c.expected) << c.text;
}

TEST_F(EditorSizeFileTest, MissingFolderOrDamagedFilesReadAsNothing)
{
    EXPECT_FALSE(ZorvEditorSize::readSize(file).has_value()); // no folder, no file
    EXPECT_FALSE(ZorvEditorSize::readSize(juce::File()).has_value());

    folder.createDirectory();
    // A folder where the file should be.
    file.createDirectory();
    EXPECT_FALSE(ZorvEditorSize::readSize(file).has_value());
    EXPECT_FALSE(ZorvEditorSize::writeSize(file, {1300, 800})); // nor can it be replaced
    EXPECT_TRUE(file.isDirectory());
    file.deleteRecursively();

    // Binary noise in lines: its pieces hold no digits and read as 0, which the editor then
    // clamps into its mode; broken UTF-8 changes nothing about that.
    juce::MemoryBlock noise(60000);
    juce::Random random(7);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char>(i % 61 == 60 ? '\n' : 0x80 + random.nextInt(0x80));
    ASSERT_TRUE(file.replaceWithData(noise.getData(), noise.getSize()));
    EXPECT_EQ(ZorvEditorSize::readSize(file), (WindowSize{0, 0}));

    // Digits among broken UTF-8 bytes still count.
    const char mixed[] = "\xff\xfe" "1300\xc0 x 8\xe2\x82" "00";
    ASSERT_TRUE(file.replaceWithData(mixed, sizeof(mixed) - 1));
    EXPECT_EQ(ZorvEditorSize::readSize(file), (WindowSize{0, 8}));

    // A megabyte is not a size file of ours: nothing is read from it.
    juce::MemoryBlock huge(1 << 20, true);
    ASSERT_TRUE(file.replaceWithData(huge.getData(), huge.getSize()));
    EXPECT_FALSE(ZorvEditorSize::readSize(file).has_value());
}

TEST_F(EditorSizeFileTest, WriteMakesTheFolderAndAFailedWriteKeepsTheOldFile)
{
    ASSERT_TRUE(ZorvEditorSize::writeSize(file, {1300, 800}));
    EXPECT_EQ(ZorvEditorSize::readSize(file), (WindowSize{1300, 800}));
    EXPECT_FALSE(ZorvEditorSize::writeSize(juce::File(), {1300, 800}));

#if !JUCE_WINDOWS
    // A folder that cannot be written to: the old file stays as it was.
    ASSERT_TRUE(folder.setReadOnly(true));
    if (!folder.getChildFile("probe").create().wasOk())
    {
        EXPECT_FALSE(ZorvEditorSize::writeSize(file, {2000, 1200}));
        EXPECT_EQ(ZorvEditorSize::readSize(file), (WindowSize{1300, 800}));
    }
    folder.setReadOnly(false);
#endif
}
} // namespace
