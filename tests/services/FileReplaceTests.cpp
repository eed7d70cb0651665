#include <gtest/gtest.h>

#include "services/FileReplace.h"

namespace
{
class FileReplaceTest : public ::testing::Test
{
protected:
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("zorv-replace-" + juce::Uuid().toString());
    juce::File file = folder.getChildFile("state.json");

    void TearDown() override
    {
        folder.setReadOnly(false, true);
        folder.deleteRecursively();
    }

    juce::MemoryBlock contents() const
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    }

    // Everything in the folder, hidden temporary files included.
    int entriesInFolder() const { return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"); }
};

TEST_F(FileReplaceTest, MakesTheFolderAndReplacesTheWholeFileLeavingNoTemporaryFile)
{
    ASSERT_TRUE(ZorvFiles::replaceByRename(file, juce::String("a longer first text")));
    EXPECT_EQ(file.loadFileAsString(), "a longer first text");

    // Shorter bytes, a zero byte among them: the old tail does not survive.
    const char binary[] = {'x', 0, 'y'};
    ASSERT_TRUE(ZorvFiles::replaceByRename(file, binary, sizeof(binary)));
    EXPECT_EQ(contents(), juce::MemoryBlock(binary, sizeof(binary)));

    // Text goes out as UTF-8 without a byte-order mark.
    ASSERT_TRUE(ZorvFiles::replaceByRename(file, juce::String::fromUTF8("\xc3\xa9t\xc3\xa9")));
    EXPECT_EQ(contents(), juce::MemoryBlock("\xc3\xa9t\xc3\xa9", 5));

    ASSERT_TRUE(ZorvFiles::replaceByRename(file, nullptr, 0));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getSize(), 0);

    EXPECT_EQ(entriesInFolder(), 1);
}

TEST_F(FileReplaceTest, AFolderInTheFilesPlaceOrAnEmptyPathIsRefused)
{
    ASSERT_TRUE(file.getChildFile("inside.txt").create().wasOk());
    EXPECT_FALSE(ZorvFiles::replaceByRename(file, juce::String("text")));
    EXPECT_TRUE(file.isDirectory());
    EXPECT_TRUE(file.getChildFile("inside.txt").existsAsFile());
    EXPECT_EQ(entriesInFolder(), 1);

    EXPECT_FALSE(ZorvFiles::replaceByRename(juce::File(), juce::String("text")));

    // A plain file where the parent folder should be: no folder can be made.
    const auto blocker = folder.getChildFile("blocker");
    ASSERT_TRUE(blocker.create().wasOk());
    EXPECT_FALSE(ZorvFiles::replaceByRename(blocker.getChildFile("state.json"), juce::String("text")));
    EXPECT_TRUE(blocker.existsAsFile());
}

#if !JUCE_WINDOWS
TEST_F(FileReplaceTest, AFailedWriteKeepsTheOldFile)
{
    // The longest name a folder entry may have: the temporary file's longer name cannot be made,
    // whoever runs the test.
    const auto longest = folder.getChildFile(juce::String::repeatedString("n", 250) + ".json");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(longest.appendText("old"));
    EXPECT_FALSE(ZorvFiles::replaceByRename(longest, juce::String("new")));
    EXPECT_EQ(longest.loadFileAsString(), "old");
    EXPECT_EQ(entriesInFolder(), 1);

    // A folder that cannot be written to, unless the user may write anywhere.
    ASSERT_TRUE(ZorvFiles::replaceByRename(file, juce::String("old")));
    ASSERT_TRUE(folder.setReadOnly(true));
    if (folder.getChildFile("probe").create().wasOk())
        return;
    EXPECT_FALSE(ZorvFiles::replaceByRename(file, juce::String("new")));
    EXPECT_EQ(file.loadFileAsString(), "old");
    EXPECT_EQ(entriesInFolder(), 2);
}
#endif
} // namespace
