#include "processor/EditTransaction.h"

namespace
{
// The tree's lock and its flush of the parameter values are private to the framework, which
// offers them only together with a copy of the whole tree (copyState). An explicit
// instantiation may name private members; these two reach the very same lock and flush.
template <typename Tag, typename Tag::Type member>
struct FrameworkMember
{
    friend typename Tag::Type frameworkMember(Tag) { return member; }
};

struct TreeLock
{
    using Type = juce::CriticalSection juce::AudioProcessorValueTreeState::*;
    friend Type frameworkMember(TreeLock);
};

struct TreeFlush
{
    using Type = bool (juce::AudioProcessorValueTreeState::*)();
    friend Type frameworkMember(TreeFlush);
};

template struct FrameworkMember<TreeLock, &juce::AudioProcessorValueTreeState::valueTreeChanging>;
template struct FrameworkMember<TreeFlush, &juce::AudioProcessorValueTreeState::flushParameterValuesToValueTree>;
} // namespace

void EditTransaction::flushTree(juce::AudioProcessorValueTreeState& parameterTree)
{
    const juce::ScopedLock lock(treeLock(parameterTree));
    (parameterTree.*frameworkMember(TreeFlush{}))();
}

juce::CriticalSection& EditTransaction::treeLock(juce::AudioProcessorValueTreeState& parameterTree)
{
    return parameterTree.*frameworkMember(TreeLock{});
}

void EditTransaction::flushPendingValues()
{
    flushTree(tree);
}

void EditTransaction::begin(const juce::String& name)
{
    flushPendingValues();
    undoManager.beginNewTransaction(name);
}
