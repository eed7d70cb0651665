#pragma once

// The scaling modes are plain data of the model, shared with the processor's size limits.
#include "model/ScalingModes.h"
