#pragma once

#include "processor/PluginProcessor.h"
#include "processor/RandomPasses.h"

// The randomiser's inner passes over the processor's own parts, generator and profile, so a pass
// run here draws exactly as it does inside the randomiser's actions.
inline RandomPasses randomPassesOf(ZorvVeskAudioProcessor& p)
{
    auto& randomiser = p.getRandomiser();
    return {p.getParameterTree(),   p.getSlotChain(),
            p.getRandomLocks(),     p.getSlotActions(),
            p.getModulationMatrix(), p.getEditTransaction().getUndoManager(),
            randomiser.getRandomGenerator(), randomiser.getRandomisationProfile()};
}
