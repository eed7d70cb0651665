/*
 * Builds a new rack for each test once the font and colours are in their known state.
 */
#include "tests/support/RackTestHelpers.h"

#include "editor/theme/ZorvTheme.h"
#include "tests/support/EditorTestHelpers.h"

namespace ZorvTest
{
void RackTest::SetUp()
{
    useTestFont();
    ZorvTheme::resetColourTables();
    rack = std::make_unique<EffectRack>(processor.getParameterTree(), processor);
    rack->setBounds(0, 0, 1032, 400);
}
} // namespace ZorvTest
