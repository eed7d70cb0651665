#include "dsp/EffectFactory.h"

#include "dsp/effects/BarberpoleEffect.h"
#include "dsp/effects/BeatRepeaterEffect.h"
#include "dsp/effects/ChorusEffect.h"
#include "dsp/effects/DopplerEffect.h"
#include "dsp/effects/DoublerEffect.h"
#include "dsp/effects/FlangeEffect.h"
#include "dsp/effects/GranularEffect.h"
#include "dsp/effects/LegacyAperture.h"
#include "dsp/effects/LegacyComb.h"
#include "dsp/effects/LegacyCorrode.h"
#include "dsp/effects/LegacyDelay.h"
#include "dsp/effects/LegacyRatchet.h"
#include "dsp/effects/LegacyResonator.h"
#include "dsp/effects/LegacyReverb.h"
#include "dsp/effects/LegacyRing.h"
#include "dsp/effects/LegacyShift.h"
#include "dsp/effects/LegacyVowel.h"
#include "dsp/effects/MultibandPannerEffect.h"
#include "dsp/effects/PhaserEffect.h"
#include "dsp/effects/PitchEffect.h"
#include "dsp/effects/ShufflerEffect.h"
#include "dsp/effects/TimeSlicerEffect.h"
#include "dsp/effects/TranceGateEffect.h"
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

template <typename... EffectClasses>
constexpr std::array<EffectMaker, sizeof...(EffectClasses)> makersInTypeOrder()
{
    // Each class names its own type: the list must hold them in registry order, each once.
    int index = 0;
    const bool inOrder = ((EffectClasses::effectType == index++) && ...);
    if (!inOrder)
        throw "effect classes out of registry order";
    return {&makeEffect<EffectClasses>...};
}

constexpr auto effectMakers = makersInTypeOrder<
    LegacyAperture, LegacyComb, LegacyVowel, LegacyCorrode, LegacyRing, LegacyResonator, LegacyShift, LegacyRatchet,
    LegacyDelay, LegacyReverb, FlangeEffect, PhaserEffect, DoublerEffect, ChorusEffect, PitchEffect, WavefolderEffect,
    GranularEffect, DopplerEffect, TranceGateEffect, BarberpoleEffect, BeatRepeaterEffect, ShufflerEffect,
    TimeSlicerEffect, MultibandPannerEffect>();
static_assert(effectMakers.size() == numEffectTypes, "one maker per registry type");
} // namespace

EffectPtr makeLegacyApertureEffect()
{
    return makeEffect<LegacyAperture>();
}

EffectPtr createSlotEffect(int type)
{
    if (static_cast<unsigned>(type) >= effectMakers.size())
        return makeLegacyApertureEffect();
    return effectMakers[static_cast<size_t>(type)]();
}
} // namespace ZorvSlotDSP
