/*
 * Creates slot effects from their type number through a table of function pointers built at
 * compile time. The table is indexed directly by type, so its order must equal the effectType of
 * each listed class; the compiler checks both that order and the length. Numbers outside the table
 * fall back to the Aperture Filter.
 */
#include "dsp/EffectFactory.h"

#include "dsp/effects/AfterimageDelayEffect.h"
#include "dsp/effects/ApertureFilterEffect.h"
#include "dsp/effects/BarberpoleEffect.h"
#include "dsp/effects/BeatRepeaterEffect.h"
#include "dsp/effects/ChorusEffect.h"
#include "dsp/effects/CombEffect.h"
#include "dsp/effects/CorrodeEffect.h"
#include "dsp/effects/DopplerEffect.h"
#include "dsp/effects/DoublerEffect.h"
#include "dsp/effects/FlangeEffect.h"
#include "dsp/effects/FrequencyShifterEffect.h"
#include "dsp/effects/GranularEffect.h"
#include "dsp/effects/MultibandPannerEffect.h"
#include "dsp/effects/NullspaceReverbEffect.h"
#include "dsp/effects/PhaserEffect.h"
#include "dsp/effects/PitchEffect.h"
#include "dsp/effects/RatchetEffect.h"
#include "dsp/effects/ResonatorEffect.h"
#include "dsp/effects/RingModEffect.h"
#include "dsp/effects/ShufflerEffect.h"
#include "dsp/effects/TimeSlicerEffect.h"
#include "dsp/effects/TranceGateEffect.h"
#include "dsp/effects/VowelEffect.h"
#include "dsp/effects/WavefolderEffect.h"

#include <array>

namespace ZorvSlotDSP
{
namespace
{
using EffectMaker = EffectPtr (*)();

template <typename EffectClass>
EffectPtr makeEffect()
{
    // One allocation holds the reference counts and the effect.
    return std::make_shared<EffectClass>();
}

// The fold compares from left to right, so the first class must have type 0, the next type 1 and
// so on.
template <typename... EffectClasses>
constexpr std::array<EffectMaker, sizeof...(EffectClasses)> makersInTypeOrder()
{
    // Each class names its own type: the list must hold them in registry order, each once.
    int index = 0;
    const bool inOrder = ((EffectClasses::effectType == index++) && ...);
    // Reaching a throw during constant evaluation is a compile error, so a misplaced class stops
    // the build instead of creating the wrong effect at run time.
    if (!inOrder)
        throw "effect classes out of registry order";
    return {&makeEffect<EffectClasses>...};
}

constexpr auto effectMakers = makersInTypeOrder<
    ApertureFilterEffect, CombEffect, VowelEffect, CorrodeEffect, RingModEffect, ResonatorEffect, FrequencyShifterEffect, RatchetEffect,
    AfterimageDelayEffect, NullspaceReverbEffect, FlangeEffect, PhaserEffect, DoublerEffect, ChorusEffect, PitchEffect, WavefolderEffect,
    GranularEffect, DopplerEffect, TranceGateEffect, BarberpoleEffect, BeatRepeaterEffect, ShufflerEffect,
    TimeSlicerEffect, MultibandPannerEffect>();
static_assert(effectMakers.size() == numEffectTypes, "one maker per registry type");
} // namespace

EffectPtr makeApertureFilterEffect()
{
    return makeEffect<ApertureFilterEffect>();
}

EffectPtr createSlotEffect(int type)
{
    // The cast turns a negative type into a very large number, so one compare catches both ends:
    // -1 becomes 4294967295 with a 32-bit int.
    if (static_cast<unsigned>(type) >= effectMakers.size())
        return makeApertureFilterEffect();
    return effectMakers[static_cast<size_t>(type)]();
}
} // namespace ZorvSlotDSP
