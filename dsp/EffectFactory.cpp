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

// Indexed by effect type identifier.
constexpr std::array<EffectMaker, 24> effectMakers{
    &makeEffect<LegacyAperture>,     &makeEffect<LegacyComb>,        &makeEffect<LegacyVowel>,
    &makeEffect<LegacyCorrode>,      &makeEffect<LegacyRing>,        &makeEffect<LegacyResonator>,
    &makeEffect<LegacyShift>,        &makeEffect<LegacyRatchet>,     &makeEffect<LegacyDelay>,
    &makeEffect<LegacyReverb>,       &makeEffect<FlangeEffect>,      &makeEffect<PhaserEffect>,
    &makeEffect<DoublerEffect>,      &makeEffect<ChorusEffect>,      &makeEffect<PitchEffect>,
    &makeEffect<WavefolderEffect>,   &makeEffect<GranularEffect>,    &makeEffect<DopplerEffect>,
    &makeEffect<TranceGateEffect>,   &makeEffect<BarberpoleEffect>,  &makeEffect<BeatRepeaterEffect>,
    &makeEffect<ShufflerEffect>,     &makeEffect<TimeSlicerEffect>,  &makeEffect<MultibandPannerEffect>};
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
