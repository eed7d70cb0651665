#include "dsp/ModulationEngine.h"

ModulationEngine::ModulationEngine()
{
    reset();
}

void ModulationEngine::reset() noexcept
{
    offsets.fill(0.0f);
    sourceValues.fill(0.0f);
    slotActivation.fill(1.0f);
    slotActivationModulated.fill(false);
}
